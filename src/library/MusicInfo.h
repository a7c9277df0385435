#pragma once
// The texts of the song information label lbl_musicinfo: filled, blank, short blank and the
// rename report, lines joined by CR LF.
#include <QString>

namespace vemo::catalogue {
class SongCatalogue;
}

namespace vemo::library {

// The file size in megabytes with one decimal, the second decimal dropped (not rounded);
// whole values show without decimals: 0 -> "0", 5242880 -> "5", 12939428 -> "12.3".
QString sizeText(qint64 bytes);

// The heading and the five labels from "楽曲番号：" to "サ イ ズ：" with nothing after them.
QString blankMusicInfo();
// The heading and the four labels from "楽曲番号：" to "注 　 釈：" (no size line).
QString shortBlankMusicInfo();
// The filled form. sizeMb is the text of sizeText(); the "MB" unit is added here.
QString filledMusicInfo(int number, const QString& title, const QString& tag, const QString& detail,
                        const QString& sizeMb);
// The filled form for song `number` of the catalogue, its size read from its file under
// appFolder. A file that cannot be found shows a notice in place of the size.
QString songMusicInfo(const catalogue::SongCatalogue& catalogue, const QString& appFolder, int number);

// The report of a rename: "★ファイル名変更", an empty line, "BeforeName > folder/old" and
// "AfterName　> folder/new".
QString renameReport(const QString& folder, const QString& oldFileName, const QString& newFileName);
// True when the label shows a rename report (it begins with "★ファイル名変更"); a rescan leaves
// such a label alone.
bool isRenameReport(const QString& label);

// A song file as the operator sees it inside the library: folder, separator, file name.
QString shownSongPath(const QString& folder, const QString& fileName);

}  // namespace vemo::library
