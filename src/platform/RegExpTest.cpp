/*
 * Runs patterns over text and collects what they match, either joined into one string or as
 * ranges. The plain test walks the engine's own iterator, while the variants with an opening
 * character go through findMatches, which jumps from one occurrence of that character to the next.
 * Searches run on a repaired copy when the text has lone surrogates, but results are cut from the
 * original at the same positions. The overload that takes pattern text keeps its compiled patterns
 * per thread.
 */
#include "platform/RegExpTest.h"

#include <QHash>

namespace vemo::platform {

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

QString withoutLoneSurrogates(const QString& text)
{
    QString repaired = text;
    char16_t* p = reinterpret_cast<char16_t*>(repaired.data());
    const qsizetype n = repaired.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A proper pair is stepped over as a whole, so its low half is not taken for a lone one.
        // D800 'a' D83D DE00 becomes FFFD 'a' D83D DE00, with the same length.
        if (QChar::isHighSurrogate(p[i]) && i + 1 < n && QChar::isLowSurrogate(p[i + 1]))
            ++i;
        else if (QChar::isSurrogate(p[i]))
            p[i] = QChar::ReplacementCharacter;
    }
    return repaired;
}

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
    const bool valid = text.isValidUtf16();
    const QString subject = valid ? text : withoutLoneSurrogates(text);
    QString joined;
    QRegularExpressionMatchIterator it = pattern.globalMatch(
        subject, 0, QRegularExpression::NormalMatch, QRegularExpression::DontCheckSubjectStringMatchOption);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Positions found in the subject are used on the text itself, so the result keeps any lone
        // surrogate that the text had.
        joined += QStringView(text).sliced(m.capturedStart(0), m.capturedLength(0));
    }
    return joined;
}


void findMatches(const QRegularExpression& pattern, const QString& text, QChar opening,
                 MatchRanges& ranges, qsizetype from, bool textIsValid)
{
    ranges.clear();
    if (from < 0 || !pattern.isValid())
        return;
    // The copy serves the search only. Callers apply the ranges to their own text, which works
    // because the repair changes no position.
    const QString subject = textIsValid ? text : withoutLoneSurrogates(text);
    while (from >= 0) {
        // The text was checked above, so the engine need not check it at every search.
        const QRegularExpressionMatch m = pattern.match(subject, from, QRegularExpression::NormalMatch,
                                                        QRegularExpression::DontCheckSubjectStringMatchOption);
        if (!m.hasMatch())
            break;
        const qsizetype start = m.capturedStart(0);
        const qsizetype end = m.capturedEnd(0);
        // With a pattern for bracketed words, "[a] x [b]" gives {0, 3}; the next "[" from 3 on is
        // at 6, which gives {6, 3}; none follows from 9 on, so `from` becomes -1 and the loop
        // ends.
        ranges.push_back({start, end - start});
        // An empty match cannot happen here (the match holds `opening`), so the search moves on.
        from = indexOfUnit(text, opening.unicode(), std::max(end, from + 1));
    }
}

void appendMatches(const QRegularExpression& pattern, const QString& text, QChar opening,
                   QString& joined)
{
    MatchRanges ranges;
    findMatches(pattern, text, opening, ranges, indexOfUnit(text, opening.unicode(), 0),
                text.isValidUtf16());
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
        // Clearing comes before the insertion, so `found` points at a live entry when it is used
        // below. An invalid pattern is kept as well, and its test gives an empty text.
        if (compiled.size() >= 64)
            compiled.clear();
        found = compiled.insert(pattern, caseInsensitive(pattern));
    }
    return TestRegExp(*found, text);
}

}  // namespace vemo::platform
