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
