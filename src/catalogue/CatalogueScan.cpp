/*
 * Turns the files in the folders under movies into numbered songs. load_file() clears the
 * catalogue, fills its folder slots and runs one ScanRun through collect(), order() and number(),
 * in that order: the first adds a record per file and keeps a small sort entry for it, the second
 * sorts positions of those entries, the third places the records under their numbers. A slot ties
 * a folder to its numbers, whose first two digits are the slot plus 10. Several of the message and
 * percentage helpers also serve the database reader, so both report in the same words.
 */
#include "catalogue/CatalogueScan.h"

#include <algorithm>
#include <ctime>
#include <numeric>

#include "catalogue/ScanSupport.h"
#include "catalogue/SongFileName.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/ProgressThrottle.h"

namespace vemo::catalogue {

using detail::NumberAllocator;
using platform::ProgressThrottle;

namespace {

// The scan visits folder slots 0..99; blocks from slot 80 upward lie above 899999.
constexpr int kVisitedSlots = 100;
// Slot s owns the 10000 numbers from (s + 10) * 10000: slot 0 starts at 100000, slot 79 ends at
// 899999, and slot 80 would start at 900000.
constexpr int kFirstSlotTooHigh = 80;

// One collected file. The texts live in the catalogue's record; this keeps what ordering needs.
struct Collected {
    qint64 timeKey;  // local modification time as yyyymmddhhmmss: ordering by it is by the time text
    qint32 record;
    qint32 fixedNumber;  // -1: none
    qint32 slot;
};

// "yyyy/mm/dd hh:mm:ss" of the local time, as a number that sorts the same way.
qint64 localTimeKey(qint64 secondsSinceEpoch)
{
    const std::time_t t = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm tm {};
    // A time that cannot be converted gets key 0 and so sorts as the oldest.
    if (!::localtime_r(&t, &tm))
        return 0;
    // The clamp keeps the year within four digits, so keys sort like the text: 2024/03/05 14:07:09
    // becomes 20240305140709. tm_mon counts from 0, hence the + 1.
    const qint64 year = std::clamp<qint64>(qint64(tm.tm_year) + 1900, 0, 9999);
    return ((((year * 100 + tm.tm_mon + 1) * 100 + tm.tm_mday) * 100 + tm.tm_hour) * 100 +
            tm.tm_min) * 100 + tm.tm_sec;
}

// The listing comparison (case ignored, then code units) of the texts a1 + a2 and b1 + b2,
// without building them.
bool concatenationLess(QStringView a1, QStringView a2, QStringView b1, QStringView b2)
{
    const qsizetype na = a1.size() + a2.size();
    const qsizetype nb = b1.size() + b2.size();
    const qsizetype n = std::min(na, nb);
    auto at = [](QStringView x1, QStringView x2, qsizetype i) {
        return i < x1.size() ? x1[i] : x2[i - x1.size()];
    };
    // Remembers the first place where only the case differs; it decides only between texts that
    // are otherwise equal and equally long. "AB" comes before "ab" this way, while "ab" comes
    // before "ABC" by length.
    int exact = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ca = at(a1, a2, i);
        const QChar cb = at(b1, b2, i);
        if (ca == cb)
            continue;
        const char16_t ua = ca.toUpper().unicode();
        const char16_t ub = cb.toUpper().unicode();
        if (ua != ub)
            return ua < ub;
        if (exact == 0)
            exact = ca.unicode() < cb.unicode() ? -1 : 1;
    }
    if (na != nb)
        return na < nb;
    return exact < 0;
}

// The state of one scan. It refers to the caller's catalogue, path and progress, so it must not
// outlive the load_file() call that makes it. Once collect() is done, files must not change,
// because the sequence and nameIndex hold positions in it.
struct ScanRun {
    SongCatalogue& catalogue;
    const QString& appFolder;
    int numberingMode;
    const ScanProgress& progress;

    std::vector<Collected> files;
    // files[folderBegin[s] .. folderBegin[s + 1]) came from folder slot s, in listing order.
    std::array<size_t, kVisitedSlots + 1> folderBegin{};

    static Status fail(ScanFailure kind, QString message) { return Error{kind, std::move(message)}; }

    // Asked only after a report, so a phase whose progress callback is unset cannot be stopped.
    bool stopped() const { return progress.stopRequested && progress.stopRequested(); }

