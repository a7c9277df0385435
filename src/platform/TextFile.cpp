#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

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
    if (f.size() > maxBytes)
        return Error{QStringLiteral("ファイルが大きすぎます: %1").arg(shown(path))};
    // Read in blocks rather than asking for maxBytes at once: that would allocate the whole limit
    // for every small file. The limit still holds for a file that grows while it is read.
    QByteArray bytes;
    bytes.reserve(qMin(f.size(), maxBytes) + 1);
    char block[64 * 1024];
    for (;;) {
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
        const unsigned value = static_cast<unsigned char>(bytes->at(decoded.badByte));
        return Error{QStringLiteral("文字として読めないバイトがあります: %1 (オフセット %2、値 0x%3)")
                         .arg(shown(path))
                         .arg(decoded.badByte)
                         .arg(QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0')))};
    }
    return std::move(decoded.text);
}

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

Status writeBytesAtomic(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return Error{QStringLiteral("ファイルを書き込めません: %1 (%2)").arg(shown(path), f.errorString())};
    // A write that stops short (a full disk) shows only in the flush of the buffered bytes, and
    // commit() would still rename the shortened file over the old one; so flush first.
    errno = 0;
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        const int code = errno;
        const QString why = code != 0 ? QString::fromLocal8Bit(std::strerror(code)) : f.errorString();
        f.cancelWriting();
        return Error{QStringLiteral("ファイルを書き込めません: %1 (%2)").arg(shown(path), why)};
    }
    if (!f.commit())
        return Error{QStringLiteral("ファイルを書き込めません: %1 (%2)").arg(shown(path), f.errorString())};
    return {};
}

Status writeTextAtomic(const QString& path, const QString& text)
{
    return writeBytesAtomic(path, encodeText(text));
}

QString joinLinesCrLf(const QStringList& lines)
{
    QString text;
    qsizetype total = 0;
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
