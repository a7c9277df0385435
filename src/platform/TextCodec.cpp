#include "platform/TextCodec.h"

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace vemo::platform {

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);

bool hasNonAscii(QByteArrayView bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

qsizetype firstInvalidUtf8Impl(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        unsigned lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            if (b == 0xE0)
                lo = 0xA0;  // no overlong forms
            else if (b == 0xED)
                hi = 0x9F;  // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            if (b == 0xF0)
                lo = 0x90;
            else if (b == 0xF4)
                hi = 0x8F;  // nothing above U+10FFFF
        } else {
            return i;
        }
        if (i + more >= n)
            return i;
        if (p[i + 1] < lo || p[i + 1] > hi)
            return i;
        for (int k = 2; k <= more; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return i;
        i += more + 1;
    }
    return -1;
}

bool isLeadByte(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool isTrailByte(unsigned b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// The double-byte half of code page 932: code unit of lead << 8 | trail, 0 where the pair does
// not decode. The pairs come from ICU's table; the single bytes are set here, because ICU's table
// turns 0x1A, 0x1C and 0x7F round (they read as U+001C, U+007F and U+001A), where Windows keeps every
// byte below 0x80 as it is.
class Cp932Table {
public:
    Cp932Table() : pairs_(new char16_t[0x10000]())
    {
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            if (!isLeadByte(lead))
                continue;
            // One decoder call per lead byte: every pair followed by a line feed, which is no trail
            // byte, so a pair that does not decode cannot swallow its neighbour.
            QByteArray row;
            std::vector<unsigned> trails;
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
                if (!isTrailByte(trail))
                    continue;
                trails.push_back(trail);
                row.append(char(lead)).append(char(trail)).append('\n');
            }
            QStringDecoder dec("CP932", QStringConverter::Flag::Stateless);
            if (!dec.isValid())
                return;
            const QString text = dec.decode(row);
            const QList<QStringView> parts = QStringView(text).split(u'\n');
            if (parts.size() == qsizetype(trails.size()) + 1) {
                for (size_t i = 0; i < trails.size(); ++i)
                    take(lead, trails[i], parts[qsizetype(i)]);
            } else {
                for (unsigned trail : trails) {
                    QStringDecoder one("CP932", QStringConverter::Flag::Stateless);
                    const char pair[2] = {char(lead), char(trail)};
                    const QString c = one.decode(QByteArrayView(pair, 2));
                    if (!one.hasError())
                        take(lead, trail, c);
                }
            }
        }
    }

    // The code unit of a pair, or 0.
    char16_t pair(unsigned lead, unsigned trail) const { return pairs_[(lead << 8) | trail]; }

private:
    void take(unsigned lead, unsigned trail, QStringView c)
    {
        // A pair decodes to one character of the basic plane; ICU marks a failure with U+001A or
        // U+FFFD, neither of which any pair stands for.
        if (c.size() == 1 && c[0] != u'\x1A' && c[0] != QChar::ReplacementCharacter && c[0] >= u'\x80')
            pairs_[(lead << 8) | trail] = c[0].unicode();
    }

    std::unique_ptr<char16_t[]> pairs_;
};

const Cp932Table& cp932Table()
{
    static const Cp932Table table;
    return table;
}

// Decodes CP932; undecodable bytes become U+FFFD, or, for file names, an escape such as "\xFD".
DecodedText decodeCp932Impl(QByteArrayView bytes, bool escapeBadBytes)
{
    const Cp932Table& table = cp932Table();
    DecodedText out;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    // Every byte gives at most one character, except an escaped bad byte: the text is written
    // into room made beforehand and made larger only for an escape.
    out.text.resize(n);
    char16_t* q = reinterpret_cast<char16_t*>(out.text.data());
    qsizetype length = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned b = p[i];
        char16_t c = 0;
        if (b < 0x80) {
            q[length++] = char16_t(b);
            continue;
        }
        if (b >= 0xA1 && b <= 0xDF) {
            c = char16_t(0xFF61 + (b - 0xA1));  // half-width katakana
        } else if (isLeadByte(b) && i + 1 < n && isTrailByte(p[i + 1])) {
            c = table.pair(b, p[i + 1]);
            if (c != 0)
                ++i;
        }
        if (c != 0) {
            q[length++] = c;
            continue;
        }
        if (out.badByte < 0)
            out.badByte = i;
        if (!escapeBadBytes) {
            q[length++] = QChar::ReplacementCharacter;
            continue;
        }
        const QString escape = QLatin1String("\\x") + QString::number(b, 16).toUpper();
        out.text.resize(length + escape.size() + (n - i - 1));
        q = reinterpret_cast<char16_t*>(out.text.data());
        std::copy_n(reinterpret_cast<const char16_t*>(escape.constData()), escape.size(), q + length);
        length += escape.size();
    }
    out.text.resize(length);
    return out;
}