    Status collect();
    void order(std::vector<qint32>& sequence) const;
    Status number(const std::vector<qint32>& sequence);
    bool folderHolds(int slot, QStringView fileName);
    std::array<std::vector<qint32>, kVisitedSlots> nameIndex;
};

// Adds a record for each file, slot by slot, whatever the numbering mode: a fixed number out of
// range fails the scan even in name order, where fixed numbers are not used.
Status ScanRun::collect()
{
    ProgressThrottle throttle(progress.intervalMs);
    int pendingCount = 0;  // a report held back by the throttle

    for (int slot = 0; slot < kVisitedSlots; ++slot) {
        // Set before the empty slots are skipped, so that a slot without files gets an empty
        // range: its begin equals that of the next slot.
        folderBegin[static_cast<size_t>(slot)] = files.size();
        const QString folder = catalogue.folderInSlot(slot);
        if (folder.isEmpty())
            continue;
        // The files come in the folder's own order: the numbering orders them itself, and what
        // depends on the listing order (the first file of the folder, the first bad number) is
        // worked out below without sorting every folder.
        auto listed = platform::listFileStamps(detail::folderPath(catalogue, appFolder, slot),
                                               platform::NameOrder::Unsorted);
        if (!listed)
            return fail(ScanFailure::Unreadable, listed.message());
        if (listed->empty())
            continue;
        // Tested after the empty check: an empty folder this far down needs no numbers and is
        // accepted.
        if (slot >= kFirstSlotTooHigh)
            return fail(ScanFailure::Limit, folderSlotTooHighMessage(folder));

        // Both pointers lead into *listed, which must stay unchanged until the message after the
        // loop is built; comparing them there tells whether the bad file is also the folder's
        // first.
        const QString* firstName = nullptr;  // the folder's first file in listing order
        const QString* badName = nullptr;    // the first file in listing order with a bad number
        QString badNumber;
        SongFileNameParser parser;
        int position = 0;
        for (const platform::FileStamp& file : *listed) {
            // The first file of a folder is not reported: three files give the figures 1 and 2. A
            // figure the throttle refuses waits in pendingCount until a later one replaces it or
            // the phase ends.
            if (position > 0) {
                pendingCount = position;
                if (progress.collecting && throttle.due(false)) {
                    progress.collecting(position);
                    pendingCount = 0;
                    if (stopped())
                        return fail(ScanFailure::Stopped, scanStoppedMessage());
                }
            }
            if (!firstName || platform::ntfsLess(file.name, *firstName))
                firstName = &file.name;
            const SongFileNameParser::Parts& parsed = parser.parse(file.name);
            qint32 fixed = -1;
            if (parsed.hasFixedNumber()) {
                fixed = parsed.number();
                // Failing waits until the whole folder is seen, because the files come unsorted
                // and the message must name the bad file that sorts first, not the one met first.
                if ((fixed < kFirstSongNumber || fixed > kLastSongNumber) &&
                    (!badName || platform::ntfsLess(file.name, *badName))) {
                    badName = &file.name;
                    badNumber = parsed.numberText();
                }
            }
            const int record = catalogue.addRecord(parsed.title, parsed.tag, parsed.detail, file.name, file.bytes);
            files.push_back({localTimeKey(file.modified), record, fixed, slot});
            ++position;
        }
        if (badName)
            return fail(ScanFailure::NumberRange, numberRangeMessage(badNumber, badName == firstName));
    }
    folderBegin[kVisitedSlots] = files.size();
    if (pendingCount > 0 && progress.collecting) {
        progress.collecting(pendingCount);
        if (stopped())
            return fail(ScanFailure::Stopped, scanStoppedMessage());
    }
    return {};
}

// Fills sequence with positions in files, in the order number() serves them. Automatic numbers are
// handed out in this order, so it decides which song gets which number.
void ScanRun::order(std::vector<qint32>& sequence) const
{
    sequence.resize(files.size());
    std::iota(sequence.begin(), sequence.end(), 0);
    auto name = [this](qint32 i) { return catalogue.recordFileName(files[size_t(i)].record); };
    // Names shown alike (one UTF-8, one from a Windows disk) keep one order: by their bytes.
    auto nameLess = [&](qint32 a, qint32 b) {
        if (name(a) != name(b))
            return concatenationLess(name(a), {}, name(b), {});
        return catalogue.recordFileBytes(files[size_t(a)].record) < catalogue.recordFileBytes(files[size_t(b)].record);
    };

    if (numberingMode == kNameOrder) {
        // By folder prefix, then by title followed by file name, as one text.
        std::stable_sort(sequence.begin(), sequence.end(), [&](qint32 a, qint32 b) {
            const Collected& x = files[size_t(a)];
            const Collected& y = files[size_t(b)];
            if (x.slot != y.slot)
                return x.slot < y.slot;
            const QStringView tx = catalogue.recordTitle(x.record);
            const QStringView ty = catalogue.recordTitle(y.record);
            // If neither direction is less, the joined texts are identical and the file names
            // decide. Title "a" with file "bc" and title "ab" with file "c" both give "abc".
            if (concatenationLess(tx, name(a), ty, name(b)))
                return true;
            if (concatenationLess(ty, name(b), tx, name(a)))
                return false;
            return nameLess(a, b);
        });
        return;
    }
    // Update-time order: fixed numbers first (by number, then file name); then the others,
    // oldest first, then by folder prefix and file name. Ties keep the listing order.
    std::stable_sort(sequence.begin(), sequence.end(), [&](qint32 a, qint32 b) {
        const Collected& x = files[size_t(a)];
        const Collected& y = files[size_t(b)];
        const bool fx = x.fixedNumber >= 0;
        const bool fy = y.fixedNumber >= 0;
        // Fixed numbers go first so that they hold their places before automatic numbers are
        // handed out.
        if (fx != fy)
            return fx;
        if (fx) {
            if (x.fixedNumber != y.fixedNumber)
                return x.fixedNumber < y.fixedNumber;
            return nameLess(a, b);
        }
        if (x.timeKey != y.timeKey)
            return x.timeKey < y.timeKey;
        if (x.slot != y.slot)
            return x.slot < y.slot;
        return nameLess(a, b);
    });
}

// Tells whether a slot's folder has a file of exactly this name, case included. It needs the
// complete folderBegin, so it may be called only after collect() has succeeded.
bool ScanRun::folderHolds(int slot, QStringView fileName)
{
    if (slot < 0 || slot >= kVisitedSlots)
        return false;
    // Files are looked up in another folder only for fixed numbers that point there: the
    // folder gets a sorted index the first time it is asked.
    std::vector<qint32>& index = nameIndex[static_cast<size_t>(slot)];
    auto name = [this](qint32 i) { return catalogue.recordFileName(files[size_t(i)].record); };
    if (index.empty()) {
        const size_t first = folderBegin[static_cast<size_t>(slot)];
        const size_t last = folderBegin[static_cast<size_t>(slot) + 1];
        for (size_t i = first; i < last; ++i)
            index.push_back(qint32(i));
        // Sorted by plain code units, not by the listing comparison: the binary search below
        // compares the same way, and the two must agree.
        std::sort(index.begin(), index.end(), [&](qint32 a, qint32 b) { return name(a) < name(b); });
    }
    const auto found = std::lower_bound(index.begin(), index.end(), fileName,
                                        [&](qint32 i, QStringView n) { return name(i) < n; });
    return found != index.end() && name(*found) == fileName;
}

// Stops at the first file that cannot be numbered. Progress is reported before the file is
// handled, so a stop at "100.0" still leaves the last file without a number.
Status ScanRun::number(const std::vector<qint32>& sequence)
{
    ProgressThrottle throttle(progress.intervalMs);
    NumberAllocator allocator(catalogue);
    const qsizetype n = static_cast<qsizetype>(sequence.size());

    for (qsizetype i = 0; i < n; ++i) {
        if (progress.numbering && throttle.due(i + 1 == n)) {
            progress.numbering(numberingPercent(i, n));
            if (stopped())
                return fail(ScanFailure::Stopped, scanStoppedMessage());
        }
        const Collected& file = files[size_t(sequence[size_t(i)])];
        const QStringView fileName = catalogue.recordFileName(file.record);
        // In name order this is false for every file, so all numbers are automatic there.
        const bool byFixedNumber = numberingMode != kNameOrder && file.fixedNumber >= 0;

        if (byFixedNumber) {
            // The range check in collect() keeps this within 0..79: 250000 gives 25 - 10, slot 15.
            const int target = file.fixedNumber / 10000 - 10;
            // A file may lie outside its number's folder if that folder holds a file of the same
            // name: for number 250000 found in slot 3, slot 15 is searched.
            if (target != file.slot && !folderHolds(target, fileName))
                return fail(ScanFailure::FolderMismatch,
                            folderMismatchMessage(platform::sixDigits(file.fixedNumber),
                                                  catalogue.folderInSlot(target),
                                                  fileName.toString()));
            catalogue.place(file.fixedNumber, file.record);
            allocator.mayHaveFreed(file.fixedNumber);
            continue;
        }
        const int free = allocator.lowestFree(file.slot);
        // Automatic numbers come from the file's own folder block; a full block ends the scan
        // instead of spilling into the next folder's numbers.
        if (free < 0)
            return fail(ScanFailure::Limit, blockFullMessage(catalogue.folderInSlot(file.slot)));
        catalogue.place(free, file.record);
        if (catalogue.occupied(free))
            catalogue.appendAutoNumber(free);
    }
    return {};
}

}  // namespace

