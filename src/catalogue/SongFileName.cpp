#include "catalogue/SongFileName.h"

#include "catalogue/RegExpTest.h"

#include <QVarLengthArray>
#include <cstring>

namespace vemo::catalogue {

namespace {

// The part's value: the joined matches without their first and last character.
QString partValue(const QString& name, QChar opening, const QRegularExpression& re)
{
    QString found = TestRegExp(re, name, opening);
    if (found.size() < 2)
        return {};
    found.chop(1);
    found.remove(0, 1);
    return found;
}

// Removes every occurrence of open + value + close from `title`, left to right and without
// overlaps (QString::remove's rule), moving the text once instead of once per occurrence.
void removePart(QString& title, char16_t open, QStringView value, char16_t close)
{
    const qsizetype first = title.indexOf(QChar(open));
    if (first < 0)
        return;
    QVarLengthArray<char16_t, 128> marked;
    marked.append(open);
    marked.append(value.utf16(), value.size());
    marked.append(close);
    const QStringView needle(marked.data(), marked.size());
    qsizetype hit = QStringView(title).indexOf(needle, first);
    if (hit < 0)
        return;
    char16_t* text = reinterpret_cast<char16_t*>(title.data());
    const qsizetype size = title.size();
    qsizetype write = hit;
    qsizetype read = hit;
    while (hit >= 0) {
        // [read, hit) is kept; the region searched next lies beyond anything written so far.
        std::memmove(text + write, text + read, size_t(hit - read) * sizeof(char16_t));
        write += hit - read;
        read = hit + needle.size();
        hit = QStringView(text, size).indexOf(needle, read);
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

int SongFileName::number() const
{
    int n = 0;
    const qsizetype digits = std::min<qsizetype>(fixedNumber.size(), 6);
    for (qsizetype i = 0; i < digits; ++i)
        n = n * 10 + (fixedNumber.at(i).unicode() - u'0');
    return n;
}

SongFileName parseSongFileName(const QString& fileName)
{
    static const QRegularExpression fixedRe = caseInsensitive(QString::fromUtf16(kFixedNumberPattern));
    static const QRegularExpression tagRe = caseInsensitive(QString::fromUtf16(kTagPattern));
    static const QRegularExpression detailRe = caseInsensitive(QString::fromUtf16(kDetailPattern));

    SongFileName parsed;
    parsed.fixedNumber = partValue(fileName, u'[', fixedRe);
    parsed.tag = partValue(fileName, u'【', tagRe);
    parsed.detail = partValue(fileName, u'｛', detailRe);

    QString rest = fileName;
    removePart(rest, u'[', parsed.fixedNumber, u']');
    removePart(rest, u'【', parsed.tag, u'】');
    removePart(rest, u'｛', parsed.detail, u'｝');
    cutExtension(rest);
    parsed.title = std::move(rest);
    return parsed;
}

}  // namespace vemo::catalogue
