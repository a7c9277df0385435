#include "platform/IniText.h"

#include "platform/TextFile.h"

namespace vemo::platform {

QList<std::pair<QString, QString>> iniSectionEntries(const QString& text, QStringView section)
{
    QList<std::pair<QString, QString>> entries;
    const QString header = u'[' + section.toString() + u']';
    bool inSection = false;
    for (const QString& raw : splitLines(text)) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inSection = line.compare(header, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (inSection && eq >= 0)
            entries.append({line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed()});
    }
    return entries;
}

}  // namespace vemo::platform