QString detail::moviesPath(const QString& appFolder) { return appFolder + QLatin1String("/movies"); }

QString detail::folderPath(const SongCatalogue& catalogue, const QString& appFolder, int slot)
{
    // Joined as bytes and only then turned into text, so the path is built from the folder's
    // stored bytes, not from its shown name.
    return platform::pathText(platform::fileSystemPath(moviesPath(appFolder)) + '/' + catalogue.folderBytesInSlot(slot));
}

QString numberingPercent(qsizetype i, qsizetype n)
{
    // Nothing to number counts as done, which also avoids a division by zero.
    if (n <= 0)
        return QStringLiteral("100.0");
    // Tenths of a percent, cut off and not rounded: step 0 of 3 gives 333 and "33.3", step 0 of
    // 2000 gives 0 and "00.0".
    const qint64 permille = (qint64(i) + 1) * 1000 / qint64(n);
    QString text = QString::number(permille / 10);
    if (text.size() < 2)
        text.prepend(QLatin1Char('0'));
    return text + QLatin1Char('.') + QString::number(permille % 10);
}

QString numberRangeMessage(const QString& fixedNumber, bool firstFileOfFolder)
{
    return fixedNumber + (firstFileOfFolder ? QStringLiteral("/楽曲番号は100000-899999の範囲で決めてください")
                                            : QStringLiteral("楽曲番号は100000-899999の範囲で決めてください"));
}

