#pragma once
// The reservation desk: everything the reservation page decides, without HTTP. It holds the
// songs, the hand-over to the show, the settings and the operator's sessions; every method may be
// called from the server's threads at the same time.
#include <QHash>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/Result.h"
#include "platform/SettingsEntries.h"
#include "webpage/HandOver.h"
#include "webpage/SongSearch.h"
#include "webpage/WebSettings.h"

namespace vemo::webpage {

inline constexpr int kMaxNameLength = 20;

// The lines `vemo web` prints when requests cannot go on to the show (followed by the file and
// the reason) and when they can again; the main window's page window reads them.
inline constexpr char kStalledLine[] = "注意：予約をショーに渡せません：";
inline constexpr char kFlowingLine[] = "予約をショーに渡せるようになりました。";
// The line that gives the operator's one-time link (followed by the link).
inline constexpr char kOperatorLinkLine[] = "運営ページ（1回だけ使えるリンク）：";

// The reserver's name as it is kept: control and format characters (zero-width spaces,
// bidirectional controls) and double quotes removed, blanks around it trimmed, at most
// kMaxNameLength characters; empty when nothing visible is left.
QString cleanName(const QString& raw);

class WebDesk {
public:
    // onlineFolder: the show's online folder (request files, pr_list.db); the journal lives in
    // appFolder/system. clock: milliseconds of the wall clock (the journal keeps its times).
    WebDesk(QString appFolder, QString onlineFolder, WebSettings settings, std::function<qint64()> clock = {},
            HandOverFiles* files = nullptr);
    ~WebDesk();

    static QString journalPath(const QString& appFolder);
    // For a window beside a running page (which owns the journal): the reservations its journal
    // holds that are not yet handed to the show; 0 when there is no journal or it cannot be read.
    static int waitingReservations(const QString& appFolder);
    // The show takes web requests only when it loaded a setlist (system/setlist.txt).
    static bool showTakesRequests(const QString& appFolder);

    // Reads the journal; an error when it is damaged.
    Status start();
    // The catalogue the show plays from in this start mode (platform::catalogueSource): run.db,
    // the scan of movies, or none at all.
    Status loadCatalogue(int numberingMode, platform::StartMode startMode);
    // Replaces the songs (tests, and loadCatalogue).
    void setSongs(std::shared_ptr<const SongSearch> songs);
    std::shared_ptr<const SongSearch> songs() const;

    // The show takes web requests only when it loaded a setlist (system/setlist.txt).
    bool showTakesRequests() const;
    // Open for the audience: switched on by the operator and taken by the show.
    bool reservationsOpen() const;
    bool switchedOpen() const;
    Status setOpen(bool open);

    // A reservation of a song for a name from a client address and a guest (the digest of the
    // phone's cookie, see guestOf): the request's id, or the reason it was refused (a text for the
    // person). A form key already used gives the id of the reservation made with it, and nothing
    // else happens.
    Result<qint64> reserve(int number, const QString& rawName, const QString& client, const QString& guest = {},
                           const QString& formKey = {});
    // The one-time key for a reservation form of this song on this guest's phone: the key of the
    // guest's latest reservation when that was this song and it still waits (the form came back
    // through the browser's Back), else a new one.
    QString formKeyFor(const QString& guest, int number) const;
    // The guest a phone's cookie stands for; kept instead of the cookie itself.
    static QString guestOf(const QString& cookie);
    // Songs of this guest (or, with guest empty, of this address) waiting: requests not yet in
    // the show's queue, and reservations taken that the snapshot still lists as waiting.
    int songsWaiting(const QString& guest, const QString& client) const;
    // The operator's move to the top (operation 0) or cancel (1) of the waiting entry with this
    // song number and name, seen at shownSlot; refused when it is no longer waiting. Its slot is
    // looked up again just before the request is handed to the show.
    Result<qint64> change(int number, const QString& name, int shownSlot, int operation);

