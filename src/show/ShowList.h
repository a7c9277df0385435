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
#include "platform/WriteQueue.h"

#include "show/MarqueeBar.h"
#include "show/ShowStage.h"
#include "show/ShowState.h"

namespace vemo::show {

// Title of the reservation list: "[hh:mm:ss] list - vemo".
QString listClockTitle(const QTime& time);

class ShowListPublisher {
public:
    // saveRecovery: writes the recovery file (the show's; it decides whether it writes).
    // `list`: the reservation list window (a stand-in in a show without one). `writes`: the show's
    // writer thread, which writes the snapshot (and, after it, the recovery file).
    ShowListPublisher(const ShowState& state, MarqueeBar& bar, const ShowEnvironment& env, ListWindow& list,
                      platform::WriteQueue& writes, std::function<void()> saveRecovery);

    // Refreshes the list window and hands the snapshot to the writer.
    void Process_List();
    // Hands the deletion of the snapshot to the writer (the queue has run empty): it follows the
    // writes handed over before it.
    void removeSnapshot();
    // Path of the snapshot file pr_list.db.
    QString snapshotPath() const;
    // The two columns of the list window for the current queue.
    QString listColumn(int column) const;
    // The snapshot's entries for the current queue.
    std::vector<platform::SnapshotEntry> snapshotEntries() const;

private:
    // The result of a snapshot's write, on the show's thread.
    void snapshotWritten(const Status& written, const QString& path);

    const ShowState& state_;
    MarqueeBar& bar_;
    const ShowEnvironment& env_;
    ListWindow& list_;
    platform::WriteQueue& writes_;
    bool snapshotFailing_ = false;  // the last write of the snapshot failed
    // Named as the show's operation it stands for, which Process_List ends with.
    std::function<void()> saveRecovery;
};

}  // namespace vemo::show
