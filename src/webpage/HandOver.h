#pragma once
// The hand-over of web requests to the show through its request files.
//
// The show reads at most one add_song.tmp and one change_song.tmp a second from the online folder,
// without locking, and deletes each file once read. Requests wait here in a first-in-first-out
// journal on disk; the head of each lane (reservations, changes) goes through these states:
//
//   Waiting   in the journal, no file yet
//   Written   its bytes are in a temporary file of the online folder; the journal says so, then
//             the temporary file is renamed to the request name, only while that name is free
//   Handed    the request name is gone again: the show has read it (a reservation: now the
//             snapshot pr_list.db tells whether the show took it; a change: the show's answer
//             beside the request file tells whether its entry was still in the slot)
//   Taken     a reservation that appeared in the snapshot with its name
//   Refused   a reservation that did not appear within kRefusalGraceMs
//   Done      a change request the show has carried out
//
// A change request names the entry (song number and name) as the operator saw it; its slot is
// looked up in the latest snapshot just before its file is written. When the entry is no longer
// waiting there (it is playing, or gone) the request is Refused and nothing is written. The
// entry also goes to the show in a note beside change_song.tmp (platform/RequestNote.h): a song
// that starts between the write and the show's read moves the entry on, and the show then leaves
// its queue alone and answers so; the request is Refused as well.
//
// Every state change is written to the journal (whole, through a temporary file) before the step
// that depends on it, so that a restart after a kill at any point goes on where it stopped: a
// request is never lost and never handed over twice, and requests go in the order they came.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/QueueSnapshot.h"
#include "platform/Result.h"

namespace vemo::webpage {

// The file operations the hand-over needs; full paths. Tests pass an in-memory one.
class HandOverFiles {
public:
    enum class Rename { Ok, TargetExists, Failed };
    virtual ~HandOverFiles() = default;
    virtual bool exists(const QString& path) = 0;
    // The whole file; an error when it is missing or unreadable.
    virtual Result<QByteArray> read(const QString& path) = 0;
    // Replaces the file as a whole (temporary file and rename): never half a file.
    virtual Status writeWhole(const QString& path, const QByteArray& bytes) = 0;
    // Creates or truncates the file and writes the bytes (may be left partial by a crash).
    virtual Status writePlain(const QString& path, const QByteArray& bytes) = 0;
    // Never replaces an existing target.
    virtual Rename renameNoReplace(const QString& from, const QString& to) = 0;
    virtual bool remove(const QString& path) = 0;
};

// The real file system. A missing folder is made for a file, except the folder given: a
// configured online folder that is missing (an unmounted share, say) is never made again, or
// the requests would go where the show does not look.
class DiskFiles : public HandOverFiles {
public:
    explicit DiskFiles(QString neverMade = {}) : neverMade_(std::move(neverMade)) {}
    bool exists(const QString& path) override;
    Result<QByteArray> read(const QString& path) override;
    Status writeWhole(const QString& path, const QByteArray& bytes) override;
    Status writePlain(const QString& path, const QByteArray& bytes) override;
    Rename renameNoReplace(const QString& from, const QString& to) override;
    bool remove(const QString& path) override;

private:
    void makeFolderOf(const QString& path) const;
    QString neverMade_;
};

enum class RequestKind { Add, Change };
enum class RequestState { Waiting, Written, Handed, Taken, Refused, Done };

struct WebRequest {
    qint64 id = 0;
    RequestKind kind = RequestKind::Add;
    RequestState state = RequestState::Waiting;
    int number = 0;   // song number (Change: of the entry to move or cancel; 0: the slot as given)
    QString name;     // Add: the reserver's name; Change: the name of the entry
    int operation = 0;  // Change: 0 = move to the top, 1 = cancel
    int slot = 0;     // Change: the queue slot (1 = next) the operator saw, then the one written
    QString client;   // the address it came from
    QString guest;    // Add: the phone it came from (a digest of its cookie), empty when unknown
    QString formKey;  // Add: the one-time key of the form it was posted from
    qint64 created = 0;   // clock, ms
    qint64 handedAt = 0;  // when the show had read it
    int seenBefore = 0;   // Add: snapshot lines with this number and name when it was written

