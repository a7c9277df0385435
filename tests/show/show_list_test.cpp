// Process_List: the reservation list's two columns and the snapshot pr_list.db.
#include <gtest/gtest.h>

#include <QTime>

#include "ShowFakes.h"
#include "platform/TextCodec.h"

using namespace vemo::show;
using namespace vemo::show::test;

namespace {

// Drives a ShowRig through reservations and compares what the queue turns into: the text of the
// list window and the bytes of pr_list.db. The window text can be checked as soon as a call
// returns, but the file and the bar messages about it are checked only after settle(), because the
// writing finishes later. Failure cases put a plain file where the folder should be, or name a
// folder that is missing. cp932 builds the expected bytes for queues whose text fits that code
// page.
QByteArray cp932(const QString& text) { return vemo::platform::encodeCp932(text); }

TEST(ListWindow, EmptyQueueListsHundredFreeSlots)
{
    ShowRig rig;
    rig.show->Process_List();
    EXPECT_EQ(rig.list.opened, 1);
    QString left = QStringLiteral("予約曲 再生中-49");
    QString right = QStringLiteral("予約曲 50-99");
    // A free slot is its number and two empty fields. The line break comes before each row, so
    // neither column ends with one; i = 49 gives the last rows, 49// and 99//.
    for (int i = 0; i < 50; ++i) {
        left += QStringLiteral("\r\n%1//").arg(i);
        right += QStringLiteral("\r\n%1//").arg(i + 50);
    }
    EXPECT_EQ(rig.list.left, left);
    EXPECT_EQ(rig.list.right, right);
}

TEST(ListWindow, ShowsDisplayNumbersAndTitlesOnly)
{
    ShowRig rig;
    rig.st().catalogue.store(1000, QStringLiteral("SETLIST-PRINT"), "3", "1", "Hello");
    rig.addSong(123456, QStringLiteral("曲"));
    rig.st().pendingReserver = QStringLiteral("太郎");
    rig.reserve(QStringLiteral("001000"));
    rig.show->setInputText(QStringLiteral("123456"));
    rig.show->Process_Input();
    const QStringList lines = rig.list.left.split(QStringLiteral("\r\n"));
    // The heading plus 50 slots, so lines[n + 1] is slot n. Nothing is playing, so slot 0 stays
    // free and the reservations begin at slot 1.
    ASSERT_EQ(lines.size(), 51);
    EXPECT_EQ(lines[1], QStringLiteral("0//"));
    // The number is padded to six digits and split after two: 1000 becomes 00-1000.
    EXPECT_EQ(lines[2], QStringLiteral("1/00-1000/SETLIST-PRINT"));
    EXPECT_EQ(lines[3], QStringLiteral("2/12-3456/曲"));  // the note is not listed
}

TEST(ListWindow, ReopensWhenClosedOnlyInDisplayModeZero)
{
    ShowRig rig;
    rig.addSong(123456, QStringLiteral("A"));
    rig.enter(QStringLiteral("123456"));
    ASSERT_TRUE(rig.list.visible);
    rig.list.visible = false;  // the operator closed it
    rig.enter(QStringLiteral("123456"));
    EXPECT_TRUE(rig.list.visible);
    EXPECT_EQ(rig.list.opened, 2);

    ShowRig hidden;
    // Any reservation made under this setting must leave the window closed and unrefreshed, while
    // the file is still written.
    hidden.settings[4] = QStringLiteral("1");
    hidden.addSong(123456, QStringLiteral("A"));
    hidden.enter(QStringLiteral("123456"));
    EXPECT_FALSE(hidden.list.visible);
    EXPECT_EQ(hidden.list.refreshed, 0);
    // The snapshot is written all the same.
    hidden.settle();
    // A free slot 0 still gets its line, 0 and four empty fields, so that line n stays slot n. The
    // free slots after the last reservation are left out, unlike in the window.
    EXPECT_EQ(hidden.home.read(QStringLiteral("web/vemo/pr_list.db")),
              cp932(QStringLiteral("0////\r\n123456/A///\r\n")));
}

TEST(ListWindow, ClockTitle)
{
    EXPECT_EQ(listClockTitle(QTime(9, 5, 7)), QStringLiteral("[09:05:07] list - vemo"));
    EXPECT_EQ(listClockTitle(QTime(23, 59, 0)), QStringLiteral("[23:59:00] list - vemo"));
}

// Slot 0 plays a song, slot 1 came from the web, slot 2 is a setlist text.
void fillSnapshotQueue(ShowRig& rig, const QString& secondTitle)
{
    rig.addSong(123456, QStringLiteral("夜に駆ける"));
    rig.st().catalogue.store(234567, secondTitle, QStringLiteral("アニメ"), QStringLiteral("TV size"), "b.mp4");
    rig.st().catalogue.store(1000, QStringLiteral("SETLIST-PRINT"), "10", "3", "Hello");
    rig.putStarted(123456, QStringLiteral("夜に駆ける"));
    // The name has to be set before the reservation that takes it. It is used up by 234567, so the
    // setlist entry reserved afterwards has an empty last field.
    rig.st().pendingReserver = QStringLiteral("山田");
    rig.show->setInputText(QStringLiteral("234567"));
    rig.show->Process_Input();
    rig.reserve(QStringLiteral("001000"));
}

TEST(Snapshot, WritesOneLinePerSlotWithReserverNames)
{
    ShowRig rig;
    fillSnapshotQueue(rig, QStringLiteral("紅蓮華"));
    // Unlike the window, the file has five fields with the reserver last, and the number is plain:
    // 1000, not 00-1000.
    const QString expected = QStringLiteral(
        "123456/夜に駆ける///\r\n"
        "234567/紅蓮華/アニメ/TV size/山田\r\n"
        "1000/SETLIST-PRINT/10/3/\r\n");
    rig.settle();
    EXPECT_EQ(rig.home.read(QStringLiteral("web/vemo/pr_list.db")), cp932(expected));
}

TEST(Snapshot, TitleWithoutCp932FormIsWrittenAsUtf8WithBom)
{
    ShowRig rig;
    // The é has no CP932 code. One such character switches the whole file to UTF-8, including the
    // lines that would have fitted.
    fillSnapshotQueue(rig, QStringLiteral("Pokémon 〜"));
    const QString expected = QStringLiteral(
        "123456/夜に駆ける///\r\n"
        "234567/Pokémon 〜/アニメ/TV size/山田\r\n"
        "1000/SETLIST-PRINT/10/3/\r\n");
    rig.settle();
    EXPECT_EQ(rig.home.read(QStringLiteral("web/vemo/pr_list.db")), QByteArray("\xEF\xBB\xBF") + expected.toUtf8());
}

TEST(Snapshot, OnlyTheDefaultFolderIsMadeAndAFailureIsOneRedText)
{
    ShowRig rig;
    // The program's own default folder is made when missing.
    ASSERT_FALSE(rig.home.exists(QStringLiteral("web/vemo")));
    // Listing an empty queue is enough to create both the folder and the file; no reservation is
    // needed.
    rig.show->Process_List();
    rig.settle();
    EXPECT_TRUE(rig.home.exists(QStringLiteral("web/vemo/pr_list.db")));

    // A plain file where the folder should be: nothing can be written below it.
    rig.home.write(QStringLiteral("blocked"), "x");
    rig.st().onlineFolder = rig.home.path(QStringLiteral("blocked/online"));
    rig.addSong(123456, QStringLiteral("A"));
    rig.enter(QStringLiteral("123456"));
    // The reservation is announced at once; the failure follows once the writer has tried.
    EXPECT_EQ(rig.barText(), QStringLiteral("受付(01) ＞ 12-3456 A"));
    rig.settle();
    EXPECT_EQ(rig.barText(), QStringLiteral("エラー ＞ 予約リストを書き込めません：") +
                                 vemo::platform::nativePath(rig.home.path(QStringLiteral("blocked/online/pr_list.db"))));
    EXPECT_EQ(rig.surface.colour, colours::kRed);
    // The show goes on: the reservation stands.
    EXPECT_EQ(rig.st().queue.count(), 1);

    // A configured folder that is missing (an unmounted share) is not made again: the write
    // fails and says so.
    ShowRig share;
    share.st().onlineFolder = share.home.path(QStringLiteral("share/online"));
    share.addSong(234567, QStringLiteral("B"));
    share.enter(QStringLiteral("234567"));
    share.settle();
    // Checks the parent, so that not even the first part of the configured path is created.
    EXPECT_FALSE(share.home.exists(QStringLiteral("share")));
    EXPECT_EQ(share.barText(), QStringLiteral("エラー ＞ 予約リストを書き込めません：") +
                                   vemo::platform::nativePath(share.home.path(QStringLiteral("share/online/pr_list.db"))));
}

TEST(Snapshot, AFailingWriteIsToldOnceAndTheAnnouncementsShowInBetween)
{
    ShowRig rig;
    rig.addSong(123456, QStringLiteral("A"));
    rig.addSong(234567, QStringLiteral("B"));
    rig.home.write(QStringLiteral("blocked"), "x");
    rig.st().onlineFolder = rig.home.path(QStringLiteral("blocked/online"));
    const QString path = vemo::platform::nativePath(rig.home.path(QStringLiteral("blocked/online/pr_list.db")));
    const QString error = QStringLiteral("エラー ＞ 予約リストを書き込めません：") + path;

    rig.enter(QStringLiteral("123456"));
    rig.settle();
    EXPECT_EQ(rig.barText(), error);
    EXPECT_EQ(rig.surface.colour, colours::kRed);

    // Still failing: every change is announced as usual.
    rig.surface.texts.clear();
    rig.enter(QStringLiteral("234567"));
    rig.settle();
    EXPECT_EQ(rig.barText(), QStringLiteral("受付(02) ＞ 23-4567 B"));
    // Moving slot 2 to the top puts B in slot 1 and pushes A down to slot 2, which is why the same
    // slot number selects A for the deletion below.
    rig.show->selectSlot(2);
    rig.show->Process_Song_Top();
    rig.settle();
    EXPECT_EQ(rig.barText(), QStringLiteral("予約割込(01) ＞ 23-4567 B"));
    rig.show->selectSlot(2);
    rig.show->Process_Song_Del();
    rig.settle();
    EXPECT_EQ(rig.barText(), QStringLiteral("予約取消 ＞ 12-3456 A"));
    // The checker tick notices the ended playback and the margin tick ends the interval, which
    // starts B. B leaves the reservations, so the next one is slot 1 again.
    rig.player.finish();
    rig.show->playback().onCheckerTick();
    rig.show->playback().onMarginTick();
    rig.settle();
    EXPECT_EQ(rig.barText(), QStringLiteral("再生 ＞ 23-4567 B"));
    EXPECT_FALSE(rig.surface.texts.contains(error));
    EXPECT_EQ(rig.surface.colour, colours::kWhite);

    // The folder can be written again (the share is back): one white notice, and the file holds
    // the queue.
    ASSERT_TRUE(QFile::remove(rig.home.path(QStringLiteral("blocked"))));
    ASSERT_TRUE(QDir().mkpath(rig.home.path(QStringLiteral("blocked/online"))));
    rig.enter(QStringLiteral("123456"));
    rig.settle();
    // The notice takes the place of this reservation's announcement, and the next reservation is
    // announced normally.
    EXPECT_EQ(rig.barText(), QStringLiteral("復旧 ＞ 予約リストを書き込めました：") + path);
    EXPECT_EQ(rig.surface.colour, colours::kWhite);
    EXPECT_TRUE(rig.home.exists(QStringLiteral("blocked/online/pr_list.db")));
    rig.enter(QStringLiteral("234567"));
    rig.settle();
    EXPECT_EQ(rig.barText(), QStringLiteral("受付(02) ＞ 23-4567 B"));

    // Failing again is told again.
    ASSERT_TRUE(QDir(rig.home.path(QStringLiteral("blocked"))).removeRecursively());
    rig.home.write(QStringLiteral("blocked"), "x");
    rig.enter(QStringLiteral("123456"));
    rig.settle();
    // The successful writes in between ended the silence, so the first new failure shows the same
    // text as before.
    EXPECT_EQ(rig.barText(), error);
}

TEST(Snapshot, OnlineFolderSetting)
{
    // Relative and empty settings are resolved against this folder, so it is set before the calls.
    vemo::platform::setAppFolder(QStringLiteral("/srv/show"));
    EXPECT_EQ(resolveOnlineFolder(QStringLiteral("/data/web")), QStringLiteral("/data/web"));
    // Backslashes become slashes before the relative path is joined to the program's folder. An
    // unset value gives the same result, as web/vemo is the default.
    EXPECT_EQ(resolveOnlineFolder(QStringLiteral("web\\vemo")), QStringLiteral("/srv/show/web/vemo"));
    EXPECT_EQ(resolveOnlineFolder(QString()), QStringLiteral("/srv/show/web/vemo"));
}

}  // namespace
