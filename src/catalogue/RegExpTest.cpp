#include "catalogue/RegExpTest.h"

#include <QHash>

namespace vemo::catalogue {

QRegularExpression caseInsensitive(const QString& pattern)
{
    QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
    re.optimize();
    return re;
}

QString TestRegExp(const QRegularExpression& pattern, const QString& text)
{
    if (!pattern.isValid())
        return {};
    QString joined;
    QRegularExpressionMatchIterator it = pattern.globalMatch(text);
    while (it.hasNext())
        joined += it.next().capturedView(0);
    return joined;
}

namespace {

qsizetype indexOfUnit(const QString& text, char16_t c, qsizetype from)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    for (qsizetype i = from; i < text.size(); ++i)
        if (p[i] == c)
            return i;
    return -1;
}

}  // namespace

void findMatches(const QRegularExpression& pattern, const QString& text, QChar opening,
                 MatchRanges& ranges)
{
    ranges.clear();
    qsizetype from = indexOfUnit(text, opening.unicode(), 0);
    if (from < 0 || !pattern.isValid())
        return;
    // The text is checked once here instead of by the engine at every search.
    const auto check = text.isValidUtf16() ? QRegularExpression::DontCheckSubjectStringMatchOption
                                           : QRegularExpression::NoMatchOption;
    while (from >= 0) {
        const QRegularExpressionMatch m = pattern.match(text, from, QRegularExpression::NormalMatch, check);
        if (!m.hasMatch())
            break;
        const qsizetype start = m.capturedStart(0);
        const qsizetype end = m.capturedEnd(0);
        ranges.append({start, end - start});
        // An empty match cannot happen here (the match holds `opening`), so the search moves on.
        from = indexOfUnit(text, opening.unicode(), std::max(end, from + 1));
    }
}

void appendMatches(const QRegularExpression& pattern, const QString& text, QChar opening,
                   QString& joined)
{
    MatchRanges ranges;
    findMatches(pattern, text, opening, ranges);
    for (const MatchRange& r : ranges)
        joined += QStringView(text).sliced(r.start, r.length);
}

QString TestRegExp(const QRegularExpression& pattern, const QString& text, QChar opening)
{
    QString joined;
    appendMatches(pattern, text, opening, joined);
    return joined;
}

QString TestRegExp(const QString& pattern, const QString& text)
{
    // A handful of patterns are used over and over (the file-name grammar, the setlist lines);
    // the cache is dropped whole if some caller feeds it endless distinct patterns.
    thread_local QHash<QString, QRegularExpression> compiled;
    auto found = compiled.constFind(pattern);
    if (found == compiled.constEnd()) {
        if (compiled.size() >= 64)
            compiled.clear();
        found = compiled.insert(pattern, caseInsensitive(pattern));
    }
    return TestRegExp(*found, text);
}

}  // namespace vemo::catalogue