// True when `bytes` decode as CP932 (decodeCp932Impl) to exactly `text`: one walk over both,
// without building the decoded text (an export of a large library writes megabytes).
bool cp932ReadsBackAs(QByteArrayView bytes, QStringView text)
{
    const Cp932Table& table = cp932Table();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    for (const QChar ch : text) {
        if (i >= n)
            return false;
        const unsigned b = p[i];
        char16_t c = 0;
        if (b < 0x80) {
            c = char16_t(b);
            ++i;
        } else if (b >= 0xA1 && b <= 0xDF) {
            c = char16_t(0xFF61 + (b - 0xA1));
            ++i;
        } else if (isLeadByte(b) && i + 1 < n && isTrailByte(p[i + 1])) {
            c = table.pair(b, p[i + 1]);  // 0: the pair does not decode
            if (c == 0)
                return false;
            i += 2;
        } else {
            return false;
        }
        if (c != ch.unicode())
            return false;
    }
    return i == n;
}

// Encodes text into room made at `out` (encoder.requiredSpace(text.size()) bytes); returns the
// end. Sets *failed when a character has no CP932 bytes.
char* encodeCp932Into(QStringEncoder& enc, QStringView text, char* out, bool* failed)
{
    // Code page 932 keeps every character below 0x80 as the same byte, so those are copied; only
    // the runs of other characters go through ICU (mostly-ASCII text such as an HTML page costs
    // little more than a copy). ICU's table writes U+001C as 0x1A, U+007F as 0x1C and U+001A as
    // 0x7F; those never come from a run, but 0x1A is also ICU's substitute for a character it
    // cannot encode, and a substitute is put right like the control characters always were.
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        if (p[i] < 0x80) {
            *out++ = char(p[i++]);
            continue;
        }
        qsizetype end = i + 1;
        while (end < n && p[end] >= 0x80)
            ++end;
        char* const run = out;
        out = enc.appendToBuffer(out, QStringView(p + i, end - i));
        *failed = *failed || enc.hasError();
        for (char* c = run; c != out; ++c) {
            switch (*c) {
            case '\x1A': *c = '\x1C'; break;
            case '\x1C': *c = '\x7F'; break;
            case '\x7F': *c = '\x1A'; break;
            default: break;
            }
        }
        i = end;
    }
    return out;
}

QByteArray encodeCp932Impl(const QString& text, bool* ok)
{
    QStringEncoder enc("CP932", QStringConverter::Flag::Stateless);
    if (!enc.isValid()) {
        *ok = false;
        return text.toLatin1();
    }
    QByteArray bytes(enc.requiredSpace(text.size()), Qt::Uninitialized);
    bool failed = false;
    char* const end = encodeCp932Into(enc, text, bytes.data(), &failed);
    bytes.truncate(end - bytes.constData());
    *ok = !failed;
    return bytes;
}

// True when the reader (decodeTextChecked) takes these bytes as UTF-8, not CP932.
bool readAsUtf8(QByteArrayView bytes)
{
    return bytes.startsWith(QByteArrayView(kUtf8Bom)) || (hasNonAscii(bytes) && firstInvalidUtf8Impl(bytes) < 0);
}

}  // namespace

qsizetype firstInvalidUtf8(QByteArrayView bytes) { return firstInvalidUtf8Impl(bytes); }

DecodedText decodeCp932Checked(QByteArrayView bytes) { return decodeCp932Impl(bytes, false); }