    bool pending() const { return state == RequestState::Waiting || state == RequestState::Written; }
    bool finished() const
    {
        return state == RequestState::Taken || state == RequestState::Refused || state == RequestState::Done;
    }
};

// One line of the snapshot pr_list.db (platform/QueueSnapshot.h): slot 0 is the entry now
// playing. The page adds the show's estimate of when a waiting entry starts.
struct SnapshotEntry : platform::SnapshotEntry {
    QString wait;  // the estimated start of a waiting entry ("あと約12分"), empty when unknown
};
// The snapshot's lines "number/title/tag/detail/name" (the name may itself hold "/").
std::vector<SnapshotEntry> parseSnapshot(const QString& text);
// The same from the file's bytes.
std::vector<SnapshotEntry> readSnapshot(QByteArrayView bytes);
// The slot (1 = next) of the waiting entry with this song number and name, the one nearest to
// shownSlot when there are several; 0 when none is waiting.
int findQueueSlot(const std::vector<SnapshotEntry>& queue, int number, const QString& name, int shownSlot);

// The show's next_up.tsv beside the snapshot: lines "slot TAB number TAB start" (start in seconds
// since the epoch, or "-"). Sets the wait of every waiting entry whose slot and number match, as
// seen at `nowSecs` (seconds since the epoch).
void applyNextUp(std::vector<SnapshotEntry>& queue, const QByteArray& nextUpFile, qint64 nowSecs);
// "あと約12分" for a start `seconds` away; "まもなく" under a minute.
QString waitText(qint64 seconds);

// The request line as the show reads it: `123456,"name"` and `3,0`, CR LF, in the program's
// codec (CP932 when exact, else UTF-8 with a byte-order mark).
QByteArray requestFileBytes(const WebRequest& request);

class HandOver {
public:
    static constexpr qint64 kRefusalGraceMs = 3000;
    static constexpr int kKeptFinished = 500;  // finished requests kept for their status pages
    // A request file the show has not read this long after it was put down is reported.
    static constexpr qint64 kUnreadReportMs = 12000;

    // onlineFolder: where the request files go; journalPath: the journal file.
    HandOver(HandOverFiles& files, std::function<qint64()> clock, QString onlineFolder, QString journalPath);

    // Reads the journal (a missing journal is an empty one). An unreadable or damaged journal is
    // an error: nothing is handed over from it.
    Status load();

    // Adds a request at the end of its lane and writes the journal; the id, or an error when the
    // journal could not be written (then nothing was added).
    Result<qint64> submit(WebRequest request);

    // One step of both lanes; call it a few times a second.
    void tick();

    const std::vector<WebRequest>& requests() const { return requests_; }
    std::optional<WebRequest> find(qint64 id) const;
    // The reservation posted from the form with this one-time key.
    std::optional<WebRequest> findByFormKey(const QString& key) const;
    // 1-based place of a pending request among the pending ones of its lane; 0 when not pending.
    int position(qint64 id) const;
    int pendingCount(RequestKind kind) const;
    int pendingFrom(const QString& client) const;

    QString onlineFolder() const { return folder_; }
    QString requestPath(RequestKind kind) const;
    QString tempPath(qint64 id) const;
    // The last journal write that failed (empty when the last one worked).
    QString journalError() const { return journalError_; }
    // Why requests cannot go on to the show right now, for the operator (the file and the
    // system's reason); empty while they can.
    QString problem() const;
    // The online folder may be made when it is missing (the default folder, which the program
    // makes itself); otherwise a missing one is a problem. Made by default.
    void setFolderMayBeMade(bool made) { folderMayBeMade_ = made; }
    bool folderMissing() const { return folderMissing_; }
    // The request file that has lain unread by the show for kUnreadReportMs or more; empty when
    // none has.
    QString unreadRequest() const;

private:
    bool saveJournal();
    // One step of the lane's head; true when it moved on (another step may follow at once).
    bool step(RequestKind kind);
    std::vector<SnapshotEntry> snapshot();
    // Renames the written request to its name, noting a failure in fileError_.
    void rename(const QString& temp, const QString& target);
    int countInSnapshot(int number, const QString& name);
    // The show's answer to this change request: Done, Refused (its entry had moved on), or
    // nothing yet.
    std::optional<RequestState> changeAnswer(const WebRequest& r);

    HandOverFiles& files_;
    std::function<qint64()> clock_;
    QString folder_;
    QString journal_;
    std::vector<WebRequest> requests_;  // in the order they came
    qint64 nextId_ = 1;
    QString journalError_;
    QString fileError_;  // the last request file that could not be written or renamed
    bool folderMayBeMade_ = true;
    bool folderMissing_ = false;
    // Per lane: since when its request file has lain unread (none: it does not).
    std::optional<qint64> unreadSince_[2];
};

}  // namespace vemo::webpage
