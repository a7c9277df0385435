#include "platform/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <atomic>
#include <csignal>

#include "platform/TextCodec.h"
#include <algorithm>
#include <cctype>
#include <limits>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vemo::platform {

namespace {

// Upper case of one UTF-16 unit on its own; ASCII without the table lookup.
inline char16_t upperUnit(char16_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') ? char16_t(c - 0x20) : c;
    // One unit gives one unit: surrogate halves stay as they are, and so does a letter such as ß
    // whose upper case would need two.
    return QChar(c).toUpper().unicode();
}

}  // namespace

int compareIgnoringCase(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t* pa = reinterpret_cast<const char16_t*>(a.constData());
    const char16_t* pb = reinterpret_cast<const char16_t*>(b.constData());
    for (qsizetype i = 0; i < n; ++i) {
        if (pa[i] == pb[i])
            continue;
        // Comparing in upper case decides where the signs between the two alphabets go: "a"
        // becomes 0x41 and sorts before "_" (0x5F), although its own code 0x61 is higher.
        const char16_t ua = upperUnit(pa[i]);
        const char16_t ub = upperUnit(pb[i]);
        if (ua != ub)
            return ua < ub ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool ntfsLess(const QString& a, const QString& b)
{
    // One pass: the first difference once case is ignored decides; failing that, the shorter
    // name; failing that, the first difference of the original units.
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t* pa = reinterpret_cast<const char16_t*>(a.constData());
    const char16_t* pb = reinterpret_cast<const char16_t*>(b.constData());
    int exact = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (pa[i] == pb[i])
            continue;
        const char16_t ua = upperUnit(pa[i]);
        const char16_t ub = upperUnit(pb[i]);
        if (ua != ub)
            return ua < ub;
        // Only the first difference in case is remembered, and it counts only if nothing else
        // differs: "Ab" comes before "aB", but "a" still comes before "B". Different names are
        // thus never equal, which gives one fixed sort order.
        if (exact == 0)
            exact = pa[i] < pb[i] ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return exact < 0;
}

void sortNtfs(QStringList& names) { std::sort(names.begin(), names.end(), ntfsLess); }

namespace {

// Walks the entries of a folder with readdir; `visit(dirFd, entry)` sees every entry that is not
// hidden. Returns 0, or the errno of a failed open (ENOTDIR and ENOENT are reported as 0 with no
// entries: such a path simply holds no files).
template <typename Visit>
int walkFolder(const QString& folder, Visit&& visit, bool withHidden = false)
{
    const QByteArray path = fileSystemPath(folder);
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return (errno == ENOTDIR || errno == ENOENT) ? 0 : errno;
    // From here the DIR owns fd and closedir closes it; only a failed fdopendir leaves it to be
    // closed by hand.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const int err = errno;
        ::close(fd);
        return err;
    }
    int err = 0;
    for (;;) {
        // readdir returns null both at the end and on an error. Clearing errno first tells them
        // apart, since the visitor's own calls may have left a value in it.
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) {
            err = errno;
            break;
        }
        // "." and ".." are skipped even when hidden names are wanted; ".x" then goes to the
        // visitor.
        if (e->d_name[0] == '.' && (!withHidden || e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0)))
            continue;
        visit(fd, e);
    }
    ::closedir(dir);
    return err;
}

// The text of a name as the listings show it: UTF-8, or CP932 for names from a Windows disk.
QString decodeName(const char* name) { return displayFileName(QByteArrayView(name, qsizetype(std::strlen(name)))); }

// The text of a name, and its bytes when they are no UTF-8.
QString decodeName(const char* name, QByteArray* foreignBytes)
{
    // foreignBytes is left alone for a valid name, so empty bytes mean that the text itself, as
    // UTF-8, is the name on disk.
    const QByteArrayView bytes(name, qsizetype(std::strlen(name)));
    if (firstInvalidUtf8(bytes) < 0)
        return QString::fromUtf8(bytes);
    *foreignBytes = bytes.toByteArray();
    return displayFileName(bytes);
}

