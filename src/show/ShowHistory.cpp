// vemo history: every part of the show log read as a stream, the songs counted as they go by.
#include <QHash>
#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/AppFolder.h"
#include "platform/Format.h"
#include "show/ShowLog.h"

namespace vemo::show {

namespace {

struct Tally {
    int number = 0;
    QByteArray title;
    int times = 0;
    std::array<char, 19> last{};  // "yyyy-MM-dd HH:mm:ss": the fixed form orders as the times do
    QByteArray reason;
};

// The songs of the log, counted by number and title. What it holds grows with the songs of the
// library, not with the length of the log.
class HistoryTally {
public:
    explicit HistoryTally(QByteArray since) : since_(std::move(since)) {}

    void take(const ShowLogRecord& r)
    {
        switch (r.event) {
        case ShowLogEvent::Start:
            // Counted at once, and taken back should the song fail before anything else of it.
            started_ = count(played_, r.number, r.title, r.at, {});
            startedNumber_ = r.number;
            break;
        case ShowLogEvent::Fail:
            // A song that failed right after its start (as logs written before the player's proof
            // was waited for have it) was not played.
            if (started_ && startedNumber_ == r.number)
                --started_->times;
            started_ = nullptr;
            count(failed_, r.number, r.title, r.at, r.reason);
            break;
        case ShowLogEvent::Finish:
        case ShowLogEvent::EarlyEnd:
        case ShowLogEvent::Skip:
        case ShowLogEvent::ShowStart:
        case ShowLogEvent::ShowEnd:
        case ShowLogEvent::Restore:
            started_ = nullptr;
            break;
        case ShowLogEvent::Advert:
        case ShowLogEvent::Setlist:
            break;
        }
    }

    std::vector<Tally> played() const { return sorted(played_); }
    std::vector<Tally> failed() const { return sorted(failed_); }

private:
    using Tallies = std::unordered_map<QByteArray, Tally>;  // its entries stay where they are

    Tally* count(Tallies& map, int number, QByteArrayView title, QByteArrayView at, QByteArrayView reason)
    {
        if (!since_.isEmpty() && at.first(10) < QByteArrayView(since_))
            return nullptr;
        key_.setNum(number);
        key_.append('\t').append(title);
        Tally& t = map[key_];
        if (t.number == 0) {
            t.number = number;
            t.title = title.toByteArray();
        }
        ++t.times;
        if (at.size() == qsizetype(t.last.size()) && std::memcmp(at.data(), t.last.data(), t.last.size()) >= 0) {
            std::memcpy(t.last.data(), at.data(), t.last.size());
            if (!reason.isEmpty() || !t.reason.isEmpty())
                t.reason = reason.toByteArray();
        }
        return &t;
    }

    static std::vector<Tally> sorted(const Tallies& map)
    {
        std::vector<Tally> list;
        for (const auto& [key, t] : map)
            if (t.times > 0)
                list.push_back(t);
        std::sort(list.begin(), list.end(), [](const Tally& a, const Tally& b) {
            if (a.times != b.times)
                return a.times > b.times;
            if (a.last != b.last)
                return a.last > b.last;
            return a.number != b.number ? a.number < b.number : a.title < b.title;
        });
        return list;
    }

    QByteArray since_;
    QByteArray key_;              // the key of the line at hand, its memory kept from line to line
    Tally* started_ = nullptr;    // the song started last, while nothing else of it came
    int startedNumber_ = 0;
    Tallies played_;
    Tallies failed_;
};

}  // namespace

int runHistoryCommand(const QStringList& args, const QString& appFolder, QTextStream& out, QTextStream& err)
{
    QDate since;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        QString value;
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

    const QString sinceText = since.isValid() ? since.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    HistoryTally tally(sinceText.toLatin1());
    for (const ShowLogPart& part : showLogParts(appFolder + QStringLiteral("/system"))) {
        // A month before the first day asked for holds nothing of it.
        if (!part.month.isEmpty() && since.isValid() && part.month < sinceText.left(7))
            continue;
        const Result<qint64> unreadable = readShowLogFile(part.path, [&](const ShowLogRecord& r) { tally.take(r); });
        if (!unreadable.ok()) {
            err << QStringLiteral("vemo history: ") << unreadable.message() << '\n';
            err.flush();
            return 1;
        }
        if (unreadable.value() > 0)
            err << QStringLiteral("vemo history: 読めない行を %1 行飛ばしました：").arg(unreadable.value())
                << platform::nativePath(part.path) << '\n';
    }

    constexpr std::size_t kMostPlayed = 20;
    out << QStringLiteral("よく再生された曲")
        << (since.isValid() ? QStringLiteral("（") + sinceText + QStringLiteral(" から）") : QString()) << '\n';
    const std::vector<Tally> top = tally.played();
    if (top.empty())
        out << QStringLiteral("  （記録がありません）\n");
    for (std::size_t i = 0; i < top.size() && i < kMostPlayed; ++i)
        out << QStringLiteral("%1回  ").arg(top[i].times, 4) << platform::displayNumber(top[i].number) << ' '
            << QString::fromUtf8(top[i].title) << '\n';
    out << '\n' << QStringLiteral("再生できなかった曲") << '\n';
    const std::vector<Tally> bad = tally.failed();
    if (bad.empty())
        out << QStringLiteral("  （ありません）\n");
    for (const Tally& t : bad)
        out << QStringLiteral("%1回  ").arg(t.times, 4) << platform::displayNumber(t.number) << ' '
            << QString::fromUtf8(t.title) << QStringLiteral("  最後：") << QString::fromLatin1(t.last.data(), qsizetype(t.last.size()))
            << QStringLiteral("  ") << QString::fromUtf8(t.reason) << '\n';
    out.flush();
    err.flush();
    return 0;
}

}  // namespace vemo::show
