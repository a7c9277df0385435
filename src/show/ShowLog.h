#pragma once
// The show log: one line per event of every show, appended as it happens (each line handed to
// the system at once, so a crash of the program loses none), in UTF-8 with LF line ends:
//
//   2026-12-16 20:41:07<TAB>event<TAB>number<TAB>title<TAB>reserver<TAB>reason
//
// Events: show-start, show-end, restore (a show going on after a crash; reason: the number of
// entries), start (the player began the song's file), finish (it played to its end), early-end
// (its file ended far before its measured length; reason: where it ended and the length, "途中で終了
// 1:02 / 4:10"), skip (it was stopped before its end; reason: why), fail (it could not be played; reason: why), advert (the
// advertisement of an interval), setlist (a setlist entry started). Number, title and reserver are
// empty where an event has none. A tab or line break inside a field is written as a space.
//
// The files (system/show_log.txt and one part per earlier month) and how a line is written whole
// are ShowLogFile's. "vemo history" reads every part back: the songs played most and the songs
// that failed.
#include <QDateTime>
#include <QString>
#include <QTextStream>
#include <functional>
#include <memory>
#include <optional>

#include "platform/Result.h"
#include "show/ReservationQueue.h"
#include "show/ShowLogFile.h"

namespace vemo::platform {
class WriteQueue;
}

namespace vemo::show {

struct ShowLogLine {
    QDateTime at;
    ShowLogEvent event = ShowLogEvent::Start;
    int number = 0;
    QString title;
    QString reserver;
    QString reason;
};

QString formatShowLogLine(const ShowLogLine& line);
// nullopt for a line that is not one of the log's.
std::optional<ShowLogLine> parseShowLogLine(const QString& line);

class ShowLog {
public:
    // Told the text for the bar when a line cannot be written: once, until a line is written again.
    using FailureReport = std::function<void(const QString& text)>;

    // clock: the local clock (default: the system's); writer: where the lines go (default: the
    // files under the application folder's system/).
    explicit ShowLog(std::function<QDateTime()> clock = {}, FailureReport failed = {},
                     std::unique_ptr<ShowLogWriter> writer = {});

    static QString path();  // <app>/system/show_log.txt, the current month's file

    // From now on the lines go to the disk through `queue` (the show's writer thread), in the
    // order they were appended; the failure is told when the queue hands the result back.
    // Without one (nullptr, the default) append() writes at once.
    void writeThrough(platform::WriteQueue* queue) { queue_ = queue; }

    void showStarted();
    void showEnded();
    void restored(int entries);
    void songStarted(const QueueEntry& entry);
    void songFinished(const QueueEntry& entry);
    void songSkipped(const QueueEntry& entry, const QString& reason);
    void songFailed(const QueueEntry& entry, const QString& reason);
    void advertisement();
    void setlistEntry(const QueueEntry& entry);

    // Appends one line, whole or not at all. A log that cannot be written costs the show nothing:
    // the failure is told once (FailureReport), kept for whoever asks (lastError), and the show
    // goes on. Through a queue the line is only handed over: the result says nothing yet (ok),
    // and lastError() follows once the queue has reported.
    Status append(ShowLogEvent event, const QueueEntry& entry = {}, const QString& reason = {});
    QString lastError() const { return lastError_; }

private:
    // The result of a line's write, on the show's thread.
    Status written(const Status& status);

    std::function<QDateTime()> clock_;
    FailureReport failed_;
    std::unique_ptr<ShowLogWriter> writer_;  // used by the queue's thread once there is one
    platform::WriteQueue* queue_ = nullptr;
    QString lastError_;
    bool failureTold_ = false;
};

// "vemo history [--since DATE]": `args` are the arguments after "history" (--home already taken
// off). Reads every part of the log as a stream (the months before DATE are not opened) and
// prints the songs played most often and the songs that failed, from DATE (yyyy-mm-dd) on. A song
// counts as played once the player began its file and it did not fail. Lines that cannot be read
// are skipped and counted on the error output. Exit status 0, 1 (the log cannot be read) or 2
// (usage).
int runHistoryCommand(const QStringList& args, const QString& appFolder, QTextStream& out, QTextStream& err);

inline constexpr char kHistoryUsage[] =
    "history [--since YYYY-MM-DD]  ショーの記録から、よく再生された曲と再生できなかった曲を表示します";

}  // namespace vemo::show