// The bytes a listed name stands for.
QByteArrayView nameBytes(const QString& name, const QByteArray& foreignBytes, QByteArray* utf8)
{
    // The view points into foreignBytes or *utf8, so both must live as long as it is used.
    if (!foreignBytes.isEmpty())
        return foreignBytes;
    *utf8 = name.toUtf8();
    return *utf8;
}

bool isPlainFile(int dirFd, const dirent* e, struct stat* st)
{
    // Flags of 0 follow a link to its target; a link that leads nowhere fails here and counts as
    // no file.
    if (::fstatat(dirFd, e->d_name, st, 0) != 0)
        return false;
    return S_ISREG(st->st_mode);
}

// A plain file, or a link to one; the entry's own type answers without a stat when it can.
bool isPlainEntry(int dirFd, const dirent* e)
{
    // DT_UNKNOWN comes from file systems that do not report types in their listings, and a link
    // says nothing about its target; both need the stat below.
    if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN)
        return e->d_type == DT_REG;
    struct stat st {};
    return isPlainFile(dirFd, e, &st);
}

bool isFolderEntry(int dirFd, const dirent* e)
{
    if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN)
        return e->d_type == DT_DIR;
    struct stat st {};
    return ::fstatat(dirFd, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

QString errnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

Error folderError(const QString& folder, int err)
{
    return Error{QStringLiteral("フォルダを読み込めません: %1 (%2)").arg(QDir::toNativeSeparators(folder), errnoText(err))};
}

Error failed(int err)
{
    // ENOTEMPTY belongs here too: it is the answer when a folder would be renamed onto one that
    // has entries.
    if (err == EEXIST || err == ENOTEMPTY)
        return Error{MoveStatus::TargetExists, errnoText(err)};
    if (err == ENOENT)
        return Error{MoveStatus::SourceMissing, errnoText(err)};
    return Error{MoveStatus::Failed, errnoText(err)};
}

// renameat2(RENAME_NOREPLACE), falling back to link + unlink where the file system lacks it.
int renameExclusive(const QByteArray& from, const QByteArray& to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // These three codes mean that the flag is not supported here, so the other way is tried. Any
    // other code, EEXIST or EXDEV for example, is the real answer and goes to the caller.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
#endif
    struct stat st {};
    // lstat looks at a link itself, so a link to a folder is not taken for a folder.
    if (::lstat(from.constData(), &st) != 0)
        return errno;
    if (S_ISDIR(st.st_mode)) {
        // Folders cannot be hard-linked: check, then rename (the window is tiny and local).
        if (::access(to.constData(), F_OK) == 0)
            return EEXIST;
        return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
    }
    // link fails with EEXIST when the name is taken, so the check and the creation are one step.
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    // If the old name cannot be removed, the new one is taken back, so that a failed move does not
    // leave the file under two names.
    if (::unlink(from.constData()) != 0) {
        const int err = errno;
        ::unlink(to.constData());
        return err;
    }
    return 0;
}

int copyExclusive(const QByteArray& from, const QByteArray& to)
{
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    struct stat st {};
    if (::fstat(in, &st) != 0) {
        const int err = errno;
        ::close(in);
        return err;
    }
    // O_EXCL makes an existing target fail with EEXIST instead of being overwritten. The new file
    // gets the source's permission bits, less what the umask removes.
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        return err;
    }
    int err = 0;
    char buf[1 << 16];
    off_t copied = 0;
    for (;;) {
        const ssize_t r = ::read(in, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        if (r == 0)
            break;
        ssize_t done = 0;
        // write may take fewer bytes than offered, so the rest is offered again until the whole
        // block is out.
        while (done < r) {
            const ssize_t w = ::write(out, buf + done, static_cast<size_t>(r - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                err = errno;
                break;
            }
            done += w;
        }
        // The break in the write loop leaves only that loop; this one ends the copying.
        if (err)
            break;
        copied += r;
    }
    // moveNoReplace deletes the source after a success, so the data must have reached the disk
    // before this function reports one.
    if (!err && ::fsync(out) != 0)
        err = errno;
    struct stat outSt {};
    // The size at the start, the bytes copied and the size of the target must all agree. A source
    // that grew or shrank meanwhile gives EIO, and its copy is dropped.
    if (!err && (::fstat(out, &outSt) != 0 || outSt.st_size != st.st_size || copied != st.st_size))
        err = EIO;
    // close can still report a late write error; it counts unless an earlier error is already
    // held.
    if (::close(out) != 0 && !err)
        err = errno;
    ::close(in);
    // This point is reached only when O_EXCL created the target, so the file removed is the one
    // made here.
    if (err) {
        ::unlink(to.constData());
        return err;
    }
    // Set after the last write, which would change the modification time again. A failure is
    // ignored: the content is complete without it.
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, to.constData(), times, 0);
    return 0;
}

}  // namespace

