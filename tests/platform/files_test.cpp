#include <gtest/gtest.h>

#include <QFile>

#include "platform/FileOps.h"
#include "support/TestSupport.h"

using namespace vemo::platform;

TEST(Listing, UsesTheNtfsOrderAndSkipsHiddenEntries)
{
    vemo::test::TempHome home;
    for (const char* name : {"b.mp4", "A.mp4", "a.mp4", "_x.mp4", "Z.mp4", ".hidden", "あ.mp4"})
        home.write(QStringLiteral("m/") + QString::fromUtf8(name), "");
    home.mkdir("m/folder");
    // Upper-casing each unit makes "a" sort with "A" and before "_" (0x5F) ... except that "_"
    // lies between "Z" (0x5A) and "a" once letters are upper-cased: A/a < B < Z < _ < あ.
    const QStringList expected{"A.mp4", "a.mp4", "b.mp4", "folder", "Z.mp4", "_x.mp4",
                               QStringLiteral("あ.mp4")};
    EXPECT_EQ(listEntries(home.path("m")), expected);
    QStringList files = expected;
    files.removeAll("folder");
    EXPECT_EQ(listEntries(home.path("m"), EntryKind::FilesOnly), files);
    EXPECT_EQ(listEntries(home.path("m"), EntryKind::FoldersOnly), QStringList{"folder"});
}

TEST(Moves, NeverReplaceAnExistingFile)
{
    vemo::test::TempHome home;
    home.write("a", "A");
    home.write("b", "B");
    EXPECT_EQ(renameNoReplace(home.path("a"), home.path("b")).status, MoveStatus::TargetExists);
    EXPECT_EQ(moveNoReplace(home.path("a"), home.path("b")).status, MoveStatus::TargetExists);
    EXPECT_EQ(home.read("a"), QByteArray("A"));
    EXPECT_EQ(home.read("b"), QByteArray("B"));
    EXPECT_EQ(renameNoReplace(home.path("missing"), home.path("c")).status, MoveStatus::SourceMissing);
    EXPECT_TRUE(renameNoReplace(home.path("a"), home.path("c")).ok());
    EXPECT_FALSE(home.exists("a"));
    EXPECT_EQ(home.read("c"), QByteArray("A"));
}

TEST(Moves, CrossFileSystemMoveCopiesThenDeletes)
{
    // /dev/shm is a tmpfs on Linux; skip where the temporary folder is on it too.
    QTemporaryDir other(QStringLiteral("/dev/shm/vemo-test-XXXXXX"));
    if (!other.isValid())
        GTEST_SKIP() << "no second file system";
    vemo::test::TempHome home;
    home.write("song.mp4", QByteArray(200000, 'v'));
    const QString target = other.path() + "/song.mp4";
    auto r = moveNoReplace(home.path("song.mp4"), target);
    ASSERT_TRUE(r.ok()) << r.reason.toStdString();
    EXPECT_FALSE(home.exists("song.mp4"));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(200000, 'v'));
    // And back onto an existing name: refused, both kept.
    home.write("song.mp4", "other");
    EXPECT_EQ(moveNoReplace(target, home.path("song.mp4")).status, MoveStatus::TargetExists);
    EXPECT_TRUE(QFile::exists(target));
}
