#pragma once
// The show's recovery file system/recovery.txt: what a show needs to go on after a crash. The show
// replaces it whole at every change of its queue (beside the snapshot pr_list.db), brings the
// playing song's position up to date every few seconds, and removes it when the operator ends the
// show. A file found when the next show opens means the last one did not end that way.
//
// The file is text in UTF-8 with a byte-order mark (read by the program's codec), lines ended by
// CR LF, one "key=value" per line:
//
//   vemo-recovery=1                     first line, the format's version
//   volume=50                           gom_main's volume
//   jukebox=0                           the jukebox switch (0 or 1)
//   setlist=6,1                         setlist steps already handed to the queue, setlistLoaded
//   running=song,83000                  slot 0 is a song playing (or paused) at 83000 ms;
//   running=setlist,12                  ... a setlist entry on screen with its tag (seconds left,
//                                       -1 for a start wait); running=none: neither
//   request.add=INODE,MTIME_NS,SIZE,SHA1   a request file the show took and may not have
//   request.change=...                     deleted yet (see WebRequest.h); absent when none
//   slot=0<TAB>number<TAB>title<TAB>tag<TAB>detail<TAB>file<TAB>note
//   slot.path=0<TAB>folder/file         a song's file under movies/, by the bytes of its names
//   slot=1...                           slots 0 to reservationCount in order
//   slot.reserver=SLOT<TAB>round<TAB>guest   a slot's round and the reserver's phone, where the
//                                       slot has one (TurnRotation.h); absent: 0 and none
//   rotation=ROUND                      the round of the last entry with a reserver started
//   rotation.turn=ROUND<TAB>name<TAB>guest   a reserver's last round started, one line each
//
// In the slot fields a backslash is written "\\", a tab "\t", CR "\r" and LF "\n". The path is
// the names' bytes, with "%" and every byte below "!" (and, for names that are no UTF-8, every
// byte from 0x80 on) written as "%" and two hex digits.
//
// Unknown keys are skipped, so that a key added later (as slot.path was) leaves an older program
// reading the rest as before; the version goes up only for a change such a program would misread,
// and a file of a version above kRecoveryVersion is refused. A slot line that does not read costs
// that slot only: the reader says which (RecoveryState::damaged) and restores the others.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/Result.h"
#include "show/ReservationQueue.h"
#include "show/TurnRotation.h"

namespace vemo::show {

// The identity of a request file as it lay in the online folder: the show takes a request, writes
// this mark with the queue, and only then deletes the file; a file that still carries the mark
// after a crash was taken already.
struct RequestMark {
    qint64 inode = 0;
    qint64 modifiedNs = 0;
    qint64 size = -1;
    QByteArray digest;  // SHA-1 of the bytes, hex

    bool isSet() const { return !digest.isEmpty(); }
    bool operator==(const RequestMark&) const = default;
};
// The mark of the file at `path` whose bytes were read as `bytes`; unset when it cannot be stat'ed.
RequestMark requestMark(const QString& path, const QByteArray& bytes);

struct RecoveryState {
    enum class Running { None, Song, Setlist };

    std::vector<QueueEntry> slots;  // slots 0..reservationCount
    Running running = Running::None;
    qint64 positionMs = 0;  // Song: playing position
    int setlistTag = 0;     // Setlist: the tag of tmr_setlist
    int volume = -1;        // -1: not known
    bool jukeboxOn = false;
    int setlistSteps = 0;   // setlist steps whose reservation was made
    bool setlistLoaded = false;
    RequestMark addRequest;
    RequestMark changeRequest;
    // Per slot (when not empty): the song's file as folder + "/" + file name, the bytes of the
    // names on disk, relative to movies/. A restore finds the song by it in today's catalogue.
    std::vector<QByteArray> slotPaths;
    // The lines the reader could not read, as the operator is told of them ("予約 3 タイトル");
    // never written.
    QStringList damaged;
    // The rotation's rounds so far (the slots carry their own).
    std::vector<RotationTurn> turns;
    int lastRound = 0;

