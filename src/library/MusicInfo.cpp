/*
 * Builds the texts of the information label: the blank forms, the details of one song and the
 * report of a rename. The song forms join the same label prefixes with CR LF, so blank and filled
 * texts keep their lines in the same order. songMusicInfo() takes the texts from the catalogue and
 * the size from the disk. The rename report is later recognised by its first line alone, which
 * ties renameReport() and isRenameReport() together.
 */
#include "library/MusicInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "catalogue/SongCatalogue.h"
#include "platform/FileOps.h"
#include "platform/Format.h"

namespace vemo::library {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kHeading = QStringLiteral("　　　　　- 楽曲情報 -");
const QString kNumber = QStringLiteral("楽曲番号：");
const QString kTitle = QStringLiteral("楽 曲 名：");
const QString kTag = QStringLiteral("タ 　 グ：");
const QString kDetail = QStringLiteral("注 　 釈：");
const QString kSize = QStringLiteral("サ イ ズ：");
const QString kReportMark = QStringLiteral("★ファイル名変更");

}  // namespace

// Multiplying by 10 before dividing keeps one decimal: 5,800,000 bytes give 55 tenths and "5.5".
// Files below 104,858 bytes show "0", as do negative sizes.
QString sizeText(qint64 bytes)
{
    if (bytes < 0)
        bytes = 0;
    // Tenths of a megabyte, the rest dropped; integer arithmetic keeps 5 MB exactly "5".
    const qint64 tenths = bytes * 10 / (1024 * 1024);
    const qint64 whole = tenths / 10;
    const qint64 decimal = tenths % 10;
    if (decimal == 0)
        return QString::number(whole);
    return QString::number(whole) + u'.' + QString::number(decimal);
}

QString blankMusicInfo()
{
    return QStringList{kHeading, kNumber, kTitle, kTag, kDetail, kSize}.join(kCrLf);
}

QString shortBlankMusicInfo() { return QStringList{kHeading, kNumber, kTitle, kTag, kDetail}.join(kCrLf); }

QString filledMusicInfo(int number, const QString& title, const QString& tag, const QString& detail,
                        const QString& sizeMb)
{
    return QStringList{kHeading,
                       kNumber + platform::sixDigits(number),
                       kTitle + title,
                       kTag + tag,
                       kDetail + detail,
                       kSize + sizeMb + QStringLiteral("MB")}
        .join(kCrLf);
}

QString songMusicInfo(const catalogue::SongCatalogue& catalogue, const QString& appFolder, int number)
{
    const platform::PathInfo file = platform::pathInfo(catalogue.path(appFolder, number));
    // Without the file the catalogue's texts are still shown, and only the size line changes to
    // the message.
    if (!file.isFile) {
        return QStringList{kHeading,
                           kNumber + platform::sixDigits(number),
                           kTitle + catalogue.title(number),
                           kTag + catalogue.tag(number),
                           kDetail + catalogue.detail(number),
                           kSize + QStringLiteral("ファイルが見つかりません")}
            .join(kCrLf);
    }
    return filledMusicInfo(number, catalogue.title(number), catalogue.tag(number), catalogue.detail(number),
                           sizeText(file.size));
}

// The mark must stay the first line, since isRenameReport() looks nowhere else.
QString renameReport(const QString& folder, const QString& oldFileName, const QString& newFileName)
{
    return QStringList{kReportMark, QString(), QStringLiteral("BeforeName > ") + shownSongPath(folder, oldFileName),
                       QStringLiteral("AfterName　> ") + shownSongPath(folder, newFileName)}
        .join(kCrLf);
}

// The 8 is the length of kReportMark; if the mark changes length, this number must change too, or
// no report is recognised.
bool isRenameReport(const QString& label) { return label.left(8) == kReportMark; }

// For display, with the platform's separator; songMusicInfo() gets the path it looks up from the
// catalogue instead.
QString shownSongPath(const QString& folder, const QString& fileName)
{
    return folder + QDir::separator() + fileName;
}

}  // namespace vemo::library
