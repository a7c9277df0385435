#pragma once
// The list and snapshot publisher (Process_List): after every change of the queue the reservation
// list window frm_playing shows it in two columns, the queue snapshot pr_list.db in the online
// folder is rewritten for the web front end, and the recovery file follows.
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>
#include <vector>

#include "platform/QueueSnapshot.h"

#include "show/MarqueeBar.h"
#include "show/ShowStage.h"
#include "show/ShowState.h"

namespace vemo::show {

// Title of the reservation list: "[hh:mm:ss] list - vemo".
QString listClockTitle(const QTime& time);

class ShowListPublisher {
public:
    // saveRecovery: writes the recovery file (the show's; it decides whether it writes).
    // `list`: the reservation list window (a stand-in in a show without one).
    ShowListPublisher(const ShowState& state, MarqueeBar& bar, const ShowEnvironment& env, ListWindow& list,
                      std::function<void()> saveRecovery);

    // Refreshes the list window and rewrites the snapshot.
    void Process_List();
    // Path of the snapshot file pr_list.db.
    QString snapshotPath() const;
    // The two columns of the list window for the current queue.
    QString listColumn(int column) const;
    // The snapshot's entries for the current queue.
    std::vector<platform::SnapshotEntry> snapshotEntries() const;

private:
    const ShowState& state_;
    MarqueeBar& bar_;
    const ShowEnvironment& env_;
    ListWindow& list_;
    bool snapshotFailing_ = false;  // the last write of the snapshot failed
    // Named as the show's operation it stands for, which Process_List ends with.
    std::function<void()> saveRecovery;
};

}  // namespace vemo::show
