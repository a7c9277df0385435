#pragma once
// The show log system/show_log.txt: one line per event of every show, appended as it happens (each
// line handed to the system at once, so a crash of the program loses none), in UTF-8 with LF
// line ends:
//
//   2026-12-16 20:41:07<TAB>event<TAB>number<TAB>title<TAB>reserver<TAB>reason
//
// Events: show-start, show-end, restore (a show going on after a crash; reason: the number of
// entries), start (a song started), finish (it played to its end), skip (it was stopped before its
// end; reason: why), fail (it could not be played; reason: why), advert (the advertisement of an
// interval), setlist (a setlist entry started). Number, title and reserver are empty where an
// event has none. A tab or line break inside a field is written as a space.
//
// "vemo history" reads it back: the songs played most and the songs that failed.
#include <QDateTime>
#include <QString>
#include <QTextStream>
#include <functional>
#include <optional>

#include "platform/Result.h"
#include "show/ReservationQueue.h"

namespace vemo::show {

enum class ShowLogEvent { ShowStart, ShowEnd, Restore, Start, Finish, Skip, Fail, Advert, Setlist };

struct ShowLogLine {
    QDateTime at;
    ShowLogEvent event = ShowLogEvent::Start;
    int number = 0;
    QString title;
    QString reserver;
    QString reason;
};

QString showLogEventName(ShowLogEvent event);
QString formatShowLogLine(const ShowLogLine& line);
// nullopt for a line that is not one of the log's.
std::optional<ShowLogLine> parseShowLogLine(const QString& line);

class ShowLog {
public:
    // clock: the local clock (default: the system's).
    explicit ShowLog(std::function<QDateTime()> clock = {});

    static QString path();  // <app>/system/show_log.txt

    void showStarted();
    void showEnded();
    void restored(int entries);
    void songStarted(const QueueEntry& entry);
    void songFinished(const QueueEntry& entry);
    void songSkipped(const QueueEntry& entry, const QString& reason);
    void songFailed(const QueueEntry& entry, const QString& reason);
    void advertisement();
    void setlistEntry(const QueueEntry& entry);

    // Appends one line, handed to the system at once (no buffer in the program). A log that cannot be written costs the show
    // nothing: the failure is kept for whoever asks (lastError) and the show goes on.
    Status append(ShowLogEvent event, const QueueEntry& entry = {}, const QString& reason = {});
    QString lastError() const { return lastError_; }

private:
    std::function<QDateTime()> clock_;
    QString lastError_;
};

// "vemo history [--since DATE]": `args` are the arguments after "history" (--home already taken
// off). Prints the songs started most often and the songs that failed, from DATE (yyyy-mm-dd) on.
// Exit status 0, 1 (the log cannot be read) or 2 (usage).
int runHistoryCommand(const QStringList& args, const QString& appFolder, QTextStream& out, QTextStream& err);

inline constexpr char kHistoryUsage[] =
    "history [--since YYYY-MM-DD]  ショーの記録から、よく再生された曲と再生できなかった曲を表示します";

}  // namespace vemo::show
