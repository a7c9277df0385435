#include "platform/TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace vemo::platform {

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);

bool hasNonAscii(const QByteArray& bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

}  // namespace

QString decodeCp932(const QByteArray& bytes)
{
    QStringDecoder dec("CP932", QStringConverter::Flag::Stateless);
    if (!dec.isValid())
        return QString::fromLatin1(bytes);  // no ICU: never happens on the supported platform
    return dec.decode(bytes);
}

QByteArray encodeCp932(const QString& text)
{
    QStringEncoder enc("CP932", QStringConverter::Flag::Stateless);
    if (!enc.isValid())
        return text.toLatin1();
    return enc.encode(text);
}

bool cp932CanHold(const QString& text)
{
    QStringEncoder enc("CP932", QStringConverter::Flag::Stateless);
    if (!enc.isValid())
        return false;
    const QByteArray bytes = enc.encode(text);
    if (enc.hasError())
        return false;
    QStringDecoder dec("CP932", QStringConverter::Flag::Stateless);
    const QString back = dec.decode(bytes);
    return !dec.hasError() && back == text;
}

QString decodeText(const QByteArray& bytes)
{
    if (bytes.startsWith(kUtf8Bom)) {
        // One mark is taken off; a second one is text (the decoder would skip it too).
        QStringDecoder dec(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        return dec.decode(bytes.mid(3));
    }
    if (hasNonAscii(bytes)) {
        // The validity check stops at the first byte that cannot be UTF-8, which in Shift_JIS
        // text comes early; only then is the text decoded, once.
        if (QByteArrayView(bytes).isValidUtf8())
            return QString::fromUtf8(bytes);
        return decodeCp932(bytes);
    }
    return QString::fromLatin1(bytes);
}

QByteArray encodeText(const QString& text)
{
    // CP932 only when decodeText takes the bytes back as the same text. CP932 bytes can also be
    // valid UTF-8 (the half-width "ﾋｰﾛｰ" is CB B0 DB B0), and the reader would take them as UTF-8.
    QStringEncoder enc("CP932", QStringConverter::Flag::Stateless);
    if (enc.isValid()) {
        const QByteArray bytes = enc.encode(text);
        if (!enc.hasError() && decodeText(bytes) == text)
            return bytes;
    }
    return kUtf8Bom + text.toUtf8();
}

}  // namespace vemo::platform
