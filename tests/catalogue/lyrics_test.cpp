// Where a song's lyrics file is found: lyrics/<folder>/<name>.ass or .srt beside the library.
#include <cstdio>
#include <gtest/gtest.h>

#include "catalogue/LyricsFiles.h"
#include "platform/FileOps.h"
#include "support/TestSupport.h"

using vemo::catalogue::lyricsFor;
using vemo::test::TempHome;

TEST(Lyrics, FoundInTheParallelTreeByTheSongsFolderAndName)
{
    TempHome home;
    home.write("movies/10_Pop/100000_夏の歌.mp4", "");
    home.write("movies/10_Pop/100001_冬の歌.mkv", "");
    home.write("movies/10_Pop/100002_秋.the.song.mp4", "");
    home.write("movies/11_Rock/110000_夏の歌.mp4", "");
    home.write("movies/11_Rock/110001_NoLyrics.mp4", "");
    home.write("movies/10_Pop/100003_Beside.mp4", "");
    home.write("movies/10_Pop/100003_Beside.srt", "1\r\n");  // beside the video: a song, never lyrics
    home.write("lyrics/10_Pop/100000_夏の歌.srt", "1\r\n");
    home.write("lyrics/10_Pop/100000_夏の歌.ass", "[Script Info]\r\n");  // .ass before .srt
    home.write("lyrics/10_Pop/100001_冬の歌.SRT", "1\r\n");
    home.write("lyrics/10_Pop/100002_秋.the.song.srt", "1\r\n");
    home.write("lyrics/10_Pop/110000_夏の歌.srt", "1\r\n");  // another folder's name
    home.mkdir("lyrics/11_Rock/110001_NoLyrics.srt");         // a folder is no file

    struct Case {
        const char* media;
        bool song;
        const char* lyrics;  // relative to the home, "" for none
    } cases[] = {
        {"movies/10_Pop/100000_夏の歌.mp4", true, "lyrics/10_Pop/100000_夏の歌.ass"},
        {"movies/10_Pop/100001_冬の歌.mkv", true, "lyrics/10_Pop/100001_冬の歌.SRT"},
        {"movies/10_Pop/100002_秋.the.song.mp4", true, "lyrics/10_Pop/100002_秋.the.song.srt"},
        {"movies/11_Rock/110000_夏の歌.mp4", true, ""},
        {"movies/11_Rock/110001_NoLyrics.mp4", true, ""},
        {"movies/10_Pop/100003_Beside.mp4", true, ""},
        {"movies/10_Pop/./100000_夏の歌.mp4", true, "lyrics/10_Pop/100000_夏の歌.ass"},
        {"system/default.mp4", false, ""},
        {"movies/100000.mp4", false, ""},          // not in a folder
        {"movies/10_Pop/sub/100000.mp4", false, ""},  // too deep
        {"movies2/10_Pop/100000_夏の歌.mp4", false, ""},
    };
    for (const Case& c : cases) {
        const auto found = lyricsFor(home.path(), home.path(QString::fromUtf8(c.media)));
        EXPECT_EQ(found.song, c.song) << c.media;
        const QString expected = *c.lyrics ? home.path(QString::fromUtf8(c.lyrics)) : QString();
        EXPECT_EQ(found.file, expected) << c.media;
    }
}

TEST(Lyrics, NamesThatAreNoUtf8FindTheirLyricsByTheirBytes)
{
    TempHome home;
    // "歌" in Shift_JIS: 0x89 0xCC, as a file copied from a Windows disk may be named.
    const QByteArray name = QByteArray("100000_") + "\x89\xCC";
    const QByteArray root = vemo::platform::fileSystemPath(home.path());
    home.mkdir("movies/10_Pop");
    home.mkdir("lyrics/10_Pop");
    for (const QByteArray& path : {root + "/movies/10_Pop/" + name + ".mp4", root + "/lyrics/10_Pop/" + name + ".srt"}) {
        FILE* f = std::fopen(path.constData(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    const auto found =
        lyricsFor(home.path(), vemo::platform::pathText(root + "/movies/10_Pop/" + name + ".mp4"));
    EXPECT_TRUE(found.song);
    EXPECT_EQ(vemo::platform::fileSystemPath(found.file), root + "/lyrics/10_Pop/" + name + ".srt");
}