std::vector<EntryName> listEntryNames(const QString& folder, EntryKind kind)
{
    // Every entry keeps its place whatever the bytes of its name: a name that is no UTF-8 is
    // listed under its CP932 text (or escapes), with its bytes beside it.
    std::vector<EntryName> names;
    // The result of walkFolder is not used: a folder that cannot be read gives no names here,
    // while listFileNames returns an Error for it.
    walkFolder(folder, [&](int fd, const dirent* e) {
        if (kind == EntryKind::FilesOnly && !isPlainEntry(fd, e))
            return;
        if (kind == EntryKind::FoldersOnly && !isFolderEntry(fd, e))
            return;
        EntryName entry;
        entry.name = decodeName(e->d_name, &entry.bytes);
        names.push_back(std::move(entry));
    });
    // Names shown alike keep one order: by their bytes.
    std::sort(names.begin(), names.end(), [](const EntryName& a, const EntryName& b) {
        if (a.name != b.name)
            return ntfsLess(a.name, b.name);
        QByteArray ua, ub;
        return nameBytes(a.name, a.bytes, &ua) < nameBytes(b.name, b.bytes, &ub);
    });
    return names;
}

QStringList listEntries(const QString& folder, EntryKind kind)
{
    QStringList names;
    // Only the shown text is passed on; to open such a file the caller needs fileSystemPath, which
    // finds the bytes again.
    for (EntryName& entry : listEntryNames(folder, kind))
        names.append(std::move(entry.name));
    return names;
}

Result<std::vector<FileStamp>> listFileStamps(const QString& folder, NameOrder order)
{
    std::vector<FileStamp> files;
    const int err = walkFolder(folder, [&](int fd, const dirent* e) {
        // The stat cannot be skipped as in isPlainEntry, because the modification time is wanted
        // as well.
        struct stat st {};
        if (isPlainFile(fd, e, &st)) {
            FileStamp file;
            file.name = decodeName(e->d_name, &file.bytes);
            file.modified = static_cast<qint64>(st.st_mtim.tv_sec);
            files.push_back(std::move(file));
        }
    });
    if (err != 0)
        return folderError(folder, err);
    // Any other order leaves the files as readdir gave them and saves the sort.
    if (order == NameOrder::Listing)
        std::sort(files.begin(), files.end(), [](const FileStamp& a, const FileStamp& b) {
            if (a.name != b.name)
                return ntfsLess(a.name, b.name);
            QByteArray ua, ub;
            return nameBytes(a.name, a.bytes, &ua) < nameBytes(b.name, b.bytes, &ub);
        });
    return files;
}

Result<QStringList> listFileNames(const QString& folder, NameOrder order)
{
    QStringList names;
    const int err = walkFolder(folder, [&](int fd, const dirent* e) {
        if (isPlainEntry(fd, e))
            names.append(decodeName(e->d_name));
    });
    if (err != 0)
        return folderError(folder, err);
    if (order == NameOrder::Listing)
        sortNtfs(names);
    return names;
}