    struct RequestView {
        WebRequest request;
        int position = 0;  // among the waiting ones of its lane; 0 when no longer waiting
        QString wait;      // a reservation in the show's queue: its estimated start, when known
        int queueSlot = 0;  // a reservation in the show's queue: its place there (1 = next), 0 when
                            // it is not waiting there (playing, played, or never taken)
    };
    std::optional<RequestView> request(qint64 id) const;
    // The reservation posted from the form with this one-time key (the form came back through
    // the browser's Back after it was sent).
    std::optional<RequestView> sentWith(const QString& formKey) const;
    // The song numbers and names of the guest's reservations the show has taken: the entries of
    // the queue that are this phone's.
    std::vector<std::pair<int, QString>> takenOf(const QString& guest) const;
    // The latest operator actions, newest first (at most `count`), whatever became of them.
    std::vector<WebRequest> recentChanges(int count) const;
    // A guest's reservations, newest first.
    std::vector<RequestView> reservationsOf(const QString& guest) const;
    std::vector<WebRequest> pendingRequests() const;
    // The latest operator actions (at most `count`, newest first) refused because their entry had
    // moved on before they were handed to the show.
    std::vector<WebRequest> refusedChanges(int count) const;

    // The snapshot pr_list.db: slot 0 (now playing) first; empty when there is none. The waiting
    // entries carry the show's estimates of their start (next_up.tsv) where it gives one.
    std::vector<SnapshotEntry> queue() const;
    // The wall clock the estimates are read against (tests give a fake one).
    void setWallClock(std::function<QDateTime()> wallClock) { wallClock_ = std::move(wallClock); }

    // One step of the hand-over; a few times a second.
    void tick();
    // Why requests cannot go on to the show right now (for the operator: file and reason); empty
    // while they can.
    QString handOverProblem() const;

    // The operator's PIN: Ok, Wrong, or Wait (too soon after a wrong one; *waitMs says how long).
    enum class PinCheck { Ok, Wrong, Wait };
    PinCheck checkPin(const QString& pin, const QString& client, qint64* waitMs = nullptr);
    // The operator's one-time link: its key, replaced by a new one when it is used.
    QString operatorKey() const;
    // True (and the key replaced) when the key is the current one.
    bool useOperatorKey(const QString& key);
    QString newSession();
    bool validSession(const QString& token) const;
    // The operator logs out: the session is no longer valid.
    void endSession(const QString& token);

    WebSettings settings() const;
    QString onlineFolder() const { return onlineFolder_; }
    QString appFolder() const { return appFolder_; }

private:
    qint64 now() const { return clock_(); }
    // A taken reservation's place and estimated start in the show's queue.
    void placeInQueue(RequestView& view) const;
    int countWaiting(const std::function<bool(const WebRequest&)>& mine, const std::vector<SnapshotEntry>& snapshot) const;

    QString appFolder_;
    QString onlineFolder_;
    std::function<qint64()> clock_;
    std::function<QDateTime()> wallClock_ = [] { return QDateTime::currentDateTimeUtc(); };
    std::unique_ptr<DiskFiles> ownFiles_;
    mutable std::mutex mutex_;
    WebSettings settings_;
    std::unique_ptr<HandOver> handOver_;
    std::shared_ptr<const SongSearch> songs_;
    struct PinFailures {
        int count = 0;
        qint64 until = 0;
        qint64 last = 0;  // the latest wrong PIN
        int waits = 0;    // tries told to wait since the latest wrong PIN
    };
    QHash<QString, PinFailures> pinFailures_;
    qint64 lastWrongPin_ = -1000000000;  // from any address
    qint64 pinSweptAt_ = -1000000000;
    QString operatorKey_;
    std::vector<QString> sessions_;
};

// Compares two texts in time that depends on their lengths only, not on where they differ.
bool equalConstantTime(const QByteArray& a, const QByteArray& b);
// A random token of 32 hexadecimal digits.
QString randomToken();

}  // namespace vemo::webpage
