#pragma once
// The headless song list export:
//   vemo export-html        scans the library and writes list.html
// It writes exactly what the library manager's "DB出力" writes after a scan. `args` are the
// arguments after the command name (--home already taken off); the numbering mode comes from
// the settings file. Exit status: 0 ok, 1 a reported failure, 2 a usage error.
#include <QString>
#include <QStringList>
#include <QTextStream>

#include "platform/Result.h"

namespace vemo::library {

// Scans appFolder/movies and writes appFolder/list.html; on success the number of songs.
Result<int> exportHtml(const QString& appFolder, int numberingMode);

int runExportHtmlCommand(const QStringList& args, const QString& appFolder, int numberingMode, QTextStream& out,
                         QTextStream& err);

inline constexpr char kExportHtmlUsage[] = "export-html        ライブラリを読み込み、list.html を書き込みます";

}  // namespace vemo::library