QString decodeCp932(QByteArrayView bytes) { return decodeCp932Impl(bytes, false).text; }

QByteArray encodeCp932(const QString& text)
{
    bool ok = false;
    return encodeCp932Impl(text, &ok);
}

bool cp932CanHold(const QString& text)
{
    bool ok = false;
    const QByteArray bytes = encodeCp932Impl(text, &ok);
    return ok && cp932ReadsBackAs(bytes, text);
}

DecodedText decodeTextChecked(QByteArrayView bytes)
{
    if (bytes.startsWith(QByteArrayView(kUtf8Bom))) {
        // One mark is taken off; a second one is text.
        const QByteArrayView body = bytes.sliced(3);
        DecodedText out;
        const qsizetype bad = firstInvalidUtf8(body);
        if (bad >= 0)
            out.badByte = bad + 3;
        QStringDecoder dec(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
        out.text = dec.decode(body);
        return out;
    }
    if (hasNonAscii(bytes)) {
        // The validity check stops at the first byte that cannot be UTF-8, which in Shift_JIS
        // text comes early; only then is the text decoded, once.
        if (firstInvalidUtf8(bytes) < 0)
            return {QString::fromUtf8(bytes), -1};
        return decodeCp932Checked(bytes);
    }
    return {QString::fromLatin1(bytes), -1};
}

QString decodeText(QByteArrayView bytes) { return decodeTextChecked(bytes).text; }

QByteArray encodeText(const QString& text)
{
    // CP932 only when decodeText takes the bytes back as the same text. CP932 bytes can also be
    // valid UTF-8 (the half-width "ﾋｰﾛｰ" is CB B0 DB B0), and the reader would take them as UTF-8.
    bool ok = false;
    const QByteArray bytes = encodeCp932Impl(text, &ok);
    if (ok) {
        // The reader takes bytes as CP932 unless they begin with the UTF-8 mark or are UTF-8 with
        // non-ASCII bytes; only those rare cases need the reader itself.
        if (readAsUtf8(bytes)) {
            const DecodedText back = decodeTextChecked(bytes);
            if (back.ok() && back.text == text)
                return bytes;
        } else if (cp932ReadsBackAs(bytes, text)) {
            return bytes;
        }
    }
    return kUtf8Bom + text.toUtf8();
}

Cp932Builder::Cp932Builder() : encoder_("CP932", QStringConverter::Flag::Stateless)
{
    holds_ = encoder_.isValid();
}

void Cp932Builder::append(QStringView piece)
{
    if (!holds_)
        return;
    const qsizetype start = bytes_.size();
    const qsizetype needed = start + encoder_.requiredSpace(piece.size());
    if (bytes_.capacity() < needed)
        bytes_.reserve(std::max(needed, 2 * bytes_.capacity()));
    bytes_.resize(needed);
    bool failed = false;
    char* const end = encodeCp932Into(encoder_, piece, bytes_.data() + start, &failed);
    bytes_.truncate(end - bytes_.constData());
    // CP932 reads character by character, so pieces that each read back as themselves read back as
    // their whole.
    holds_ = !failed && cp932ReadsBackAs(QByteArrayView(bytes_).sliced(start), piece);
}

// Parts taken out end with an ASCII byte, which no UTF-8 sequence spans, so the whole is valid
// UTF-8 exactly when every part is.
void Cp932Builder::noteTaken(QByteArrayView part)
{
    if (!tookSome_)
        startsWithMark_ = part.startsWith(QByteArrayView(kUtf8Bom));
    tookSome_ = true;
    nonAscii_ = nonAscii_ || hasNonAscii(part);
    invalidUtf8_ = invalidUtf8_ || firstInvalidUtf8Impl(part) >= 0;
}

QByteArray Cp932Builder::takeSettled(qsizetype minBytes)
{
    if (!holds_ || bytes_.size() < std::max<qsizetype>(minBytes, kUtf8Bom.size()))
        return {};
    qsizetype end = bytes_.size();
    while (end > 0 && static_cast<unsigned char>(bytes_[end - 1]) >= 0x80)
        --end;
    if (end < kUtf8Bom.size())
        return {};
    QByteArray part = bytes_.left(end);
    bytes_.remove(0, end);
    noteTaken(part);
    return part;
}

std::optional<QByteArray> Cp932Builder::take()
{
    if (!holds_)
        return std::nullopt;
    // The rest need not end in ASCII, but nothing follows it.
    noteTaken(bytes_);
    holds_ = false;
    if (startsWithMark_ || (nonAscii_ && !invalidUtf8_))
        return std::nullopt;
    return std::move(bytes_);
}

QString displayFileName(QByteArrayView bytes)
{
    if (firstInvalidUtf8(bytes) < 0)
        return QString::fromUtf8(bytes);
    return decodeCp932Impl(bytes, true).text;
}

ReadableName readableFileName(QByteArrayView bytes)
{
    ReadableName out;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    out.text.reserve(n);
    out.unitEnds.reserve(size_t(n));
    auto put = [&out](char32_t c, qsizetype start, qsizetype end) {
        if (c >= 0x10000) {
            out.text.append(QChar::highSurrogate(c));
            out.unitEnds.push_back(start);
            out.text.append(QChar::lowSurrogate(c));
        } else {
            out.text.append(QChar(char16_t(c)));
        }
        out.unitEnds.push_back(end);
    };
    if (firstInvalidUtf8(bytes) < 0) {
        for (qsizetype i = 0; i < n;) {
            const unsigned b = p[i];
            const int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
            for (int k = 1; k < length; ++k)
                c = (c << 6) | (p[i + k] & 0x3F);
            put(c, i, i + length);
            i += length;
        }
        return out;
    }
    const Cp932Table& table = cp932Table();
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned b = p[i];
        const qsizetype start = i;
        char16_t c = 0;
        if (b < 0x80)
            c = char16_t(b);
        else if (b >= 0xA1 && b <= 0xDF)
            c = char16_t(0xFF61 + (b - 0xA1));
        else if (isLeadByte(b) && i + 1 < n && isTrailByte(p[i + 1]) && (c = table.pair(b, p[i + 1])) != 0)
            ++i;
        put(c != 0 ? c : char32_t(QChar::ReplacementCharacter), start, i + 1);
    }
    return out;
}

