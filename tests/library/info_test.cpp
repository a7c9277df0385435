/*
 * Checks the texts shown about songs: the size in megabytes, the information block in its blank,
 * short and filled forms, the rename report and the rows of the song list. The texts are compared
 * to the character, including line breaks and full-width spaces. The catalogue comes from the
 * hand-filled fixture, so only the size test needs a file on disk.
 */
#include <gtest/gtest.h>

#include "LibraryFixture.h"
#include "library/MusicInfo.h"
#include "library/SongList.h"
#include "support/TestSupport.h"

using namespace vemo::library;

TEST(MusicInfo, SizeKeepsOneDecimalDroppedNotRounded)
{
    // The shown value is bytes / 1048576 cut after one decimal, with a zero decimal left out. The
    // two 11534xx cases straddle 1.1 MB, which is 1153433.6 bytes: one byte decides between 1 and
    // 1.1.
    const struct {
        qint64 bytes;
        const char* shown;
    } cases[] = {
        {0, "0"},
        {5 * 1024 * 1024, "5"},                  // whole values without decimals
        {12939428, "12.3"},                      // 12.34 MB
        {1048575, "0.9"},                        // 0.99999 MB: dropped, not rounded up to 1
        {1153433, "1"},                          // 1.0999 MB: the dropped decimal leaves a whole value
        {1153434, "1.1"},
        {qint64(1536) * 1024 * 1024 + 1, "1536"},  // large files do not overflow
    };
    for (const auto& c : cases)
        EXPECT_EQ(sizeText(c.bytes), QString::fromUtf8(c.shown)) << c.bytes;
}

TEST(MusicInfo, TheFourFormsKeepTheirSpacing)
{
    const QString heading = QStringLiteral("　　　　　- 楽曲情報 -");
    EXPECT_EQ(blankMusicInfo(), heading + "\r\n楽曲番号：\r\n楽 曲 名：\r\nタ 　 グ：\r\n注 　 釈：\r\nサ イ ズ：");
    // The short form differs from the blank one only in lacking the size line.
    EXPECT_EQ(shortBlankMusicInfo(), heading + "\r\n楽曲番号：\r\n楽 曲 名：\r\nタ 　 グ：\r\n注 　 釈：");
    // The size is passed as a bare number, and the form itself adds MB.
    EXPECT_EQ(filledMusicInfo(100023, "Song", "Tag", "Detail", "12.3"),
              heading + "\r\n楽曲番号：100023\r\n楽 曲 名：Song\r\nタ 　 グ：Tag\r\n注 　 釈：Detail\r\nサ イ ズ：12.3MB");
    // "タ 　 グ：" holds space, U+3000, space.
    EXPECT_TRUE(blankMusicInfo().contains(QString::fromUtf16(u"タ \u3000 グ：")));

    const QString report = renameReport("Anime", "old.mp4", "new.mp4");
    EXPECT_EQ(report, QStringLiteral("★ファイル名変更\r\n\r\nBeforeName > Anime/old.mp4\r\nAfterName\u3000> Anime/new.mp4"));
    EXPECT_TRUE(isRenameReport(report));
    EXPECT_FALSE(isRenameReport(blankMusicInfo()));
    // This is only the beginning of the report's heading, so a partial match must not count.
    EXPECT_FALSE(isRenameReport(QStringLiteral("★ファイル名")));
}

TEST(MusicInfo, SongInformationReadsTheSizeOfTheSongFile)
{
    vemo::test::TempHome home;
    vemo::catalogue::SongCatalogue songs;
    vemo::test::fillSmallCatalogue(songs);
    home.write(QStringLiteral("movies/Anime/【TV】Opening｛TV size｝.mp4"), QByteArray(5 * 1024 * 1024, 'v'));
    // The file is exactly 5 MB and lies where the catalogue's folder and file name for 100000
    // point, so the size reads 5.
    EXPECT_EQ(songMusicInfo(songs, home.path(), 100000),
              filledMusicInfo(100000, "Opening", "TV", "TV size", "5"));
    // A vanished file keeps the song's texts and says so in place of the size.
    EXPECT_EQ(songMusicInfo(songs, home.path(), 110000),
              QStringLiteral("　　　　　- 楽曲情報 -\r\n楽曲番号：110000\r\n楽 曲 名：ABC カタカナ\r\nタ 　 グ：\r\n"
                             "注 　 釈：full, (long)\r\nサ イ ズ：ファイルが見つかりません"));
}

TEST(SongList, RowsShowSixDigitsBarTitleAndGiveTheirNumber)
{
    vemo::catalogue::SongCatalogue songs;
    vemo::test::fillSmallCatalogue(songs);
    SongListModel list;
    list.setSongs(songs.occupiedNumbers(), songs);
    ASSERT_EQ(list.rowCount(), 4);
    EXPECT_EQ(list.data(list.index(0)).toString(), QStringLiteral("100000｜Opening"));
    EXPECT_EQ(list.data(list.index(3)).toString(), QStringLiteral("110000｜ABC カタカナ"));
    EXPECT_EQ(list.data(list.index(3), SongListModel::NumberRole).toInt(), 110000);
    for (int row = 0; row < list.rowCount(); ++row)
        EXPECT_TRUE(songs.occupied(list.number(row))) << row;
    // Rows outside the list give 0, which cannot be mistaken for a song because song numbers start
    // at 100000.
    EXPECT_EQ(list.number(4), 0);
    EXPECT_EQ(list.number(-1), 0);
    EXPECT_EQ(songListCaption(4), QStringLiteral("保存済み楽曲一覧(4)"));
}
