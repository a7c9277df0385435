#pragma once
// Reservations from the web: a front end drops request files into the online folder, and the
// show takes them in once a second (tmr_online_checker).
//
//   add_song.tmp     number, reserver's name   -> reserve the number for that person
//   change_song.tmp  slot, operation           -> 0 = move to the top, 1 = cancel
//
// A file is deleted once its request has been carried out, and carried out only once: before the
// request is acted on, its mark (RequestMark: the file's identity and bytes) is remembered, and
// the show writes it into its recovery file with the queue the request changed. A file that
// still carries the mark afterwards (its deletion failed, or the show was killed before it) is
// deleted without being acted on again. One that cannot be read is tried again at each tick;
// after kWebRequestMaxFailures failed ticks it is set aside as <name>.bad so that later requests
// go on. In a show the deletions (and the setting aside) go through the show's writer thread,
// behind the writes of the snapshot and the recovery file that the request's change handed over
// first, so that a file is never gone before the recovery file holds its mark; until the writer
// has deleted it, the file is not looked at again. A request of vemo's own page may carry a note
// beside it (platform/RequestNote.h); the note goes to the hooks with the request, empty when
// there is none, and is removed first. A change whose note names its entry is answered (done, or
// moved: the entry had left the slot) in the answer file beside it, written (through the writer)
// before the request file is deleted.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

#include "platform/RequestFiles.h"
#include "platform/RequestNote.h"
#include "platform/WriteQueue.h"
#include "show/ShowRecovery.h"

namespace vemo::show {

inline constexpr int kWebRequestMaxFailures = 10;
// The request files' names and their line's fields (platform/RequestFiles.h).
using platform::kAddSongFile;
using platform::kChangeSongFile;
using platform::readRequestFields;

// The reserver's name as it becomes a note: control characters (line breaks, tabs, ...) removed.
QString cleanReserverName(const QString& name);

// The number field as the input line gets it: its numeric value as a plain decimal ("007" ->
// "7", " 123456 " -> "123456"); empty when the field holds no number.
QString requestNumberText(const QString& field);

class WebRequestPoller : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // setlistLoaded is 1.
        std::function<bool()> setlistLoaded;
        // pendingReserver = name; txt_input = numberText; Process_Input.
        std::function<void(const QString& numberText, const QString& name, const platform::RequestNoteFields& note)>
            reserve;
        // selectedSlot = slot; Process_Song_Top / Process_Song_Del. False when the note names an
        // entry that is no longer in that slot: then nothing was done.
        std::function<bool(int slot, const platform::RequestNoteFields& note)> top;
        std::function<bool(int slot, const platform::RequestNoteFields& note)> del;
    };

    explicit WebRequestPoller(Hooks hooks, QObject* parent = nullptr);

    // The online folder (settings entry onlineFolder, resolved to a path).
    void setOnlineFolder(const QString& folder) { folder_ = folder; }
    QString onlineFolder() const { return folder_; }
    // The show's writer thread, through which the request files are deleted in order (none: at
    // once, on this thread).
    void writeThrough(platform::WriteQueue* queue) { writes_ = queue; }

    // tmr_online_checker, every 1000 ms from the moment the show window loads until the show ends.
    void onOnlineCheckerTick();
    void startPolling() { tmr_online_checker.start(); }
    void stopPolling() { tmr_online_checker.stop(); }
    bool polling() const { return tmr_online_checker.isActive(); }

    // The marks of the last request taken from each file (unset: none yet). A restored show sets
    // the marks its recovery file holds.
    RequestMark addTaken() const { return addTaken_; }
    RequestMark changeTaken() const { return changeTaken_; }
    void setTaken(const RequestMark& add, const RequestMark& change)
    {
        addTaken_ = add;
        changeTaken_ = change;
    }

    // Failed ticks so far of the pending add and change files.
    int addFailures() const { return addFailures_; }
    int changeFailures() const { return changeFailures_; }

private:
    QTimer tmr_online_checker;

    enum class Read { Absent, Failed, Done, AlreadyTaken };
    // Reads the two fields of a request file, its note and its mark; a file whose mark is `taken`
    // was carried out already and is only to be deleted (AlreadyTaken).
    Read take(const QString& name, QStringList& fields, platform::RequestNoteFields& note, RequestMark& mark,
              const RequestMark& taken, QByteArray* bytes = nullptr);
    // Deletes a request file that has been carried out (the one with `mark`), its note first.
    // `deleting` stays true until the writer has done it; a failed deletion counts as a failed
    // tick.
    void finish(const QString& name, const RequestMark& mark, bool& deleting, int& failures);
    void noteFailure(const QString& name, int& failures);
    // Runs a file operation through the writer when there is one, else at once.
    void write(platform::WriteQueue::Work work, platform::WriteQueue::Done done = {});

    Hooks hooks_;
    QString folder_;
    platform::WriteQueue* writes_ = nullptr;
    bool addDeleting_ = false;     // the writer has the add file's deletion still to do
    bool changeDeleting_ = false;  // and the change file's
    RequestMark addTaken_;
    RequestMark changeTaken_;
    int addFailures_ = 0;
    int changeFailures_ = 0;
};

}  // namespace vemo::show