namespace {

// A quick hash of a file name's bytes, eight at a time (the table is private to one process, so
// no defence against chosen collisions is needed).
size_t hashBytes(const char* p, size_t n)
{
    // The length goes into the start value because the last block is padded with zero bytes.
    quint64 h = 0x9E3779B97F4A7C15ull ^ n;
    while (n >= 8) {
        quint64 w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
        p += 8;
        n -= 8;
    }
    quint64 w = 0;
    // The 0 to 7 bytes left over; the rest of w stays zero.
    std::memcpy(&w, p, n);
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
    // The table uses only the low bits, so the high half is folded into them.
    return size_t(h ^ (h >> 32));
}

// UTF-8 of a name; false for text no file name can hold (a lone surrogate).
bool encodeUtf8(QStringView name, std::string& out)
{
    out.resize(size_t(name.size()) * 3);  // a surrogate pair takes 4 bytes for its 2 units
    char* o = out.data();
    const char16_t* p = name.utf16();
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i];
        if (c < 0x80) {
            *o++ = char(c);
        } else if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (c < 0xD800 || c > 0xDFFF) {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        } else {
            // Refuses a low half without a high one before it, and a high half that ends the name
            // or is followed by anything but a low one.
            if (c >= 0xDC00 || i + 1 >= n || p[i + 1] < 0xDC00 || p[i + 1] > 0xDFFF)
                return false;
            // For example D83C DFB5: 0x3C shifted by 10 is 0xF000, plus 0x3B5 and 0x10000 gives
            // U+1F3B5.
            c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            ++i;
            *o++ = char(0xF0 | (c >> 18));
            *o++ = char(0x80 | ((c >> 12) & 0x3F));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        }
    }
    out.resize(size_t(o - out.data()));
    return true;
}

}  // namespace

Result<FileNameSet> FileNameSet::read(const QString& folder)
{
    FileNameSet set;
    const int err = walkFolder(folder, [&](int fd, const dirent* e) {
        if (isPlainEntry(fd, e))
            set.add(e->d_name, std::strlen(e->d_name));
    });
    if (err != 0)
        return folderError(folder, err);
    // Marks the border in the name list: entries below listed_ are names from the folder, later
    // ones are the shown texts that contains() adds.
    set.listed_ = set.size();
    // add() only stores a name; find() sees it after the table has been rebuilt.
    set.rehash();
    return set;
}

bool FileNameSet::hasForeignNames() const
{
    // A negative value means not examined yet. The answer is kept, and the scan stops at the first
    // name that is not UTF-8.
    if (foreign_ < 0) {
        foreign_ = 0;
        for (qsizetype i = 0; i < listed_ && !foreign_; ++i)
            foreign_ = !QByteArrayView(bytes_.data() + starts_[size_t(i)], qsizetype(ends_[size_t(i)] - starts_[size_t(i)]))
                            .isValidUtf8();
    }
    return foreign_ != 0;
}

QList<QByteArray> FileNameSet::namesShownAs(QStringView name) const
{
    QList<QByteArray> found;
    std::string utf8;
    // Only listed names count here, since a shown text added by contains() is not the name of a
    // file on disk.
    if (!name.isEmpty() && encodeUtf8(name, utf8) && find(utf8.data(), utf8.size(), true))
        found.append(QByteArray(utf8.data(), qsizetype(utf8.size())));
    if (hasForeignNames()) {
        // Built once, at the first question that needs it. One text can stand for several files,
        // so each text maps to a list of byte names.
        if (!foreignShown_) {
            foreignShown_.emplace();
            for (qsizetype i = 0; i < listed_; ++i) {
                const QByteArrayView bytes(bytes_.data() + starts_[size_t(i)],
                                           qsizetype(ends_[size_t(i)] - starts_[size_t(i)]));
                if (!bytes.isValidUtf8())
                    (*foreignShown_)[displayFileName(bytes)].append(bytes.toByteArray());
            }
        }
        found += foreignShown_->value(name.toString());
    }
    // Sorted by bytes, so the answer does not depend on the order in which the folder was read.
    std::sort(found.begin(), found.end());
    return found;
}

