/*
 * Turns show events into tab-separated text lines, appends them to the log, and reads them back to
 * count plays and failures. The named event methods all end in append, which stamps the entry with
 * the clock, formats it and writes it, keeping the latest failure in lastError_. runHistoryCommand
 * goes the other way: it parses each line, drops what is too old or not a log line, groups starts
 * and failures by song and prints them sorted. Writer and reader share one time format and one
 * table of event names, so a change to either also decides whether existing logs can still be
 * read.
 */
#include "show/ShowLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <fcntl.h>
#include <map>
#include <unistd.h>

#include "platform/AppFolder.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/QueueSnapshot.h"
#include "platform/TextCodec.h"
#include "platform/TextFile.h"

namespace vemo::show {

namespace {

// Used for writing, for parsing and for the printed time of the last failure. It holds whole
// seconds and no time zone; lines written in another format fail the date check in
// parseShowLogLine and drop out of the history.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

struct EventName {
    ShowLogEvent event;
    const char* name;
};
// Looked up in both directions, so names must be unique and must stay as they are in existing
// logs. An event without a row here would be written with an empty name, and the parser would then
// reject its line.
constexpr std::array<EventName, 9> kEventNames{{{ShowLogEvent::ShowStart, "show-start"},
                                                 {ShowLogEvent::ShowEnd, "show-end"},
                                                 {ShowLogEvent::Restore, "restore"},
                                                 {ShowLogEvent::Start, "start"},
                                                 {ShowLogEvent::Finish, "finish"},
                                                 {ShowLogEvent::Skip, "skip"},
                                                 {ShowLogEvent::Fail, "fail"},
                                                 {ShowLogEvent::Advert, "advert"},
                                                 {ShowLogEvent::Setlist, "setlist"}}};

// Replaces character by character, so the length stays and CR LF becomes two spaces. Without it a
// title holding one tab would give a line of seven fields, which the parser refuses. The
// replacement is not undone on reading.
QString oneField(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return out;
}

}  // namespace

QString showLogEventName(ShowLogEvent event)
{
    for (const EventName& e : kEventNames)
        if (e.event == event)
            return QString::fromLatin1(e.name);
    return {};
}

QString formatShowLogLine(const ShowLogLine& l)
{
    // A number of 0 or below becomes an empty field, which toInt on the reading side turns back
    // into 0.
    return l.at.toString(kTimeFormat) + u'\t' + showLogEventName(l.event) + u'\t' +
           (l.number > 0 ? QString::number(l.number) : QString()) + u'\t' + oneField(l.title) + u'\t' +
           oneField(l.reserver) + u'\t' + oneField(l.reason);
}

std::optional<ShowLogLine> parseShowLogLine(const QString& text)
{
    const QStringList f = text.split(u'\t');
    // Split keeps empty parts, so a show-start line with nothing after its event still has its six
    // fields. More or fewer tabs mean the line is not one of ours.
    if (f.size() != 6)
        return std::nullopt;
    ShowLogLine l;
    l.at = QDateTime::fromString(f[0], kTimeFormat);
    if (!l.at.isValid())
        return std::nullopt;
    // Needed because the event defaults to Start: without the flag a line with an unknown name
    // would count as a song played.
    bool known = false;
    for (const EventName& e : kEventNames)
        if (f[1] == QLatin1String(e.name)) {
            l.event = e.event;
            known = true;
        }
    if (!known)
        return std::nullopt;
    // An empty or unreadable number gives 0 and does not reject the line.
    l.number = f[2].toInt();
    l.title = f[3];
    l.reserver = f[4];
    l.reason = f[5];
    return l;
}

ShowLog::ShowLog(std::function<QDateTime()> clock) : clock_(std::move(clock))
{
    // An empty std::function throws when called, so append can rely on clock_ being set.
    if (!clock_)
        clock_ = [] { return QDateTime::currentDateTime(); };
}

QString ShowLog::path() { return platform::appPath(QStringLiteral("system/show_log.txt")); }

// The time is taken from the clock at the call. The reserver has no field of its own in the entry:
// it is derived from the note. An empty entry, as the show-wide events pass, is written with an
// empty number field.
Status ShowLog::append(ShowLogEvent event, const QueueEntry& entry, const QString& reason)
{
    ShowLogLine l;
    l.at = clock_();
    l.event = event;
    l.number = entry.number;
    l.title = entry.title;
    l.reserver = platform::reserverName(entry.note);
    l.reason = reason;
    const QByteArray bytes = (formatShowLogLine(l) + u'\n').toUtf8();
    const QString file = path();
    // The result is not looked at: if the folder cannot be made, the open below fails and reports
    // it.
    QDir().mkpath(QFileInfo(file).path());
    // One write of the whole line to a file opened for appending, nothing held back in the
    // program: lines never interleave, and a crash of the program loses no line written.
    const int fd = ::open(platform::fileSystemPath(file).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        lastError_ = QStringLiteral("ショーの記録を開けません：") + platform::nativePath(file);
        return Error{lastError_};
    }
    // A short write counts as a failure just as -1 does.
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    if (!written) {
        lastError_ = QStringLiteral("ショーの記録を書き込めません：") + platform::nativePath(file);
        return Error{lastError_};
    }
    // Cleared on success, so lastError speaks of the latest append and not of an earlier one.
    lastError_.clear();
    return {};
}

void ShowLog::showStarted() { append(ShowLogEvent::ShowStart); }
void ShowLog::showEnded() { append(ShowLogEvent::ShowEnd); }
// The count travels in the reason field; the entry stays empty.
void ShowLog::restored(int entries) { append(ShowLogEvent::Restore, {}, QString::number(entries)); }
void ShowLog::songStarted(const QueueEntry& entry) { append(ShowLogEvent::Start, entry); }
void ShowLog::songFinished(const QueueEntry& entry) { append(ShowLogEvent::Finish, entry); }
void ShowLog::songSkipped(const QueueEntry& entry, const QString& reason)
{
    append(ShowLogEvent::Skip, entry, reason);
}
void ShowLog::songFailed(const QueueEntry& entry, const QString& reason) { append(ShowLogEvent::Fail, entry, reason); }
void ShowLog::advertisement() { append(ShowLogEvent::Advert); }
void ShowLog::setlistEntry(const QueueEntry& entry) { append(ShowLogEvent::Setlist, entry); }

// ---------------------------------------------------------------------------------------------
// vemo history

int runHistoryCommand(const QStringList& args, const QString& appFolder, QTextStream& out, QTextStream& err)
{
    QDate since;
    // Both "--since DATE" and "--since=DATE" are taken, and the last one given wins. "--since" as
    // the final argument has no value to take and ends in the usage error.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        QString value;
        // The eight characters cut off in the second form are the length of "--since=".
        if (a == QLatin1String("--since") && i + 1 < args.size())
            value = args[++i];
        else if (a.startsWith(QLatin1String("--since=")))
            value = a.mid(8);
        else {
            err << QStringLiteral("vemo history: 分からない引数: ") << a << '\n'
                << QStringLiteral("詳しくは vemo --help を見てください。\n");
            err.flush();
            return 2;
        }
        since = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
        if (!since.isValid()) {
            err << QStringLiteral("vemo history: 日付は YYYY-MM-DD で指定してください: ") << value << '\n';
            err.flush();
            return 2;
        }
    }

