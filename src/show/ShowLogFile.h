#pragma once
// The show log's files under system/: show_log.txt holds the current month, and each earlier
// month lies in a part of its own, show_log-YYYY-MM.txt (show_log-YYYY-MM-2.txt and so on when a
// clock set back wrote the same month twice). A line whose month differs from the month of the
// last line of show_log.txt moves that file to its month's part first. A log kept before the
// parts existed moves whole under the month of its last line.
//
// A line is written whole or not at all: the write that a full disk cuts short is taken back
// (the file is cut to its length before the line), and a tail that was torn all the same (a
// crash in the middle of a write, or a cut that failed) is cut off before the next line goes in.
//
// ShowLogWriter is the one way lines reach the files, so that whoever writes them (the window's
// thread now, a writer thread later) changes nothing for the show.
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <vector>

#include "platform/Result.h"

namespace vemo::show {

// The events of the log: show-start, show-end, restore, start, finish, early-end, skip, fail,
// advert, setlist.
enum class ShowLogEvent { ShowStart, ShowEnd, Restore, Start, Finish, EarlyEnd, Skip, Fail, Advert, Setlist };

// The event's name in the log ("show-start", ...).
QByteArrayView showLogEventName(ShowLogEvent event);

class ShowLogWriter {
public:
    virtual ~ShowLogWriter() = default;
    // Appends one line (its bytes, ending in '\n') dated `at`, whole or not at all. The error's
    // message says why and names the file.
    virtual Status append(const QDateTime& at, const QByteArray& line) = 0;
};

class ShowLogFile : public ShowLogWriter {
public:
    // How the bytes reach the file (a test puts a short-writing one in): write(2) by default.
    using WriteFunction = std::function<ssize_t(int fd, const void* data, size_t size)>;

    // folder: where the files lie (empty: the application folder's system/, looked up at each
    // line, so the folder may be set after the show was made).
    explicit ShowLogFile(QString folder = {}, WriteFunction write = {});

    Status append(const QDateTime& at, const QByteArray& line) override;

private:
    QString folder() const;

    QString folder_;
    WriteFunction write_;
    // The month ("yyyy-MM") of the last line of show_log.txt, once known.
    std::optional<QByteArray> month_;
};

inline constexpr char kShowLogName[] = "show_log.txt";

// A file of the log: a month's part, or the current file (month empty).
struct ShowLogPart {
    QString path;
    QString month;  // "yyyy-MM" of a month's part
};

// The log's files in `folder`, oldest month first, the current file last (when it exists).
// Files of other names are no part of the log.
std::vector<ShowLogPart> showLogParts(const QString& folder);

// One line of the log as its bytes: the fields are views into the line.
struct ShowLogRecord {
    QByteArrayView at;  // "yyyy-MM-dd HH:mm:ss"
    ShowLogEvent event = ShowLogEvent::Start;
    int number = 0;
    QByteArrayView title;
    QByteArrayView reserver;
    QByteArrayView reason;
};

// Reads a line's bytes (without its line break): six tab-separated fields, a valid time, a known
// event, a number or nothing, and UTF-8 throughout. nullopt for anything else.
std::optional<ShowLogRecord> parseShowLogRecord(QByteArrayView line);

// Reads a file of the log line by line, in a buffer of fixed size whatever the file's size, and
// hands every line it can read to `onRecord`; the lines it cannot read (torn, garbled, not UTF-8,
// longer than any line of the log) are counted. An error when the file cannot be read.
Result<qint64> readShowLogFile(const QString& path, const std::function<void(const ShowLogRecord&)>& onRecord);

}  // namespace vemo::show