void FileNameSet::add(const char* name, size_t length) const
{
    // Positions are stored instead of pointers because bytes_ moves when it grows. They have 32
    // bits, so all names together must stay below 4 GiB.
    starts_.push_back(quint32(bytes_.size()));
    ends_.push_back(quint32(bytes_.size() + length));
    bytes_.insert(bytes_.end(), name, name + length);
}

void FileNameSet::rehash() const
{
    // A table at most half full.
    size_t capacity = 16;
    // 10 names need at least 20 slots, so 16 becomes 32. The capacity stays a power of two, which
    // lets a mask replace the division.
    while (capacity < starts_.size() * 2)
        capacity *= 2;
    table_.assign(capacity, -1);
    for (size_t i = 0; i < starts_.size(); ++i) {
        size_t slot = hashBytes(bytes_.data() + starts_[i], ends_[i] - starts_[i]) & (capacity - 1);
        // A taken slot sends the name to the next one, wrapping at the end. find() follows the
        // same path, so the two must step alike.
        while (table_[slot] >= 0)
            slot = (slot + 1) & (capacity - 1);
        table_[slot] = qint32(i);
    }
}

bool FileNameSet::find(const char* name, size_t length, bool listedOnly) const
{
    if (table_.empty())
        return false;
    const size_t mask = table_.size() - 1;
    // Ends at a free slot, and there is one because rehash() leaves at least half the table empty.
    for (size_t slot = hashBytes(name, length) & mask; table_[slot] >= 0; slot = (slot + 1) & mask) {
        const size_t i = size_t(table_[slot]);
        if (ends_[i] - starts_[i] == length && std::memcmp(bytes_.data() + starts_[i], name, length) == 0 &&
            (!listedOnly || qsizetype(i) < listed_))
            return true;
    }
    return false;
}

bool FileNameSet::contains(QStringView name) const
{
    // Kept between calls so that a lookup need not allocate; each thread has its own.
    thread_local std::string utf8;
    if (name.isEmpty() || !encodeUtf8(name, utf8))
        return false;
    if (find(utf8.data(), utf8.size()))
        return true;
    if (repaired_)
        return false;
    // Names whose bytes are no UTF-8 are asked for by the text the listings show for them (CP932
    // or escapes). Such names are rare: they are added at the first miss.
    repaired_ = true;
    std::string decoded;
    // The count is fixed before the loop because add() lengthens starts_, and the added texts must
    // not be examined themselves.
    const size_t count = starts_.size();
    for (size_t i = 0; i < count; ++i) {
        const char* bytes = bytes_.data() + starts_[i];
        const qsizetype length = qsizetype(ends_[i] - starts_[i]);
        if (QByteArrayView(bytes, length).isValidUtf8())
            continue;
        if (encodeUtf8(displayFileName(QByteArrayView(bytes, length)), decoded))
            add(decoded.data(), decoded.size());
    }
    if (starts_.size() == count)
        return false;
    rehash();
    return find(utf8.data(), utf8.size());
}

QString pathText(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    while (!bytes.isEmpty()) {
        const qsizetype bad = firstInvalidUtf8(bytes);
        if (bad < 0) {
            text += QString::fromUtf8(bytes);
            break;
        }
        text += QString::fromUtf8(bytes.first(bad));
        // An invalid byte is 0x80 or higher, so it lands in U+DC80..U+DCFF: byte 0x83 becomes
        // U+DC83. fileSystemPath subtracts 0xDC00 to get it back.
        text += QChar(char16_t(0xDC00 + static_cast<unsigned char>(bytes[bad])));
        bytes = bytes.sliced(bad + 1);
    }
    return text;
}

namespace {

// A lone low surrogate U+DC80..U+DCFF: a byte pathText kept as it was.
bool isKeptByte(const QString& text, qsizetype i)
{
    const char16_t c = text[i].unicode();
    // After a high surrogate the same unit is the second half of an ordinary character and must
    // not be turned into a byte.
    return c >= 0xDC80 && c <= 0xDCFF && (i == 0 || !text[i - 1].isHighSurrogate());
}

}  // namespace

