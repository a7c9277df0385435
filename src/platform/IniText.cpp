/*
 * Settings text is scanned line by line, with one flag telling whether the latest header named the
 * wanted section. Values come out as plain text, which readIniSwitch can turn into a bool.
 */
#include "platform/IniText.h"

#include <QFile>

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
            // Each header sets the flag anew, so a section that appears twice contributes the
            // entries of both parts.
            inSection = line.compare(header, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // The first equals sign splits the line: "Path = a=b" gives "path" and "a=b". Repeated
        // keys stay separate entries.
        if (inSection && eq >= 0)
            entries.append({line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed()});
    }
    return entries;
}

bool readIniSwitch(const QString& value, bool* out)
{
    const QString v = value.toLower();
    if (v == u"yes" || v == u"true" || v == u"on" || v == u"1") {
        *out = true;
        return true;
    }
    if (v == u"no" || v == u"false" || v == u"off" || v == u"0") {
        *out = false;
        return true;
    }
    return false;
}

QString ownIniText(const QString& path, const QString& defaultText)
{
    if (!QFile::exists(path)) {
        writeTextAtomic(path, defaultText);  // best effort: defaults either way
        // The default text is not returned, even when it was just written.
        return {};
    }
    const auto text = readText(path, 64 * 1024);
    return text ? *text : QString();
}

}  // namespace vemo::platform