QString folderMismatchMessage(const QString& fixedNumber, const QString& folder,
                              const QString& fileName)
{
    return fixedNumber + QStringLiteral("楽曲番号とフォルダが一致しません\r\n") + folder +
           QLatin1Char('\\') + fileName;
}

QString tooManyRootEntriesMessage(const QString& firstEntryOver)
{
    return QStringLiteral("moviesフォルダに置けるフォルダとファイルは101個までです\r\n"
                          "101個を超えた項目：") +
           firstEntryOver;
}

QString folderSlotTooHighMessage(const QString& folder)
{
    return QStringLiteral("moviesフォルダの81番目以降の項目には楽曲を置けません"
                          "（楽曲番号が899999を超えます）\r\n") +
           folder;
}

QString blockFullMessage(const QString& folder)
{
    return QStringLiteral("楽曲番号が足りません。1つのフォルダに置ける楽曲は10000曲までです\r\n") +
           folder;
}

QString scanStoppedMessage() { return QStringLiteral("読み込みを中止しました"); }

Status fillMovieFolders(SongCatalogue& catalogue, const QString& appFolder)
{
    QStringList entries;
    QList<QByteArray> bytes;
    // Name and bytes are appended together, so one index means the same entry in both lists. Plain
    // files are listed too and count towards the limit.
    for (platform::EntryName& entry : platform::listEntryNames(detail::moviesPath(appFolder), platform::EntryKind::All)) {
        entries.append(std::move(entry.name));
        bytes.append(std::move(entry.bytes));
    }
    catalogue.setMovieFolders(entries, bytes);
    if (entries.size() > kFolderSlots)
        return Error{ScanFailure::Limit, tooManyRootEntriesMessage(entries.at(kFolderSlots))};
    return {};
}

Status load_file(SongCatalogue& catalogue, const QString& appFolder, int numberingMode,
                 const ScanProgress& progress)
{
    catalogue.clear();
    // The empty braces stand for files, folderBegin and nameIndex in order of declaration; a
    // member added among them needs its place here.
    ScanRun run{catalogue, appFolder, numberingMode, progress, {}, {}, {}};
    if (Status folders = fillMovieFolders(catalogue, appFolder); !folders)
        return folders;
    if (Status collected = run.collect(); !collected)
        return collected;
    std::vector<qint32> sequence;
    run.order(sequence);
    return run.number(sequence);
}

}  // namespace vemo::catalogue
