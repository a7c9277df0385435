/*
 * Keeps song texts in append-only records and maps each song number to a record id, so reading a
 * song is one index lookup followed by a slice of a text block. Writing goes the other way:
 * addRecord() copies the texts and returns an id, then place() points a number at it and adjusts
 * the count; store() does both for one song. A replaced record keeps its memory until clear().
 * Folder names are held once per block of 10000 numbers and joined to a song on reading.
 */
#include "catalogue/SongCatalogue.h"

#include <algorithm>
#include <cstring>

#include "platform/FileOps.h"

namespace vemo::catalogue {

namespace {

bool inTable(int number) { return number >= 0 && number < kCatalogueSlots; }

constexpr size_t kTextBlock = 32 * 1024;  // characters per block of song texts

}  // namespace

SongCatalogue::SongCatalogue() : index_(kCatalogueSlots, -1), autoFlags_(kCatalogueSlots, false)
{
    // The list has kFolderSlots entries from the start, with empty strings for slots without a
    // folder; clear() and setMovieFolders() keep that length.
    movieFolders_.resize(kFolderSlots);
}

void SongCatalogue::clear()
{
    // All bits set is -1 in every slot; a plain memset stays cheap in instrumented builds too.
    std::memset(index_.data(), 0xff, index_.size() * sizeof(qint32));
    std::fill(autoFlags_.begin(), autoFlags_.end(), false);
    records_.clear();
    records_.shrink_to_fit();
    text_.clear();
    text_.shrink_to_fit();
    foreignNames_.clear();
    autoNumbers_.clear();
    movieFolders_.clear();
    movieFolders_.resize(kFolderSlots);
    movieFolderBytes_.clear();
    count_ = 0;
}

int SongCatalogue::addRecord(QStringView title, QStringView tag, QStringView detail,
                             QStringView fileName, QByteArrayView fileBytes)
{
    const size_t needed = size_t(fileName.size() + title.size() + tag.size() + detail.size());
    // A record never straddles two blocks: with 10 characters left and 12 needed, the 10 stay
    // unused and a new block is opened. Texts longer than kTextBlock get a block of their own
    // size.
    if (text_.empty() || text_.back().capacity() - text_.back().size() < needed) {
        text_.emplace_back();
        text_.back().reserve(std::max(kTextBlock, needed));
    }
    std::vector<char16_t>& block = text_.back();
    Slot slot;
    slot.block = static_cast<quint32>(text_.size() - 1);
    slot.offset = static_cast<quint32>(block.size());
    slot.fileLength = static_cast<quint32>(fileName.size());
    slot.titleLength = static_cast<quint32>(title.size());
    slot.tagLength = static_cast<quint32>(tag.size());
    slot.detailLength = static_cast<quint32>(detail.size());
    // The room was reserved above, so this insert does not reallocate and views into earlier
    // records stay valid. part() relies on this order of the four texts.
    for (QStringView s : {fileName, title, tag, detail})
        block.insert(block.end(), s.utf16(), s.utf16() + s.size());
    // Bytes that are valid UTF-8 are dropped; recordFileBytes() then encodes the file name text
    // instead.
    if (!fileBytes.isEmpty() && !fileBytes.isValidUtf8()) {
        slot.foreign = static_cast<qint32>(foreignNames_.size());
        foreignNames_.push_back(fileBytes.toByteArray());
    }
    records_.push_back(slot);
    return static_cast<int>(records_.size()) - 1;
}

void SongCatalogue::reserveRecords(qsizetype records)
{
    // A negative count becomes 0, since cast to size_t it would ask for a huge reservation.
    records_.reserve(records_.size() + size_t(std::max<qsizetype>(records, 0)));
}

// `which` is 0 file name, 1 title, 2 tag, 3 detail. The start is found by adding the lengths
// before it: with lengths 8, 5, 3, 0 the tag begins at offset + 13. An id of -1, as recordAt()
// gives for a free slot, yields an empty view, so the getters need no check.
QStringView SongCatalogue::part(int recordId, int which) const
{
    if (recordId < 0 || recordId >= static_cast<int>(records_.size()))
        return {};
    const Slot& s = records_[static_cast<size_t>(recordId)];
    const quint32 lengths[4] = {s.fileLength, s.titleLength, s.tagLength, s.detailLength};
    quint32 offset = s.offset;
    for (int i = 0; i < which; ++i)
        offset += lengths[i];
    return QStringView(text_[s.block].data() + offset, static_cast<qsizetype>(lengths[which]));
}

QStringView SongCatalogue::recordFileName(int recordId) const { return part(recordId, 0); }
QStringView SongCatalogue::recordTitle(int recordId) const { return part(recordId, 1); }

QByteArray SongCatalogue::recordFileBytes(int recordId) const
{
    if (recordId < 0 || recordId >= static_cast<int>(records_.size()))
        return {};
    const qint32 foreign = records_[static_cast<size_t>(recordId)].foreign;
    return foreign >= 0 ? foreignNames_[static_cast<size_t>(foreign)] : part(recordId, 0).toUtf8();
}

void SongCatalogue::place(int number, int recordId)
{
    if (!inTable(number))
        return;
    const bool wasOccupied = index_[static_cast<size_t>(number)] >= 0;
    const bool occupies = !recordTitle(recordId).isEmpty();
    index_[static_cast<size_t>(number)] = occupies ? recordId : -1;
    // Changes the count only when the state changes: +1 for filling a free slot, -1 for freeing an
    // occupied one, 0 for a replacement.
    count_ += int(occupies) - int(wasOccupied);
}

void SongCatalogue::store(int number, const QString& title, const QString& tag,
                          const QString& detail, const QString& fileName, const QByteArray& fileBytes)
{
    if (!inTable(number))
        return;
    // Returns before addRecord(), so freeing a slot leaves no unused record behind. The id -1
    // reads as an empty title, which makes place() free the slot.
    if (title.isEmpty()) {
        place(number, -1);
        return;
    }
    place(number, addRecord(title, tag, detail, fileName, fileBytes));
}

void SongCatalogue::setTitle(int number, const QString& title)
{
    if (!inTable(number))
        return;
    // The getters return copies, so the old texts survive the growth of the store. The title
    // change adds a whole new record; on a free slot that record has a title and nothing else.
    store(number, title, tag(number), detail(number), fileName(number), fileBytes(number));
}

int SongCatalogue::recordAt(int number) const
{
    return inTable(number) ? index_[static_cast<size_t>(number)] : -1;
}

bool SongCatalogue::occupied(int number) const { return recordAt(number) >= 0; }
QString SongCatalogue::title(int number) const { return part(recordAt(number), 1).toString(); }
QString SongCatalogue::tag(int number) const { return part(recordAt(number), 2).toString(); }
QString SongCatalogue::detail(int number) const { return part(recordAt(number), 3).toString(); }
QString SongCatalogue::fileName(int number) const { return part(recordAt(number), 0).toString(); }
QByteArray SongCatalogue::fileBytes(int number) const { return recordFileBytes(recordAt(number)); }

SongCatalogue::SongView SongCatalogue::view(int number) const
{
    const int id = recordAt(number);
    return {part(id, 1), part(id, 2), part(id, 3), part(id, 0)};
}

QString SongCatalogue::folderInSlot(int slot) const
{
    return slot >= 0 && slot < movieFolders_.size() ? movieFolders_.at(slot) : QString();
}

QString SongCatalogue::folder(int number) const
{
    if (!occupied(number))
        return {};
    // Song 123456 gives 12 - 10 = slot 2. Numbers below 100000 give a negative slot and so an
    // empty name.
    return folderInSlot(number / 10000 - 10);
}

QByteArray SongCatalogue::folderBytesInSlot(int slot) const
{
    if (slot >= 0 && slot < movieFolderBytes_.size() && !movieFolderBytes_.at(slot).isEmpty())
        return movieFolderBytes_.at(slot);
    return folderInSlot(slot).toUtf8();
}

QString SongCatalogue::path(const QString& appFolder, int number) const
{
    if (!occupied(number))
        return {};
    const int recordId = recordAt(number);
    const int slot = number / 10000 - 10;
    const bool foreignFolder = slot >= 0 && slot < movieFolderBytes_.size() && !movieFolderBytes_.at(slot).isEmpty();
    // Plain text is enough when both names are UTF-8. If either is not, the whole path is joined
    // as bytes, so that the other name and the app folder are in the same form before pathText()
    // converts it.
    if (records_[static_cast<size_t>(recordId)].foreign < 0 && !foreignFolder)
        return appFolder + QLatin1String("/movies/") + folder(number) + QLatin1Char('/') + fileName(number);
    return platform::pathText(platform::fileSystemPath(appFolder) + "/movies/" + folderBytesInSlot(slot) + '/' +
                              recordFileBytes(recordId));
}

std::optional<SongRecord> SongCatalogue::record(int number) const
{
    const int id = recordAt(number);
    if (id < 0)
        return std::nullopt;
    SongRecord r;
    r.number = number;
    r.fileName = part(id, 0).toString();
    r.title = part(id, 1).toString();
    r.tag = part(id, 2).toString();
    r.detail = part(id, 3).toString();
    r.folder = folder(number);
    r.fileBytes = recordFileBytes(id);
    return r;
}

const QStringList& SongCatalogue::movieFolders() const { return movieFolders_; }

void SongCatalogue::setMovieFolders(const QStringList& folders, const QList<QByteArray>& folderBytes)
{
    // Cut first, then padded: 3 names become 101 entries, 98 of them empty. The byte list may stay
    // shorter, so its readers check the size.
    movieFolders_ = folders.mid(0, kFolderSlots);
    movieFolders_.resize(kFolderSlots);
    movieFolderBytes_ = folderBytes.mid(0, kFolderSlots);
}

const std::vector<int>& SongCatalogue::autoNumbers() const { return autoNumbers_; }

void SongCatalogue::setAutoNumbers(std::vector<int> numbers)
{
    // Flags of the previous list must go first, or numbers missing from the new one would still
    // count as automatic.
    std::fill(autoFlags_.begin(), autoFlags_.end(), false);
    autoNumbers_ = std::move(numbers);
    for (int n : autoNumbers_)
        if (inTable(n))
            autoFlags_[static_cast<size_t>(n)] = true;
}

void SongCatalogue::appendAutoNumber(int number)
{
    // The list takes the number even when it is outside the table or already present;
    // isAutoNumber() is false for one outside.
    autoNumbers_.push_back(number);
    if (inTable(number))
        autoFlags_[static_cast<size_t>(number)] = true;
}

bool SongCatalogue::isAutoNumber(int number) const
{
    return inTable(number) && autoFlags_[static_cast<size_t>(number)];
}

std::vector<int> SongCatalogue::occupiedNumbers() const
{
    std::vector<int> numbers;
    // place() keeps count_ equal to the occupied slots, so one allocation suffices.
    numbers.reserve(static_cast<size_t>(count_));
    for (int n = 0; n < kCatalogueSlots; ++n)
        if (index_[static_cast<size_t>(n)] >= 0)
            numbers.push_back(n);
    return numbers;
}

int SongCatalogue::count() const { return count_; }

}  // namespace vemo::catalogue
