#include <gtest/gtest.h>

#include <QFile>

#include "library/SetlistCopy.h"
#include "platform/TextCodec.h"
#include "support/TestSupport.h"

using vemo::library::SetlistCopy;

namespace {
const char* kSetlist = "system/setlist.txt";
}

TEST(SetlistAdd, EmptyCopyBecomesTheLineAndCreatesTheFile)
{
    vemo::test::TempHome home;
    SetlistCopy copy;
    ASSERT_TRUE(copy.load(home.path()).ok());
    EXPECT_TRUE(copy.text().isEmpty());
    ASSERT_TRUE(copy.add(120034, QStringLiteral("曲名")).ok());
    EXPECT_EQ(copy.text(), QStringLiteral("play(120034,曲名)"));
    // Written in the program's codec (CP932 for Japanese text), followed by CR LF.
    EXPECT_EQ(home.read(kSetlist), vemo::platform::encodeCp932(QStringLiteral("play(120034,曲名)\r\n")));
}

TEST(SetlistAdd, AppendsToTheCopyReadAtOpeningAndKeepsTitlesAsTheyStand)
{
    vemo::test::TempHome home;
    home.write(kSetlist, vemo::platform::encodeCp932(QStringLiteral("text(開演)\r\n\r\nplay(100000,A)\r\n")));
    SetlistCopy copy;
    ASSERT_TRUE(copy.load(home.path()).ok());
    EXPECT_EQ(copy.text(), QStringLiteral("text(開演)\r\n\r\nplay(100000,A)"));

    // Someone else changes the file after the window opened: the next add overwrites it
    // with the copy.
    home.write(kSetlist, "play(999999,edited elsewhere)\r\n");
    ASSERT_TRUE(copy.add(100001, QStringLiteral("a, b (c))")).ok());
    ASSERT_TRUE(copy.add(100002, QStringLiteral("Pokémon 〜")).ok());
    const QString expected =
        QStringLiteral("text(開演)\r\n\r\nplay(100000,A)\r\nplay(100001,a, b (c)))\r\nplay(100002,Pokémon 〜)\r\n");
    // A title CP932 cannot hold makes the file UTF-8 with a byte-order mark; nothing turns into "?".
    EXPECT_EQ(home.read(kSetlist), QByteArray("\xEF\xBB\xBF") + expected.toUtf8());
}

TEST(SetlistAdd, AnUnreadableFileIsNeverOverwritten)
{
    vemo::test::TempHome home;
    home.mkdir(kSetlist);  // a folder where the file should be: exists, cannot be read
    SetlistCopy copy;
    EXPECT_FALSE(copy.load(home.path()).ok());
    const auto added = copy.add(100000, "A");
    EXPECT_FALSE(added.ok());
    EXPECT_TRUE(added.message().contains(QStringLiteral("セットリスト")));
}

TEST(SetlistAdd, AFailedWriteLeavesTheCopyAsItWas)
{
    vemo::test::TempHome home;
    home.write("system", "a file where the folder should be");  // the write must fail
    SetlistCopy copy;
    ASSERT_TRUE(copy.load(home.path()).ok());
    const auto failed = copy.add(100001, "B");
    EXPECT_FALSE(failed.ok());
    EXPECT_FALSE(failed.message().isEmpty());
    EXPECT_TRUE(copy.text().isEmpty());

    QFile::remove(home.path("system"));
    ASSERT_TRUE(copy.add(100002, "C").ok());
    EXPECT_EQ(home.read(kSetlist), QByteArray("play(100002,C)\r\n"));
}
