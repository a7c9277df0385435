/*
 * Appends lines to the show's current log file and reads log files back as checked records. An
 * append opens the file afresh, repairs its end, sets the file aside when the month changes, and
 * then writes the line, falling back to the length it noted if the write stops short. Between
 * appends only the month of the last line is remembered. Reading shares no state with writing: one
 * function lists the files in order, another streams one file and passes its lines through the
 * record parser. Event names and the parser use the same table, so both directions agree on the
 * spelling.
 */
#include "show/ShowLogFile.h"

#include <QDate>
#include <QDir>
#include <QRegularExpression>
#include <QTime>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AppFolder.h"
#include "platform/FileOps.h"
#include "platform/TextCodec.h"

namespace vemo::show {

namespace {

struct EventName {
    ShowLogEvent event;
    QByteArrayView name;
};
// Searched in both directions, event to name and name to event. A new event needs an entry here,
// or its name comes out empty and its lines are refused by the parser. Changing a string makes
// lines already written under the old one unreadable.
constexpr std::array<EventName, 10> kEventNames{{{ShowLogEvent::ShowStart, "show-start"},
                                                 {ShowLogEvent::ShowEnd, "show-end"},
                                                 {ShowLogEvent::Restore, "restore"},
                                                 {ShowLogEvent::Start, "start"},
                                                 {ShowLogEvent::Finish, "finish"},
                                                 {ShowLogEvent::EarlyEnd, "early-end"},
                                                 {ShowLogEvent::Skip, "skip"},
                                                 {ShowLogEvent::Fail, "fail"},
                                                 {ShowLogEvent::Advert, "advert"},
                                                 {ShowLogEvent::Setlist, "setlist"}}};

// No line of the log comes near this; a longer one is garbage and is skipped as it goes by.
constexpr qsizetype kLongestLine = 64 * 1024;
constexpr size_t kReadBuffer = 256 * 1024;

QString reasonText(int err)
{
    // A full disk and a used-up quota read the same to the operator, as do the two permission
    // errors. Other codes fall back to the system's own text in the local encoding.
    switch (err) {
    case ENOSPC:
    case EDQUOT: return QStringLiteral("ディスクに空きがありません");
    case EFBIG: return QStringLiteral("ファイルが大きすぎます");
    case EROFS: return QStringLiteral("ディスクが読み取り専用です");
    case EACCES:
    case EPERM: return QStringLiteral("書き込みが許されていません");
    case EISDIR: return QStringLiteral("同じ名前のフォルダがあります");
    default: return QString::fromLocal8Bit(std::strerror(err));
    }
}

Error writeError(int err, const QString& path)
{
    return Error{err, reasonText(err) + QStringLiteral("：") + platform::nativePath(path)};
}

// Reads `size` bytes at `offset`; false when the file gave fewer.
bool readAt(int fd, char* into, size_t size, off_t offset)
{
    // pread may give fewer bytes than asked, so the loop goes on from where it stopped. An
    // interrupted call is repeated, and the end of the file counts as failure, so true means the
    // whole range was filled.
    while (size > 0) {
        const ssize_t n = ::pread(fd, into, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        into += n;
        size -= size_t(n);
        offset += n;
    }
    return true;
}

// The bytes of the file before `end`, at most `most` of them.
QByteArray tailBefore(int fd, off_t end, qsizetype most)
{
    // Near the start of the file the range is clamped, so the result can be shorter than `most`.
    // Callers therefore reckon with the size of the tail they got, not the size they asked for.
    const off_t from = std::max<off_t>(0, end - off_t(most));
    QByteArray tail(qsizetype(end - from), Qt::Uninitialized);
    if (!readAt(fd, tail.data(), size_t(tail.size()), from))
        return {};
    return tail;
}

// Where the file's last whole line ends (just after its '\n'; 0 when it has none): a tail after
// it is a line a write left torn.
off_t endOfLastLine(int fd, off_t size)
{
    // Searches backwards in blocks, so a long log is not read whole. With size 10000 and the last
    // line break at byte 8999, the first block covers 5904 to 9999 and finds it at index 3095,
    // giving 10000 - 4096 + 3095 + 1 = 9000.
    off_t end = size;
    while (end > 0) {
        const QByteArray tail = tailBefore(fd, end, 4096);
        if (tail.isEmpty())
            return 0;
        const qsizetype newline = tail.lastIndexOf('\n');
        if (newline >= 0)
            return end - off_t(tail.size()) + off_t(newline) + 1;
        end -= off_t(tail.size());
    }
    return 0;
}

bool isDigits(QByteArrayView s)
{
    // True for an empty view as well, which is how an empty number field gets through parseNumber.
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "yyyy-MM" at the start of a line, or empty.
QByteArray monthOf(QByteArrayView line)
{
    // The length test comes first because the later ones index into the line. Only the shape is
    // checked here; whether the date exists is left to isTime.
    if (line.size() < 7 || !isDigits(line.first(4)) || line[4] != '-' || !isDigits(line.sliced(5, 2)))
        return {};
    return line.first(7).toByteArray();
}

// The month of the file's last line (which ends at `end`), or empty.
QByteArray monthOfLastLine(int fd, off_t end)
{
    // The closing line break is dropped first, otherwise the search below would find it and leave
    // an empty line. When no earlier break exists, lastIndexOf gives -1 and the slice starts at 0,
    // so a single line is taken whole.
    QByteArray tail = tailBefore(fd, end, kLongestLine);
    if (tail.endsWith('\n'))
        tail.chop(1);
    return monthOf(QByteArrayView(tail).sliced(tail.lastIndexOf('\n') + 1));
}

// O_APPEND puts each write at the file's present end, also after ftruncate has shortened it, so
// append never has to seek. Read access is needed to inspect the last line.
int openLog(const QString& path) { return ::open(platform::fileSystemPath(path).constData(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644); }

// Moves the current file to its month's part (the first free name of that month).
bool moveToPart(const QString& folder, const QString& path, const QByteArray& month)
{
    // For May 2024 the names tried are show_log-2024-05.txt, then show_log-2024-05-2.txt, up to
    // -999, the three digits showLogParts accepts. Only a name already taken leads to the next;
    // another error would meet every name, so it ends the search.
    for (int n = 1; n < 1000; ++n) {
        const QString part = folder + QStringLiteral("/show_log-") + QString::fromLatin1(month) +
                             (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) + QStringLiteral(".txt");
        const Status moved = platform::renameNoReplace(path, part);
        if (moved.ok())
            return true;
        if (!moved.error().is(platform::MoveStatus::TargetExists))
            return false;
    }
    return false;
}

// An empty field is accepted and gives 0. Nine digits at most keep an accepted number, up to
// 999999999, within an int. The value counts only when `ok` is set.
int parseNumber(QByteArrayView s, bool* ok)
{
    *ok = s.size() <= 9 && isDigits(s);
    int n = 0;
    for (char c : s)
        n = n * 10 + (c - '0');
    return n;
}

bool twoDigits(QByteArrayView s, qsizetype at, int* value)
{
    const char a = s[at], b = s[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9')
        return false;
    *value = (a - '0') * 10 + (b - '0');
    return true;
}

// "yyyy-MM-dd HH:mm:ss", a real date and time.
bool isTime(QByteArrayView s)
{
    // The year is read as two pairs, so 2024 becomes 20 * 100 + 24. The length test guards the
    // fixed positions that follow. Well-shaped but impossible values such as 2023-02-29 or
    // 24:00:00 fail at the last check.
    int c = 0, y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
    if (s.size() != 19 || s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':')
        return false;
    if (!twoDigits(s, 0, &c) || !twoDigits(s, 2, &y) || !twoDigits(s, 5, &mo) || !twoDigits(s, 8, &d) ||
        !twoDigits(s, 11, &h) || !twoDigits(s, 14, &mi) || !twoDigits(s, 17, &se))
        return false;
    return QDate::isValid(c * 100 + y, mo, d) && QTime::isValid(h, mi, se);
}

}  // namespace

QByteArrayView showLogEventName(ShowLogEvent event)
{
    for (const EventName& e : kEventNames)
        if (e.event == event)
            return e.name;
    return {};
}

// ---------------------------------------------------------------------------------------------
// Writing

ShowLogFile::ShowLogFile(QString folder, WriteFunction write) : folder_(std::move(folder)), write_(std::move(write))
{
    // Calling an empty std::function throws, so the default is put in here and append can call
    // write_ without asking.
    if (!write_)
        write_ = [](int fd, const void* data, size_t size) { return ::write(fd, data, size); };
}

QString ShowLogFile::folder() const
{
    return folder_.isEmpty() ? platform::appPath(QStringLiteral("system")) : folder_;
}

Status ShowLogFile::append(const QDateTime& at, const QByteArray& line)
{
    const QString dir = folder();
    const QString path = dir + u'/' + QLatin1String(kShowLogName);
    // The result is not looked at: if the folder could not be made, opening the file fails just
    // below and that error is reported.
    QDir().mkpath(dir);
    int fd = openLog(path);
    if (fd < 0) {
        const int err = errno;
        return writeError(err, path);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Kept before close, which may set errno itself.
        const int err = errno;
        ::close(fd);
        return writeError(err, path);
    }
    off_t size = st.st_size;

    // A line left torn goes before the next one is written; when it cannot be cut, the new line
    // starts on a line of its own all the same.
    QByteArray bytes = line;
    char last = '\n';
    // The file's final byte is enough to tell a torn line from a whole one.
    if (size > 0 && readAt(fd, &last, 1, size - 1) && last != '\n') {
        // `size` follows the cut because it is also the length to which a failed write is taken
        // back further down.
        const off_t end = endOfLastLine(fd, size);
        if (::ftruncate(fd, end) == 0)
            size = end;
        else
            bytes.prepend('\n');
    }

    // A line of another month than the file's last one: the file becomes that month's part.
    if (size == 0)
        month_.reset();
    else if (!month_)
        month_ = monthOfLastLine(fd, size);
    // The given time decides the month; the line's own first seven characters serve only when that
    // time is invalid. If neither yields a month, the file stays where it is.
    const QByteArray month = at.isValid() ? at.toString(QStringLiteral("yyyy-MM")).toLatin1() : monthOf(line);
    if (size > 0 && !month_->isEmpty() && !month.isEmpty() && *month_ != month) {
        ::close(fd);
        // A failed move does not cost the line: the same path is opened again and the line joins
        // the older month's lines there.
        const bool moved = moveToPart(dir, path, *month_);
        fd = openLog(path);
        if (fd < 0) {
            const int err = errno;
            return writeError(err, path);
        }
        // The path now leads to a new file, so a failed write must be taken back to length 0, and
        // the break meant to separate the line from a torn tail has nothing to separate.
        if (moved) {
            size = 0;
            if (bytes.startsWith('\n'))
                bytes.remove(0, 1);
        }
    }

    // The whole line, or nothing: what a full disk let through is taken back.
    qsizetype written = 0;
    int err = 0;
    while (written < bytes.size()) {
        const ssize_t n = write_(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that accepts no bytes sets no errno. It is treated as a full disk, which
            // also keeps the loop from spinning.
            err = n < 0 ? errno : ENOSPC;
            break;
        }
        written += n;
    }
    // If the file held 1000 bytes and 30 of an 80-byte line went in, it is cut back to 1000.
    if (written < bytes.size()) {
        // Should the cut fail too, the torn tail stays until the next line cuts it off.
        if (written > 0 && ::ftruncate(fd, size) != 0)
            err = err != 0 ? err : errno;
        ::close(fd);
        return writeError(err, path);
    }
    ::close(fd);
    // Remembered only after the whole line is in. After a failed move this also means that further
    // lines of the same month do not try the move again.
    month_ = month;
    return {};
}

// ---------------------------------------------------------------------------------------------
// Reading

std::vector<ShowLogPart> showLogParts(const QString& folder)
{
    // The first capture is the month, the second the counter, which is absent from a month's first
    // part and then counts as 1. The current file's name has no month and cannot match.
    static const QRegularExpression kPart(QStringLiteral("^show_log-(\\d{4}-\\d{2})(?:-(\\d{1,3}))?\\.txt$"));
    struct Found {
        ShowLogPart part;
        int n;
    };
    std::vector<Found> found;
    bool current = false;
    const auto names = platform::listFileNames(folder, platform::NameOrder::Unsorted);
    // A folder that cannot be listed gives the same empty result as one without logs.
    if (!names.ok())
        return {};
    for (const QString& name : names.value()) {
        if (name == QLatin1String(kShowLogName)) {
            current = true;
            continue;
        }
        const auto m = kPart.match(name);
        if (m.hasMatch())
            found.push_back({{folder + u'/' + name, m.captured(1)}, m.captured(2).isEmpty() ? 1 : m.captured(2).toInt()});
    }
    // Months are zero-padded, so comparing them as text gives date order. The counter is compared
    // as a number, since as text -10 would come before -2.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.part.month != b.part.month ? a.part.month < b.part.month : a.n < b.n;
    });
    std::vector<ShowLogPart> parts;
    for (Found& f : found)
        parts.push_back(std::move(f.part));
    if (current)
        parts.push_back({folder + u'/' + QLatin1String(kShowLogName), {}});
    return parts;
}

std::optional<ShowLogRecord> parseShowLogRecord(QByteArrayView line)
{
    std::array<QByteArrayView, 6> f;
    qsizetype from = 0;
    // The first five fields end at a tab and the sixth takes the rest. In a line starting
    // "2024-05-01 20:00:00", the first tab is at 19, so field 0 is bytes 0 to 18 and the next
    // search starts at 20. Too few tabs end the loop early; a surplus one lands in the sixth field
    // and is refused below.
    for (std::size_t i = 0; i < f.size(); ++i) {
        const qsizetype tab = i + 1 < f.size() ? line.indexOf('\t', from) : line.size();
        if (tab < 0)
            return std::nullopt;
        f[i] = line.sliced(from, tab - from);
        from = tab + 1;
    }
    if (f[5].contains('\t') || !isTime(f[0]))
        return std::nullopt;
    ShowLogRecord r;
    const auto known = std::find_if(kEventNames.begin(), kEventNames.end(),
                                    [&](const EventName& e) { return e.name == f[1]; });
    if (known == kEventNames.end())
        return std::nullopt;
    r.event = known->event;
    bool ok = false;
    r.number = parseNumber(f[2], &ok);
    if (!ok || platform::firstInvalidUtf8(line) >= 0)
        return std::nullopt;
    r.at = f[0];
    r.title = f[3];
    r.reserver = f[4];
    r.reason = f[5];
    return r;
}

// The views in a record point into this function's buffers, which later reads overwrite, so
// `onRecord` must copy whatever it keeps beyond the call.
Result<qint64> readShowLogFile(const QString& path, const std::function<void(const ShowLogRecord&)>& onRecord)
{
    auto readError = [&path](int err) {
        return Error{err, QStringLiteral("ショーの記録を読めません：") + platform::nativePath(path) + QStringLiteral("（") +
                              QString::fromLocal8Bit(std::strerror(err)) + QStringLiteral("）")};
    };
    const int fd = ::open(platform::fileSystemPath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT)  // moved to its month's part since it was listed
            return qint64(0);
        return readError(err);
    }
    qint64 unreadable = 0;
    bool first = true;
    auto take = [&](QByteArrayView line) {
        if (first && line.startsWith("\xEF\xBB\xBF"))
            line = line.sliced(3);
        first = false;
        // Line ends written as CR LF are accepted too. Lines left empty are passed over without
        // being counted as unreadable.
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            return;
        if (const auto record = parseShowLogRecord(line))
            onRecord(*record);
        else
            ++unreadable;
    };

    std::vector<char> buffer(kReadBuffer);
    QByteArray carried;      // the start of a line the buffer cut
    bool overlong = false;   // skipping the rest of a line longer than any of the log's
    int err = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            err = errno;
            break;
        }
        if (n == 0)
            break;
        const char* p = buffer.data();
        const char* end = p + n;
        while (p < end) {
            const char* newline = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            const char* stop = newline ? newline : end;
            if (overlong) {
                // nothing of it is kept
            } else if (carried.isEmpty() && newline) {
                // A line lying whole in the buffer is parsed in place, without a copy.
                take(QByteArrayView(p, stop - p));
            } else {
                // Joins a line across reads: if 40 bytes of a 100-byte line end one buffer, they
                // wait here until the next read adds the other 60.
                carried.append(p, stop - p);
                if (carried.size() > kLongestLine) {
                    // Counted once, here; the remaining bytes are dropped until a line break
                    // clears the flag, so memory stays bounded even if no break ever comes.
                    overlong = true;
                    carried.clear();
                    ++unreadable;
                } else if (newline) {
                    take(carried);
                }
            }
            if (newline) {
                carried.clear();
                overlong = false;
            }
            p = newline ? newline + 1 : end;
        }
    }
    ::close(fd);
    // Records handed over before a read error stay with the caller, although the result is an
    // error.
    if (err != 0)
        return readError(err);
    // A last line without its line break was torn by its write.
    if (!carried.isEmpty())
        ++unreadable;
    return unreadable;
}

}  // namespace vemo::show
