#pragma once
// The headless catalogue commands of vemo:
//   vemo scan [--from-db]   prints the catalogue, one line per song
//   vemo build-db           scans and writes system/run.db
// `args` are the arguments after the command name (--home already taken off); the numbering
// mode comes from the settings file. Exit status: 0 ok, 1 a reported failure, 2 a usage error.
#include <QStringList>
#include <QTextStream>

#include "catalogue/SongCatalogue.h"

namespace vemo::catalogue {

int runScanCommand(const QStringList& args, const QString& appFolder, int numberingMode,
                   QTextStream& out, QTextStream& err);
int runBuildDbCommand(const QStringList& args, const QString& appFolder, int numberingMode,
                      QTextStream& out, QTextStream& err);

// The listing of `vemo scan`: per occupied number in ascending order the six-digit number,
// folder, file name, title, tag, detail and "a" (automatic number) or "f" (fixed number),
// separated by TABs, each line ended by LF.
void writeCatalogueListing(const SongCatalogue& catalogue, QTextStream& out);

inline constexpr char kScanUsage[] = "scan [--from-db]   ライブラリを読み込み、楽曲一覧を表示します"
                                     "（--from-db: system/run.db から）";
inline constexpr char kBuildDbUsage[] = "build-db           ライブラリを読み込み、system/run.db を書き込みます";

// Writes a failure message to a terminal (its CR LF line breaks as LF) and returns the exit
// status of a reported failure.
int failure(QTextStream& err, QString message);

}  // namespace vemo::catalogue
