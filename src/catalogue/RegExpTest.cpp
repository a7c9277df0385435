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

void appendMatches(const QRegularExpression& pattern, const QString& text, QChar opening,
                   QString& joined)
{
    if (!pattern.isValid())
        return;
    qsizetype from = text.indexOf(opening);
    if (from < 0)
        return;
    // The text is checked once here instead of by the engine at every search.
    const auto check = text.isValidUtf16() ? QRegularExpression::DontCheckSubjectStringMatchOption
                                           : QRegularExpression::NoMatchOption;
    while (from >= 0) {
        const QRegularExpressionMatch m = pattern.match(text, from, QRegularExpression::NormalMatch, check);
        if (!m.hasMatch())
            break;
        const qsizetype end = m.capturedEnd(0);
        joined += QStringView(text).sliced(m.capturedStart(0), end - m.capturedStart(0));
        // An empty match cannot happen here (the match holds `opening`), so the search moves on.
        from = text.indexOf(opening, std::max(end, from + 1));
    }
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