    const QString file = appFolder + QStringLiteral("/system/show_log.txt");
    std::vector<ShowLogLine> lines;
    // A missing log is not an error: the lists stay empty, both headings are printed with their
    // "none" text and the status is 0.
    if (QFileInfo::exists(file)) {
        auto text = platform::readLines(file);
        if (!text.ok()) {
            err << QStringLiteral("vemo history: ") << text.message() << '\n';
            err.flush();
            return 1;
        }
        // Lines that do not parse are passed over silently, so one bad line does not cost the
        // rest. The start date is inclusive, from its midnight on; without --since the date is
        // invalid and nothing is filtered.
        for (const QString& t : text.value())
            if (auto l = parseShowLogLine(t); l && (!since.isValid() || l->at.date() >= since))
                lines.push_back(std::move(*l));
    }

    struct Count {
        int number = 0;
        QString title;
        int times = 0;
        QDateTime last;
        QString reason;
    };
    // Keyed by number and title together: a number that was later given to another title is
    // counted as a separate song.
    std::map<std::pair<int, QString>, Count> played;
    std::map<std::pair<int, QString>, Count> failed;
    for (const ShowLogLine& l : lines) {
        // Plays are counted at the start of a song, so a skipped song counts too, and a replay of
        // the song on air, which logs a new start, counts again. Setlist entries and the other
        // events are left out.
        auto* map = l.event == ShowLogEvent::Start ? &played : l.event == ShowLogEvent::Fail ? &failed : nullptr;
        if (!map)
            continue;
        // The first access creates a count of zero. Time and reason are overwritten by each
        // further line, so they end up as those of the last one in the file.
        Count& c = (*map)[{l.number, l.title}];
        c.number = l.number;
        c.title = l.title;
        ++c.times;
        c.last = l.at;
        c.reason = l.reason;
    }
    auto sorted = [](const std::map<std::pair<int, QString>, Count>& map) {
        std::vector<Count> list;
        for (const auto& [key, c] : map)
            list.push_back(c);
        // Most frequent first; of two songs with 3 each, the one with the later last time leads.
        // What is still equal keeps the map's order, by number and then title.
        std::stable_sort(list.begin(), list.end(), [](const Count& a, const Count& b) {
            return a.times != b.times ? a.times > b.times : a.last > b.last;
        });
        return list;
    };

    // Limits the list of plays only; the failures below are printed in full.
    constexpr std::size_t kMostPlayed = 20;
    out << QStringLiteral("よく再生された曲") << (since.isValid() ? QStringLiteral("（") + since.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" から）") : QString()) << '\n';
    const std::vector<Count> top = sorted(played);
    if (top.empty())
        out << QStringLiteral("  （記録がありません）\n");
    // The count is right-aligned in four columns, so 7 is printed after three spaces.
    for (std::size_t i = 0; i < top.size() && i < kMostPlayed; ++i)
        out << QStringLiteral("%1回  ").arg(top[i].times, 4) << platform::displayNumber(top[i].number) << ' '
            << top[i].title << '\n';
    out << '\n' << QStringLiteral("再生できなかった曲") << '\n';
    const std::vector<Count> bad = sorted(failed);
    if (bad.empty())
        out << QStringLiteral("  （ありません）\n");
    for (const Count& c : bad)
        out << QStringLiteral("%1回  ").arg(c.times, 4) << platform::displayNumber(c.number) << ' ' << c.title
            << QStringLiteral("  最後：") << c.last.toString(kTimeFormat) << QStringLiteral("  ") << c.reason << '\n';
    out.flush();
    return 0;
}

}  // namespace vemo::show