    QByteArray slotPath(std::size_t slot) const { return slot < slotPaths.size() ? slotPaths[slot] : QByteArray(); }
    int reservationCount() const { return slots.empty() ? 0 : int(slots.size()) - 1; }
    bool operator==(const RecoveryState&) const = default;
};

// The version of the format this program writes and the highest it reads.
inline constexpr int kRecoveryVersion = 1;

QByteArray encodeRecovery(const RecoveryState& state);
// An error for a file that is not a recovery file or comes from a newer version; damaged slot
// lines are left out and named in `damaged`.
Result<RecoveryState> decodeRecovery(const QByteArray& bytes);

// The question the operator is asked before the show opens.
QString recoveryQuestionTitle();
QString recoveryQuestion(const RecoveryState& state);

// The files the recovery file lives in; full paths. Tests pass one that fails or stops the
// process at a chosen step.
class RecoveryFiles {
public:
    virtual ~RecoveryFiles() = default;
    virtual bool exists(const QString& path) = 0;
    virtual Result<QByteArray> read(const QString& path) = 0;
    // Replaces the file as a whole: never half a file, the old one intact on failure.
    virtual Status writeWhole(const QString& path, const QByteArray& bytes) = 0;
    // Never replaces an existing target.
    virtual Status renameNoReplace(const QString& from, const QString& to) = 0;
    virtual bool remove(const QString& path) = 0;
};
// The real file system (the platform's safe writes).
RecoveryFiles& diskRecoveryFiles();

// The one reader and writer of system/recovery.txt.
class RecoveryStore {
public:
    explicit RecoveryStore(RecoveryFiles& files = diskRecoveryFiles());

    static QString path();  // <app>/system/recovery.txt

    // The state found; nullopt when there is no file; an error when it cannot be read.
    Result<std::optional<RecoveryState>> read() const;
    // Writes the state unless it is what the file already holds (force: write anyway).
    Status write(const RecoveryState& state, bool force = false);
    // write() in two halves, for a show that writes on a thread of its own. On the show's thread:
    // the file's bytes for the state, or nullopt when the file holds it already or a write of it
    // is under way (force: the bytes anyway). On the writer's thread: the bytes written whole.
    // A write that failed is forgotten (written() with its result) so that the next one goes out.
    std::optional<QByteArray> bytesToWrite(const RecoveryState& state, bool force = false);
    Status writeBytes(const QByteArray& bytes) { return files_.writeWhole(path(), bytes); }
    void written(const Status& status);
    // remove() in two halves likewise: forget() on the show's thread, removeFile() on the writer's.
    void forget() { lastWritten_.reset(); }
    bool removeFile() { return files_.remove(path()); }
    // The show ended as the operator ends it.
    bool remove();
    // The operator chose not to restore: the file is renamed to system/recovery-YYYYMMDD-hhmmss.txt
    // (a number added when that name is taken). The new path, or an error.
    Result<QString> setAside(const QDateTime& now);
    // A copy of the file as it is now, under the name setAside would give it; the file stays. The
    // new path, or an error.
    Result<QString> keepCopy(const QDateTime& now);

    RecoveryFiles& files() { return files_; }

private:
    // encodeRecovery(state), with the slot lines of the last state encoded again only when the
    // queue changed: the file is rewritten every few seconds for the song's position alone, and
    // a queue of long names is megabytes of text.
    QByteArray encode(const RecoveryState& state);

    struct SlotLines {
        std::vector<QueueEntry> slots;
        std::vector<QByteArray> paths;
        QByteArray bytes;
    };
    RecoveryFiles& files_;
    std::optional<RecoveryState> lastWritten_;
    std::optional<SlotLines> slotLines_;
};

// Before the show opens: a recovery file found is offered to the operator. Yes: the state to
// restore. No: the file is set aside and the show starts empty. Esc or the window's close button:
// the file stays where it is (the question comes again at the next start; the show that opens now
// leaves it alone) and the show starts empty. A file that cannot be read or comes from a newer
// version is set aside and the operator is told why and where it was kept.
struct RestoreDecision {
    std::optional<RecoveryState> restore;
    bool fileLeft = false;  // Esc: the file stays for the next start
};
RestoreDecision askToRestore(RecoveryStore& store, platform::Dialogs& dialogs, const QDateTime& now);

}  // namespace vemo::show