QByteArray fileSystemPath(const QString& path)
{
    qsizetype kept = -1;
    for (qsizetype i = 0; i < path.size() && kept < 0; ++i)
        if (isKeptByte(path, i))
            kept = i;
    // With kept bytes the path says exactly what is on disk: each one is put back, the text
    // between is encoded as UTF-8, and the disk is not asked.
    if (kept >= 0) {
        QByteArray bytes;
        qsizetype start = 0;
        for (qsizetype i = kept; i < path.size(); ++i) {
            if (!isKeptByte(path, i))
                continue;
            bytes += QStringView(path).sliced(start, i - start).toUtf8();
            bytes += char(path[i].unicode() - 0xDC00);
            start = i + 1;
        }
        return bytes + QStringView(path).sliced(start).toUtf8();
    }
    const QByteArray utf8 = QFile::encodeName(path);
    struct stat st {};
    // The common case ends here after one call. lstat also accepts a link whose target is missing,
    // because the name itself exists.
    if (path.isEmpty() || ::lstat(utf8.constData(), &st) == 0)
        return utf8;
    // Some part of the path is named by the text a listing showed for bytes that are no UTF-8:
    // walk it part by part, and where the UTF-8 name is missing look for the entry shown so.
    const QStringList parts = path.split(QLatin1Char('/'));
    QByteArray resolved;
    bool parentExists = true;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        if (i > 0)
            resolved.append('/');
        const QByteArray plain = QFile::encodeName(part);
        // A leading or doubled "/" gives an empty part: "/a" splits into "" and "a", and the
        // separator has been added above. Below a missing folder there is nothing to look up.
        if (part.isEmpty() || !parentExists) {
            resolved.append(plain);
            continue;
        }
        const QByteArray candidate = resolved + plain;
        if (::lstat(candidate.constData(), &st) == 0 || part == u"." || part == u"..") {
            resolved = candidate;
            continue;
        }
        QByteArray found;
        // Nothing resolved yet means a relative path, whose first part is looked for in the
        // current folder.
        const QByteArray parent = resolved.isEmpty() ? QByteArray(".") : resolved;
        if (DIR* dir = ::opendir(parent.constData())) {
            while (const dirent* e = ::readdir(dir)) {
                const QByteArrayView name(e->d_name, qsizetype(std::strlen(e->d_name)));
                // Only names that are not UTF-8 are compared, as a valid one would have been found
                // by the lstat above. The first match is taken.
                if (firstInvalidUtf8(name) >= 0 && displayFileName(name) == part) {
                    found = name.toByteArray();
                    break;
                }
            }
            ::closedir(dir);
        }
        if (found.isEmpty()) {
            parentExists = false;  // a new name, or a missing one: the rest as it stands
            resolved = candidate;
        } else {
            resolved.append(found);
        }
    }
    return resolved;
}

PathInfo pathInfo(const QString& path)
{
    PathInfo info;
    struct stat st {};
    // stat follows links, so the answer describes the target; if that is missing, info goes back
    // unchanged.
    if (::stat(fileSystemPath(path).constData(), &st) != 0)
        return info;
    info.exists = true;
    info.isFile = S_ISREG(st.st_mode);
    info.isFolder = S_ISDIR(st.st_mode);
    info.size = static_cast<qint64>(st.st_size);
    return info;
}

Status renameNoReplace(const QString& from, const QString& to)
{
    const int err = renameExclusive(fileSystemPath(from), fileSystemPath(to));
    if (err != 0)
        return failed(err);
    return {};
}

Status moveNoReplace(const QString& from, const QString& to)
{
    const QByteArray f = fileSystemPath(from);
    const QByteArray t = fileSystemPath(to);
    int err = renameExclusive(f, t);
    if (err == 0)
        return {};
    // Only EXDEV, a target on another file system, calls for a copy. A taken name or a missing
    // source would fail there just the same.
    if (err != EXDEV)
        return failed(err);
    err = copyExclusive(f, t);
    if (err != 0)
        return failed(err);
    // The source could not be removed, so the copy goes instead: a failed move leaves the file in
    // its old place.
    if (::unlink(f.constData()) != 0) {
        err = errno;
        ::unlink(t.constData());
        return failed(err);
    }
    return {};
}

