#include "catalogue/SongFileName.h"

#include "catalogue/RegExpTest.h"

#include <cstring>

namespace vemo::catalogue {

namespace {

// The part's value: the joined matches without their first and last character. A single match
// (the usual case) is a view into the name; several are joined in `buffer`.
QStringView partValue(const QString& name, QChar opening, qsizetype from, bool valid,
                      const QRegularExpression& re, MatchRanges& ranges, QString& buffer)
{
    findMatches(re, name, opening, ranges, from, valid);
    if (ranges.empty())
        return {};
    if (ranges.size() == 1)
        return QStringView(name).sliced(ranges[0].start + 1, ranges[0].length - 2);
    buffer.resize(0);
    for (const MatchRange& r : ranges)
        buffer += QStringView(name).sliced(r.start, r.length);
    return QStringView(buffer).sliced(1, buffer.size() - 2);
}

qsizetype indexOfUnit(QStringView text, char16_t c, qsizetype from)
{
    const char16_t* p = text.utf16();
    for (qsizetype i = from; i < text.size(); ++i)
        if (p[i] == c)
            return i;
    return -1;
}

int sixDigitNumber(QStringView digits)
{
    int n = 0;
    const qsizetype count = std::min<qsizetype>(digits.size(), 6);
    for (qsizetype i = 0; i < count; ++i)
        n = n * 10 + (digits[i].unicode() - u'0');
    return n;
}

const QRegularExpression& fixedNumberPattern()
{
    static const QRegularExpression re = caseInsensitive(QString::fromUtf16(kFixedNumberPattern));
    return re;
}
const QRegularExpression& tagPattern()
{
    static const QRegularExpression re = caseInsensitive(QString::fromUtf16(kTagPattern));
    return re;
}
const QRegularExpression& detailPattern()
{
    static const QRegularExpression re = caseInsensitive(QString::fromUtf16(kDetailPattern));
    return re;
}

// The first occurrence of open + value + close in text at or after `from`, or -1. The marked
// parts are short, so each occurrence of the opening bracket is simply compared in place.
qsizetype findMarked(QStringView text, qsizetype from, char16_t open, QStringView value, char16_t close)
{
    const qsizetype length = value.size() + 2;
    for (qsizetype at = indexOfUnit(text, open, from); at >= 0 && at + length <= text.size();
         at = indexOfUnit(text, open, at + 1)) {
        if (text[at + length - 1] == QChar(close) && text.sliced(at + 1, value.size()) == value)
            return at;
    }
    return -1;
}

// Removes every occurrence of open + value + close from `title`, left to right and without
// overlaps (QString::remove's rule), moving the text once instead of once per occurrence.
void removePart(QString& title, char16_t open, QStringView value, char16_t close)
{
    qsizetype hit = findMarked(title, 0, open, value, close);
    if (hit < 0)
        return;
    const qsizetype length = value.size() + 2;
    char16_t* text = reinterpret_cast<char16_t*>(title.data());
    const qsizetype size = title.size();
    qsizetype write = hit;
    qsizetype read = hit;
    while (hit >= 0) {
        // [read, hit) is kept; the region searched next lies beyond anything written so far.
        std::memmove(text + write, text + read, size_t(hit - read) * sizeof(char16_t));
        write += hit - read;
        read = hit + length;
        hit = findMarked(QStringView(text, size), read, open, value, close);
    }
    std::memmove(text + write, text + read, size_t(size - read) * sizeof(char16_t));
    title.truncate(write + (size - read));
}

// Cuts the last four characters (the dot and a three-letter extension), counting a surrogate
// pair as one character.
void cutExtension(QString& rest)
{
    qsizetype end = rest.size();
    for (int cut = 0; cut < 4 && end > 0; ++cut) {
        --end;
        if (end > 0 && rest.at(end).isLowSurrogate() && rest.at(end - 1).isHighSurrogate())
            --end;
    }
    rest.truncate(end);
}

}  // namespace

int SongFileName::number() const { return sixDigitNumber(fixedNumber); }
int SongFileNameParser::Parts::number() const { return sixDigitNumber(fixedNumber); }

const SongFileNameParser::Parts& SongFileNameParser::parse(const QString& fileName)
{
    // One pass finds where each kind of part could begin; a name without the opening bracket
    // cannot match that part's pattern.
    qsizetype firstFixed = -1, firstTag = -1, firstDetail = -1;
    bool surrogates = false;
    const char16_t* text = reinterpret_cast<const char16_t*>(fileName.constData());
    for (qsizetype i = fileName.size() - 1; i >= 0; --i) {
        switch (text[i]) {
        case u'[': firstFixed = i; break;
        case u'【': firstTag = i; break;
        case u'｛': firstDetail = i; break;
        default: surrogates |= QChar::isSurrogate(text[i]); break;
        }
    }
    const bool valid = !surrogates || fileName.isValidUtf16();
    parts_.fixedNumber = partValue(fileName, u'[', firstFixed, valid, fixedNumberPattern(), ranges_, fixed_);
    parts_.tag = partValue(fileName, u'【', firstTag, valid, tagPattern(), ranges_, tag_);
    parts_.detail = partValue(fileName, u'｛', firstDetail, valid, detailPattern(), ranges_, detail_);

    title_.resize(0);
    title_.append(QStringView(fileName));  // a copy into the kept buffer, never shared
    // Removing only ever shortens the text: a bracket the name lacks, the title lacks too.
    if (firstFixed >= 0)
        removePart(title_, u'[', parts_.fixedNumber, u']');
    if (firstTag >= 0)
        removePart(title_, u'【', parts_.tag, u'】');
    if (firstDetail >= 0)
        removePart(title_, u'｛', parts_.detail, u'｝');
    cutExtension(title_);
    parts_.title = title_;
    return parts_;
}

SongFileName parseSongFileName(const QString& fileName)
{
    SongFileNameParser parser;
    const SongFileNameParser::Parts& parts = parser.parse(fileName);
    SongFileName parsed;
    parsed.fixedNumber = parts.fixedNumber.toString();
    parsed.tag = parts.tag.toString();
    parsed.detail = parts.detail.toString();
    parsed.title = parts.title.toString();
    return parsed;
}

}  // namespace vemo::catalogue