QByteArray editedFileName(QByteArrayView oldBytes, const QString& edited)
{
    const ReadableName old = readableFileName(oldBytes);
    const QString& was = old.text;
    if (edited == was)
        return oldBytes.toByteArray();
    // The unchanged start and end, never cutting a surrogate pair.
    qsizetype head = 0;
    const qsizetype shorter = std::min(was.size(), edited.size());
    while (head < shorter && was[head] == edited[head])
        ++head;
    while (head > 0 && was[head - 1].isHighSurrogate())
        --head;
    qsizetype tail = 0;
    while (tail < shorter - head && was[was.size() - 1 - tail] == edited[edited.size() - 1 - tail])
        ++tail;
    while (tail > 0 && was[was.size() - tail].isLowSurrogate())
        --tail;
    const qsizetype headBytes = head > 0 ? old.unitEnds[size_t(head - 1)] : 0;
    const qsizetype tailStart = was.size() - tail;
    const qsizetype tailBytes = tailStart > 0 ? old.unitEnds[size_t(tailStart - 1)] : 0;
    // Kept parts that read cleanly (UTF-8, or CP932 without a byte that decodes as neither) need
    // not keep their bytes: the whole name is then written as new, in UTF-8.
    auto clean = [](QByteArrayView part) { return firstInvalidUtf8(part) < 0 || decodeCp932Impl(part, false).ok(); };
    if (clean(oldBytes.first(headBytes)) && clean(oldBytes.sliced(tailBytes)))
        return edited.toUtf8();
    const QString typed = edited.mid(head, edited.size() - head - tail);
    QByteArray middle;
    bool ok = false;
    if (!typed.contains(QChar::ReplacementCharacter))
        middle = encodeCp932Impl(typed, &ok);
    if (!ok || !cp932ReadsBackAs(middle, typed))
        middle = typed.toUtf8();
    return oldBytes.first(headBytes).toByteArray() + middle + oldBytes.sliced(tailBytes).toByteArray();
}

}  // namespace vemo::platform
