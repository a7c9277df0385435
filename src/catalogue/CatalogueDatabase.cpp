#include "catalogue/CatalogueDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <sys/stat.h>

#include "catalogue/ScanSupport.h"
#include "catalogue/SongFileName.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/ProgressThrottle.h"
#include "platform/TextFile.h"

namespace vemo::catalogue {

namespace {

QString lineMessage(int lineNumber, const QString& what)
{
    return QStringLiteral("run.dbの%1行目%2\r\nDB構築をやり直してください").arg(lineNumber).arg(what);
}

// A non-negative decimal count between spaces (" 12 "), or nothing.
std::optional<int> songCount(QStringView line)
{
    const QStringView digits = line.trimmed();
    if (digits.isEmpty() || digits.size() > 9)
        return std::nullopt;
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return int(digits.toInt());
}

// The lines of a text as splitLines() cuts them (CR LF, LF or CR; no empty line after a final
// break), as views into the text.
std::vector<QStringView> lineViews(const QString& text)
{
    std::vector<QStringView> lines;
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] != u'\r' && p[i] != u'\n')
            continue;
        lines.emplace_back(p + start, i - start);
        if (p[i] == u'\r' && i + 1 < n && p[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.emplace_back(p + start, n - start);
    return lines;
}

// Two decimal digits naming a folder prefix, as a folder slot; -1 otherwise.
int prefixSlot(QStringView prefix)
{
    if (prefix.size() != 2 || prefix[0] < u'0' || prefix[0] > u'9' || prefix[1] < u'0' ||
        prefix[1] > u'9')
        return -1;
    return (prefix[0].unicode() - u'0') * 10 + (prefix[1].unicode() - u'0') - 10;
}

// The bytes of the files the lines of run.db name, where the text of a line is shown by more than
// one file of its folder (a UTF-8 name and a name from a Windows disk that reads the same). The
// scan ordered such files by time (update-time order) and then by their bytes, and numbered them
// in that order, and the writer lists them in number order: so the k-th line of that text in the
// folder is the k-th file in that order. A fixed number was held by the last of them.
class SameNames {
public:
    QByteArray bytesFor(const platform::FileNameSet& files, const SongCatalogue& catalogue, const QString& appFolder,
                        int slot, const QString& name, bool fixedNumber, int numberingMode)
    {
        QList<QByteArray> candidates = files.namesShownAs(name);
        if (candidates.size() <= 1)
            return candidates.value(0);
        if (numberingMode != kNameOrder) {
            const QByteArray folder = platform::fileSystemPath(detail::folderPath(catalogue, appFolder, slot));
            auto modified = [&folder](const QByteArray& bytes) {
                struct stat st {};
                return ::stat((folder + '/' + bytes).constData(), &st) == 0 ? qint64(st.st_mtim.tv_sec) : 0;
            };
            std::stable_sort(candidates.begin(), candidates.end(),
                             [&](const QByteArray& a, const QByteArray& b) { return modified(a) < modified(b); });
        }
        if (fixedNumber)
            return candidates.last();
        int& seen = seen_[{slot, name}];
        return candidates.at(std::min<qsizetype>(seen++, candidates.size() - 1));
    }

private:
    std::map<std::pair<int, QString>, int> seen_;
};

}  // namespace

QString catalogueDatabasePath(const QString& appFolder)
{
    return appFolder + QLatin1String("/system/run.db");
}

bool catalogueDatabaseExists(const QString& appFolder)
{
    return QFileInfo(catalogueDatabasePath(appFolder)).isFile();
}

QString catalogueDatabaseHeader(int songCount)
{
    return QLatin1Char(' ') + QString::number(songCount) + QLatin1Char(' ');
}

QString catalogueDatabaseLine(const SongCatalogue& catalogue, int number)
{
    if (!catalogue.occupied(number))
        return {};
    return platform::sixDigits(number).left(2) + catalogue.fileName(number);
}

Status writeCatalogueDatabase(const SongCatalogue& catalogue, const QString& appFolder,
                              const std::function<void(int percent)>& progress)
{
    const std::vector<int> numbers = catalogue.occupiedNumbers();
    const qsizetype n = qsizetype(numbers.size());
    QStringList lines;
    lines.reserve(n + 1);
    lines.append(catalogueDatabaseHeader(int(n)));
    int lastPercent = -1;
    for (qsizetype i = 0; i < n; ++i) {
        if (progress) {
            const int percent = int((i + 1) * 100 / n);
            if (percent != lastPercent) {
                lastPercent = percent;
                progress(percent);
            }
        }
        QString line = catalogueDatabaseLine(catalogue, numbers[size_t(i)]);
        // A line break inside a file name (possible on Linux) would split its line and shift every
        // later one: such a file is refused rather than written into a file the reader misreads.
        if (line.contains(u'\r') || line.contains(u'\n'))
            return Error{QStringLiteral("改行を含むファイル名はrun.dbに書き込めません。ファイル名を変えてください\r\n") +
                         line.mid(2).replace(u'\r', u' ').replace(u'\n', u' ')};
        lines.append(std::move(line));
    }
    const QString system = appFolder + QLatin1String("/system");
    if (!QDir().mkpath(system))
        return Error{QStringLiteral("フォルダを作成できません: %1").arg(QDir::toNativeSeparators(system))};
    return platform::writeLinesAtomic(catalogueDatabasePath(appFolder), lines);
}

Status load_database(SongCatalogue& catalogue, const QString& appFolder, int numberingMode,
                     const ScanProgress& progress)
{
    auto fail = [](ScanFailure kind, QString message) -> Status { return Error{kind, std::move(message)}; };
    catalogue.clear();
    if (Status folders = fillMovieFolders(catalogue, appFolder); !folders)
        return folders;

    auto text = platform::readText(catalogueDatabasePath(appFolder));
    if (!text)
        return fail(ScanFailure::Unreadable, text.message());
    const std::vector<QStringView> lines = lineViews(*text);
    const std::optional<int> count = lines.empty() ? std::nullopt : songCount(lines.front());
    if (!count)
        return fail(ScanFailure::Unreadable, lineMessage(1, QStringLiteral("が楽曲数ではありません")));
    if (*count > qsizetype(lines.size()) - 1)
        return fail(ScanFailure::Unreadable,
                    QStringLiteral("run.dbの楽曲数（%1）に対して行が足りません（%2行）\r\n"
                                   "DB構築をやり直してください")
                        .arg(*count)
                        .arg(lines.size() - 1));

    // Each folder is listed once; its names are only looked up. The writer puts the lines in
    // ascending number, so their folders come one after the other: while they do, the listing of
    // a folder that is done with is let go and its memory serves the next one. A file whose
    // prefixes go back to an earlier folder keeps every listing from there on.
    std::array<std::optional<platform::FileNameSet>, kFolderSlots> listed;
    int lastSlot = -1;
    bool ascending = true;
    platform::ProgressThrottle throttle(progress.intervalMs);
    detail::NumberAllocator allocator(catalogue);
    SongFileNameParser parser;
    QString fileName;  // reused for every line
    SameNames sameNames;
    catalogue.reserveRecords(*count);

    for (int k = 0; k < *count; ++k) {
        if (progress.numbering && throttle.due(k + 1 == *count)) {
            progress.numbering(numberingPercent(k, *count));
            if (progress.stopRequested && progress.stopRequested())
                return fail(ScanFailure::Stopped, scanStoppedMessage());
        }
        const QStringView line = lines[size_t(k) + 1];
        const int lineNumber = k + 2;
        if (line.size() < 3)
            return fail(ScanFailure::Unreadable, lineMessage(lineNumber, QStringLiteral("が短すぎます")));
        const int slot = prefixSlot(line.left(2));
        const QString folder = catalogue.folderInSlot(slot);
        if (folder.isEmpty())
            return fail(ScanFailure::Unreadable,
                        lineMessage(lineNumber, QStringLiteral("の接頭2文字「%1」に当たるフォルダがありません")
                                                    .arg(line.left(2))));
        if (slot >= 80)
            return fail(ScanFailure::Limit, folderSlotTooHighMessage(folder));

        fileName.resize(0);
        fileName.append(line.mid(2));
        if (slot != lastSlot) {
            if (slot < lastSlot)
                ascending = false;
            else if (ascending && lastSlot >= 0)
                listed[size_t(lastSlot)].reset();
            lastSlot = slot;
        }
        std::optional<platform::FileNameSet>& files = listed[size_t(slot)];
        if (!files) {
            auto names = platform::FileNameSet::read(detail::folderPath(catalogue, appFolder, slot));
            if (!names)
                return fail(ScanFailure::Unreadable, names.message());
            files = std::move(*names);
        }
        const SongFileNameParser::Parts& parsed = parser.parse(fileName);
        if (!files->contains(fileName))
            return fail(ScanFailure::FolderMismatch,
                        folderMismatchMessage(parsed.numberText(), folder, fileName));

        // run.db holds the names as text: where two files of the folder show alike, which line is
        // which file is worked out as the scan ordered them.
        const QByteArray bytes =
            files->hasForeignNames()
                ? sameNames.bytesFor(*files, catalogue, appFolder, slot, fileName,
                                     numberingMode != kNameOrder && parsed.hasFixedNumber(), numberingMode)
                : QByteArray();

        if (numberingMode != kNameOrder && parsed.hasFixedNumber()) {
            const int number = parsed.number();
            catalogue.place(number, catalogue.addRecord(parsed.title, parsed.tag, parsed.detail, fileName, bytes));
            allocator.mayHaveFreed(number);
            continue;
        }
        const int number = allocator.lowestFree(slot);
        if (number < 0)
            return fail(ScanFailure::Limit, blockFullMessage(folder));
        catalogue.place(number, catalogue.addRecord(parsed.title, parsed.tag, parsed.detail, fileName, bytes));
        if (catalogue.occupied(number))
            catalogue.appendAutoNumber(number);
    }
    return {};
}

}  // namespace vemo::catalogue
