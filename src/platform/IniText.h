#pragma once
// The small INI-style files of the program (service.ini, player.ini): "[section]" headers and
// "key=value" lines.
#include <QList>
#include <QString>
#include <QStringView>
#include <utility>

namespace vemo::platform {

// The "key=value" lines of one "[section]", in order: keys trimmed and in lower case, values
// trimmed. Blank lines and lines starting with ";" or "#" are skipped; section names compare
// without letter case; lines before the first section belong to none.
QList<std::pair<QString, QString>> iniSectionEntries(const QString& text, QStringView section);

// Reads an on/off value: sets *out and returns true for yes/true/on/1 and no/false/off/0 (any
// letter case); anything else leaves *out as it was.
bool readIniSwitch(const QString& value, bool* out);

// The text of one of the program's own settings files. A missing file is created with
// `defaultText` (best effort) and reads as empty, as does a file that cannot be read: the caller's
// defaults hold either way.
QString ownIniText(const QString& path, const QString& defaultText);

}  // namespace vemo::platform
