/*
 * Reads text files with a size limit, and replaces files so that the old content stays until the
 * new content is complete. On the way in, raw bytes are read first, then decoded by the codec,
 * then cut into lines; each stage passes an error from the one before it straight on. On the way
 * out, lines are joined and encoded, and the bytes go through SaveWriter, which needs open, then
 * write, then commit. Text given in pieces takes the same route through Cp932Builder, and falls
 * back to encoding the joined text.
 */
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileOps.h"
#include "platform/TextCodec.h"

namespace vemo::platform {

namespace {

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

}  // namespace

Result<QByteArray> readBytes(const QString& path, qint64 maxBytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Error{QStringLiteral("ファイルを読み込めません: %1 (%2)").arg(shown(path), f.errorString())};
    // An early refusal only: some files, such as those under /proc, report size 0, so the loop
    // below counts the bytes it really gets.
    if (f.size() > maxBytes)
        return Error{QStringLiteral("ファイルが大きすぎます: %1").arg(shown(path))};
    // Read in blocks rather than asking for maxBytes at once: that would allocate the whole limit
    // for every small file. The limit still holds for a file that grows while it is read.
    QByteArray bytes;
    bytes.reserve(qMin(f.size(), maxBytes) + 1);
    char block[64 * 1024];
    for (;;) {
        // One byte beyond the limit is asked for, to tell a full file from an oversized one. With
        // maxBytes 10 and 10 bytes held, the request is for 1: a 10-byte file gives 0 and is
        // accepted, an 11-byte file gives 1 and is refused.
        const qint64 got = f.read(block, qMin<qint64>(sizeof block, maxBytes + 1 - bytes.size()));
        if (got < 0)
            return Error{QStringLiteral("ファイルを読み込めません: %1 (%2)").arg(shown(path), f.errorString())};
        if (got == 0)
            break;
        bytes.append(block, got);
        if (bytes.size() > maxBytes)
            return Error{QStringLiteral("ファイルが大きすぎます: %1").arg(shown(path))};
    }
    return bytes;
}

Result<QString> readText(const QString& path, qint64 maxBytes)
{
    auto bytes = readBytes(path, maxBytes);
    if (!bytes)
        return Error{bytes.error()};
    return decodeText(*bytes);
}

Result<QString> readTextExact(const QString& path, qint64 maxBytes)
{
    auto bytes = readBytes(path, maxBytes);
    if (!bytes)
        return Error{bytes.error()};
    DecodedText decoded = decodeTextChecked(*bytes);
    if (!decoded.ok()) {
        // badByte counts from the start of the file, a byte-order mark included, so it indexes the
        // raw bytes directly.
        const unsigned value = static_cast<unsigned char>(bytes->at(decoded.badByte));
        return Error{QStringLiteral("文字として読めないバイトがあります: %1 (オフセット %2、値 0x%3)")
                         .arg(shown(path))
                         .arg(decoded.badByte)
                         .arg(QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0')))};
    }
    // The move is explicit because a member of a local is not moved by a plain return.
    return std::move(decoded.text);
}

// Each break closes the line before it, so "a\r\n\nb" gives "a", "" and "b": the CR takes its LF
// along, and the second LF closes an empty line.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
    }
    // After a final break start equals n and nothing is added; empty text gives an empty list.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

Result<QStringList> readLines(const QString& path, qint64 maxBytes)
{
    auto text = readText(path, maxBytes);
    if (!text)
        return Error{text.error()};
    return splitLines(*text);
}

Result<QStringList> readLinesExact(const QString& path, qint64 maxBytes)
{
    auto text = readTextExact(path, maxBytes);
    if (!text)
        return Error{text.error()};
    return splitLines(*text);
}

namespace {

QString cannotWrite(const QString& path, const QString& why)
{
    return QStringLiteral("ファイルを書き込めません: %1 (%2)").arg(shown(path), why);
}

// Writes parts to a temporary file of the program's own name beside the target, and replaces the
// target only when every byte got out: the file is flushed to the disk, renamed over the target,
// and the folder is flushed too, so that the new name survives a power cut.
class SaveWriter {
public:
    explicit SaveWriter(const QString& path) : path_(path), target_(QFile::encodeName(path)) {}
    // Leaving without a successful commit removes the temporary file; after one, cancel finds
    // nothing to do.
    ~SaveWriter() { cancel(); }
    SaveWriter(const SaveWriter&) = delete;
    SaveWriter& operator=(const SaveWriter&) = delete;

    bool open()
    {
        const qsizetype slash = target_.lastIndexOf('/');
        // "a.txt" gives ".", "/a.txt" gives "/", "/d/a.txt" gives "/d". The temporary file must
        // share the target's folder, since rename cannot cross file systems.
        folder_ = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target_.left(slash);
        const QByteArray name = slash < 0 ? target_ : target_.mid(slash + 1);
        if (name.isEmpty()) {
            why_ = QString::fromLocal8Bit(std::strerror(EISDIR));
            return false;
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            temp_ = folder_ + '/' + temporaryFileName(name);
            // O_EXCL refuses a name that already exists, so no other file is overwritten; only
            // that case leads to another attempt.
            fd_ = ::open(temp_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0 || errno != EEXIST)
                break;
        }
        if (fd_ < 0) {
            why_ = QString::fromLocal8Bit(std::strerror(errno));
            // Nothing was created under this name, so cancel must not unlink it.
            temp_.clear();
            return false;
        }
        // The new file keeps the old one's permissions (a file kept private stays private).
        struct stat st {};
        // fchmod sets the bits exactly, whereas the mode given to open is cut by the umask; a new
        // target keeps that cut mode.
        if (::stat(target_.constData(), &st) == 0)
            ::fchmod(fd_, st.st_mode & 07777);
        return true;
    }
    // Returns nothing: after the first failure further parts are ignored, and commit reports the
    // error. A short write goes on from where it stopped: 4 of 10 bytes written leaves 6. An empty
    // part does nothing.
    void write(const QByteArray& part)
    {
        const char* p = part.constData();
        qsizetype left = part.size();
        while (!failed_ && left > 0) {
            const ssize_t w = ::write(fd_, p, size_t(left));
            if (w < 0) {
                if (errno != EINTR)
                    fail(errno);
                continue;
            }
            p += w;
            left -= w;
        }
    }
    void cancel()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        if (!temp_.isEmpty())
            ::unlink(temp_.constData());
        temp_.clear();
    }
    Status commit()
    {
        // A disk that cannot keep the bytes says so at the latest in fsync: the old file stays.
        if (!failed_ && writesSynced() && ::fsync(fd_) != 0)
            fail(errno);
        // Checked before the rename because some file systems report a failed write only on close.
        if (!failed_ && ::close(fd_) != 0)
            fail(errno);
        fd_ = -1;
        if (!failed_ && ::rename(temp_.constData(), target_.constData()) != 0)
            fail(errno);
        if (failed_) {
            cancel();
            return Error{cannotWrite(path_, why_)};
        }
        // The temporary name is now the target; forgetting it keeps the destructor from unlinking
        // that name.
        temp_.clear();
        if (writesSynced())
            syncFolder(folder_);
        return {};
    }
    QString openError() const { return cannotWrite(path_, why_); }

private:
    // Callers test failed_ first, so the message keeps the first cause.
    void fail(int code)
    {
        failed_ = true;
        why_ = QString::fromLocal8Bit(std::strerror(code));
    }

    QString path_;
    QByteArray target_;
    QByteArray folder_;
    QByteArray temp_;
    int fd_ = -1;
    bool failed_ = false;
    QString why_;
};

}  // namespace

Status writeBytesAtomic(const QString& path, const QByteArray& bytes)
{
    SaveWriter out(path);
    if (!out.open())
        return Error{out.openError()};
    out.write(bytes);
    return out.commit();
}

// The function passed in may run twice and must hand over the same text both times.
Status writePiecesAtomic(const QString& path, const std::function<void(const PieceSink&)>& produce)
{
    // Written in parts of about a megabyte: a page of a large library is tens of megabytes.
    constexpr qsizetype kPartBytes = qsizetype(1) << 20;
    SaveWriter out(path);
    if (!out.open())
        return Error{out.openError()};
    Cp932Builder bytes;
    produce([&](QStringView piece) {
        bytes.append(piece);
        // Usually empty: parts come out only once a megabyte waits, or not at all after a piece
        // CP932 cannot hold.
        out.write(bytes.takeSettled(kPartBytes));
    });
    if (std::optional<QByteArray> rest = bytes.take()) {
        out.write(*rest);
        return out.commit();
    }
    // Parts already written are CP932 and cannot precede UTF-8 text, so they are dropped.
    // Cancelling here, not at the end of the function, frees their disk space before the second
    // file is written.
    out.cancel();
    QString whole;
    produce([&whole](QStringView piece) { whole += piece; });
    return writeTextAtomic(path, whole);
}

Status writeTextAtomic(const QString& path, const QString& text)
{
    return writeBytesAtomic(path, encodeText(text));
}

QString joinLinesCrLf(const QStringList& lines)
{
    QString text;
    qsizetype total = 0;
    // Two more for CR LF, so the text is allocated once: "ab" and "c" need 4 + 3 = 7 units.
    for (const QString& l : lines)
        total += l.size() + 2;
    text.reserve(total);
    for (const QString& l : lines) {
        text += l;
        text += QLatin1String("\r\n");
    }
    return text;
}

Status writeLinesAtomic(const QString& path, const QStringList& lines)
{
    return writeTextAtomic(path, joinLinesCrLf(lines));
}

}  // namespace vemo::platform
