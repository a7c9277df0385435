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

}  // namespace vemo::platform
