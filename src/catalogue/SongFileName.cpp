#include "catalogue/SongFileName.h"

#include "catalogue/RegExpTest.h"

namespace vemo::catalogue {

namespace {

// The part's value: the joined matches without their first and last character. The tests are
// only run when the opening bracket occurs at all; without it none of the patterns can match.
QString partValue(const QString& name, QChar opening, const QRegularExpression& re)
{
    if (!name.contains(opening))
        return {};
    const QString found = TestRegExp(re, name);
    return found.size() >= 2 ? found.mid(1, found.size() - 2) : QString();
}

void removePart(QString& title, QChar open, const QString& value, QChar close)
{
    if (!title.contains(open))
        return;
    QString marked;
    marked.reserve(value.size() + 2);
    marked += open;
    marked += value;
    marked += close;
    title.remove(marked, Qt::CaseSensitive);
}

// Cuts the last four characters (the dot and a three-letter extension), counting a surrogate
// pair as one character.
QString withoutExtension(const QString& rest)
{
    qsizetype end = rest.size();
    for (int cut = 0; cut < 4; ++cut) {
        if (end == 0)
            return {};
        --end;
        if (end > 0 && rest.at(end).isLowSurrogate() && rest.at(end - 1).isHighSurrogate())
            --end;
    }
    return rest.left(end);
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
    parsed.title = withoutExtension(rest);
    return parsed;
}

}  // namespace vemo::catalogue