namespace {

std::atomic<bool> g_writesSynced{true};

const char kTempMark[] = ".vemo-tmp.";

// This machine's name as it goes into temporary names: letters, digits and '-' only.
const QByteArray& hostTag()
{
    static const QByteArray tag = [] {
        char name[256] = {};
        QByteArray cleaned;
        // Dots are dropped because leftover() splits the name at them: "my.host" becomes "myhost".
        // At most 32 characters are kept.
        if (::gethostname(name, sizeof name - 1) == 0)
            for (const char* p = name; *p && cleaned.size() < 32; ++p)
                if (std::isalnum(static_cast<unsigned char>(*p)) || *p == '-')
                    cleaned.append(*p);
        return cleaned.isEmpty() ? QByteArray("host") : cleaned;
    }();
    return tag;
}

bool processRuns(qint64 pid)
{
    // kill treats 0 and negative numbers as process groups, and a number too large for pid_t would
    // change in the cast.
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    // Signal 0 sends nothing and only checks. EPERM means that the process exists but belongs to
    // another user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

bool isTempLetters(QByteArrayView s)
{
    if (s.size() != 6)
        return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Whether a name in a folder is a temporary file that a writer of this machine left behind when
// it was killed: ".<name>.vemo-tmp.<host>.<pid>.XXXXXX" with this machine's name and the id of a
// process that no longer runs. A name made on another machine sharing the folder is never judged
// here: its process may well be running there.
bool isLeftover(QByteArrayView name)
{
    if (name.size() < 2 || name[0] != '.')
        return false;
    const qsizetype mark = name.lastIndexOf(QByteArrayView(kTempMark));
    if (mark <= 1)
        return false;
    // host.pid.XXXXXX after the mark
    const QList<QByteArray> parts = name.sliced(mark + qsizetype(sizeof kTempMark) - 1).toByteArray().split('.');
    if (parts.size() != 3 || parts[0] != hostTag() || !isTempLetters(parts[2]))
        return false;
    for (char c : parts[1])
        if (c < '0' || c > '9')
            return false;
    bool ok = false;
    const qint64 pid = parts[1].toLongLong(&ok);
    // No process of ours has the id 0 or one beyond pid_t.
    if (!ok || pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    return !processRuns(pid);
}

}  // namespace

QByteArray temporaryFileName(const QByteArrayView targetName)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray random(6, '0');
    for (char& c : random)
        c = kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
    // The leading dot hides the file from the listings, as walkFolder skips such names. leftover()
    // takes this layout apart again, so both must change together.
    return '.' + targetName.toByteArray() + kTempMark + hostTag() + '.' + QByteArray::number(qint64(::getpid())) +
           '.' + random;
}

int removeLeftoverTemporaryFiles(const QString& folder)
{
    std::vector<QByteArray> doomed;
    walkFolder(folder, [&](int fd, const dirent* e) {
        const QByteArrayView name(e->d_name, qsizetype(std::strlen(e->d_name)));
        if (!isLeftover(name))
            return;
        struct stat st {};
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            return;
        doomed.push_back(name.toByteArray());
    }, /*withHidden=*/true);
    const QByteArray base = fileSystemPath(folder);
    int removed = 0;
    for (const QByteArray& name : doomed)
        if (::unlink((base + '/' + name).constData()) == 0)
            ++removed;
    return removed;
}

void syncFolder(const QByteArray& folder)
{
    // Syncing the folder makes new and renamed entries in it last through a power failure. An
    // empty path means the current folder, and errors are not reported.
    const int fd = ::open(folder.isEmpty() ? "." : folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Relaxed order is enough because the flag stands alone: no other data is handed over with it.
bool writesSynced() { return g_writesSynced.load(std::memory_order_relaxed); }

void setWritesSynced(bool on) { g_writesSynced.store(on, std::memory_order_relaxed); }

}  // namespace vemo::platform
