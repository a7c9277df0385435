// Process_Load: the show's catalogue in both start modes, progress texts, failures, and numbers
// typed while the catalogue is still loading.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>
#include <algorithm>

#include "ShowFakes.h"
#include "catalogue/CatalogueScan.h"
#include "platform/FileOps.h"
#include "platform/TextFile.h"

#include <sys/wait.h>
#include <unistd.h>

using namespace vemo::show;
using namespace vemo::show::test;

namespace {

// A fixed base time makes the file ages, and so the automatic numbers, independent of when the
// test runs.
const QDateTime kBase(QDate(2024, 5, 1), QTime(12, 0, 0));

// Two folders: automatic numbers (by age) and one fixed number.
void writeLibrary(ShowRig& rig)
{
    // An automatic number is the folder's two-digit prefix followed by a four-digit count in age
    // order. In folder 10, old.mp4 gets 100000 and new.mp4 gets 100001: the file with 105000 in
    // its name keeps that number and uses up no automatic one. The 【】 part becomes the tag and the
    // ｛｝ part the detail.
    const char* files[] = {"10 Anime/old.mp4", "10 Anime/[105000]fixed【tag】.mp4", "10 Anime/new｛TV size｝.mp4",
                           "11 Pops/first.mp4", "11 Pops/second.mp4", "11 Pops/third.mp4"};
    int age = 0;
    for (const char* f : files)
        vemo::test::addSongFile(rig.home, QString::fromUtf8(f), age++, kBase);
}

// system/run.db as the library manager writes it: " N " then prefix + file name in number order.
void writeDatabase(ShowRig& rig, const vemo::catalogue::SongCatalogue& cat)
{
    rig.home.mkdir(QStringLiteral("system"));
    QStringList lines{QStringLiteral(" %1 ").arg(cat.count())};
    // Just the first two digits are put in front of the file name, so 100001 is written as "10"
    // plus its name. The last four digits are not stored there, which is why the loader has to
    // number the songs again and why the line order matters.
    for (int n : cat.occupiedNumbers())
        lines << QString::number(n).left(2) + cat.fileName(n);
    // A failed ASSERT in a helper returns from the helper alone; the calling test would carry on
    // without a database.
    ASSERT_TRUE(vemo::platform::writeLinesAtomic(rig.home.path(QStringLiteral("system/run.db")), lines).ok());
}

// The vector is taken by value, so sorting leaves the show's own list in its order.
std::vector<int> sorted(std::vector<int> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// The scan runs first and its result feeds the database for the second show, so any difference
// afterwards comes from the loading path and not from the songs.
TEST(Loading, BothStartModesGiveTheSameCatalogueAndAutomaticNumbers)
{
    ShowRig normal;
    writeLibrary(normal);
    // Process_Load returns while the loading is still going on. The catalogue is complete only
    // after the wait.
    normal.show->Process_Load();
    ASSERT_TRUE(waitUntilLoaded(*normal.show));
    // This is a reference into the first show's state, used until the end of the test, so that
    // show has to stay alive and unchanged.
    const auto& cat = normal.st().catalogue;
    EXPECT_EQ(cat.occupiedNumbers(), (std::vector<int>{100000, 100001, 105000, 110000, 110001, 110002}));
    EXPECT_EQ(cat.title(105000), QStringLiteral("fixed"));
    EXPECT_EQ(cat.tag(105000), QStringLiteral("tag"));
    EXPECT_EQ(cat.detail(100001), QStringLiteral("TV size"));
    // 105000 is missing because its number was given in the file name rather than assigned.
    EXPECT_EQ(normal.st().autoNumbers, (std::vector<int>{100000, 100001, 110000, 110001, 110002}));
    EXPECT_EQ(normal.st().autoNumbers.size(), 5u);
    EXPECT_TRUE(normal.surface.texts.contains(QStringLiteral("Now Loading...(1/2) 1counts")));
    EXPECT_EQ(normal.surface.texts.mid(normal.surface.texts.size() - 2),
              (QStringList{QStringLiteral("Now Loading...(2/2) 100.0%"), QStringLiteral("べもあくてぃーぶ！")}));
    EXPECT_EQ(normal.surface.colour, colours::kWhite);

    ShowRig smart;
    writeLibrary(smart);
    writeDatabase(smart, cat);
    // Start mode 1 reads the database in place of scanning, so run.db must be written before the
    // load starts.
    smart.settings[3] = QStringLiteral("1");
    smart.show->Process_Load();
    ASSERT_TRUE(waitUntilLoaded(*smart.show));
    const auto& smartCat = smart.st().catalogue;
    EXPECT_EQ(smartCat.occupiedNumbers(), cat.occupiedNumbers());
    for (int n : cat.occupiedNumbers()) {
        EXPECT_EQ(smartCat.record(n)->title, cat.record(n)->title);
        EXPECT_EQ(smartCat.fileName(n), cat.fileName(n));
        EXPECT_EQ(smartCat.tag(n), cat.tag(n));
        EXPECT_EQ(smartCat.detail(n), cat.detail(n));
    }
    // The two modes need to agree on which numbers are automatic, not on the order in which they
    // were collected.
    EXPECT_EQ(sorted(smart.st().autoNumbers), sorted(normal.st().autoNumbers));
    EXPECT_EQ(smart.st().catalogue.movieFolders(), normal.st().catalogue.movieFolders());
    // The database has only the numbering phase.
    for (const QString& text : smart.surface.texts)
        EXPECT_FALSE(text.startsWith(QStringLiteral("Now Loading...(1/2)")));
    EXPECT_TRUE(smart.surface.texts.contains(QStringLiteral("Now Loading...(2/2) 100.0%")));
}

// Mode 1 without run.db falls back to the scan. The first-phase text proves it, as a load from the
// database does not show that phase.
TEST(Loading, SmartStartWithoutDatabaseScans)
{
    ShowRig rig;
    writeLibrary(rig);
    rig.settings[3] = QStringLiteral("1");
    rig.show->Process_Load();
    ASSERT_TRUE(waitUntilLoaded(*rig.show));
    EXPECT_EQ(rig.st().catalogue.count(), 6);
    EXPECT_TRUE(rig.surface.texts.contains(QStringLiteral("Now Loading...(1/2) 1counts")));
    EXPECT_EQ(rig.barText(), QStringLiteral("べもあくてぃーぶ！"));
}

// In mode 2 the movie folders are still listed and the ready text still appears, but no song is
// numbered. 100000 is therefore refused even though the library has a file that a scan would give
// that number.
TEST(Loading, OtherStartModeLoadsNoCatalogue)
{
    ShowRig rig;
    writeLibrary(rig);
    rig.settings[3] = QStringLiteral("2");
    rig.show->Process_Load();
    ASSERT_TRUE(waitUntilLoaded(*rig.show));
    EXPECT_EQ(rig.st().catalogue.count(), 0);
    EXPECT_EQ(rig.st().catalogue.movieFolders().value(0), QStringLiteral("10 Anime"));
    EXPECT_EQ(rig.barText(), QStringLiteral("べもあくてぃーぶ！"));
    rig.enter(QStringLiteral("100000"));
    EXPECT_EQ(rig.barText(), QStringLiteral("エラー ＞ 番号が登録されていません"));
}

TEST(Loading, StartsFromAnEmptyShow)
{
    ShowRig rig;
    writeLibrary(rig);
    // The song, the reservation and the jukebox flag are set up before the load so that there is
    // something for it to clear.
    rig.addSong(123456, QStringLiteral("old show"));
    rig.enter(QStringLiteral("123456"));
    rig.st().jukeboxOn = true;
    rig.settings[5] = rig.home.path(QStringLiteral("online"));
    // What a show killed while it wrote its snapshot left in the online folder goes; the rest stays.
    const pid_t killed = ::fork();
    // The child exits at once to provide the id of a process that has really ended. _exit skips
    // the exit handlers and stream flushing inherited from the test. The parent then waits for it,
    // because an ended child keeps its process id until it is collected.
    if (killed == 0)
        ::_exit(0);
    ::waitpid(killed, nullptr, 0);
    QByteArray leftover = vemo::platform::temporaryFileName("pr_list.db");
    // Temporary names carry the id of the process that writes them. Swapping this test's id for
    // the dead child's makes the file a leftover with no living owner. The dots around the id keep
    // the replacement from matching other digits.
    leftover.replace('.' + QByteArray::number(qint64(::getpid())) + '.', '.' + QByteArray::number(qint64(killed)) + '.');
    rig.home.write(QStringLiteral("online/") + QString::fromLatin1(leftover), "0/");
    rig.home.write(QStringLiteral("online/add_song.tmp"), "100000,\"\"");
    rig.show->Process_Load();
    ASSERT_TRUE(waitUntilLoaded(*rig.show));
    EXPECT_FALSE(rig.home.exists(QStringLiteral("online/") + QString::fromLatin1(leftover)));
    EXPECT_TRUE(rig.home.exists(QStringLiteral("online/add_song.tmp")));
    EXPECT_EQ(rig.st().queue.count(), 0);
    EXPECT_TRUE(rig.st().queue.at(1).title.isEmpty());
    // The catalogue is rebuilt from disk, so a song added by hand before the load is gone.
    EXPECT_FALSE(rig.st().catalogue.occupied(123456));
    EXPECT_FALSE(rig.st().jukeboxOn);
    EXPECT_EQ(rig.st().onlineFolder, rig.home.path(QStringLiteral("online")));
}

// A fixed number out of range stops the load with a single message and a single request to end the
// program. loading() must still turn false, or the wait above the checks would not finish.
TEST(Loading, CatalogueFailureShowsTheMessageAndEndsTheProgram)
{
    ShowRig rig;
    rig.home.write(QStringLiteral("movies/10 A/[999999]bad.mp4"), "");
    rig.show->Process_Load();
    ASSERT_TRUE(waitUntilLoaded(*rig.show));
    EXPECT_EQ(rig.catalogueMessages, QStringList{vemo::catalogue::numberRangeMessage(QStringLiteral("999999"), true)});
    EXPECT_EQ(rig.programEnds, 1);
    EXPECT_FALSE(rig.show->loading());
    EXPECT_FALSE(rig.surface.texts.contains(QStringLiteral("べもあくてぃーぶ！")));
}

// Entering a number during the load must succeed exactly when its song is already in the catalogue
// at that moment.
TEST(Loading, TypedNumberIsRefusedUntilItsSongIsLoaded)
{
    ShowRig rig;
    writeLibrary(rig);
    // Every time the loading lets events run, type the first automatic number.
    struct Probe {
        bool occupied;
        bool accepted;
    };
    std::vector<Probe> probes;
    QTimer typist;
    // A zero interval fires whenever the event loop has nothing else pending, so a number is typed
    // at many points of the load.
    typist.setInterval(0);
    QObject::connect(&typist, &QTimer::timeout, [&] {
        if (!rig.show->loading())
            return;
        // Both values are read before the number is entered, since a successful entry changes the
        // queue count. Acceptance then shows as a count one higher.
        const bool occupied = rig.st().catalogue.occupied(100000);
        const int before = rig.st().queue.count();
        rig.enter(QStringLiteral("100000"));
        probes.push_back({occupied, rig.st().queue.count() == before + 1});
    });
    typist.start();
    rig.show->Process_Load();
    ASSERT_TRUE(vemo::test::waitFor([&] { return !rig.show->loading(); }, 30000));
    typist.stop();

    // These checks make sure the test saw both cases. Without them it would pass if no event had
    // run during the load, or if all the attempts fell before or after the numbering.
    ASSERT_FALSE(probes.empty());
    bool refused = false;
    bool accepted = false;
    for (const Probe& p : probes) {
        EXPECT_EQ(p.accepted, p.occupied);
        refused |= !p.accepted;
        accepted |= p.accepted;
    }
    EXPECT_TRUE(refused);
    EXPECT_TRUE(accepted);
}

// Ending the show while the loading runs: Esc confirmed, or the window closed (which does not
// ask), at the start of the loading, as its first progress text shows (more of it may be on its
// way), as the ready text shows, and in the turn of the event loop after it (the setlist not
// loaded yet in either). The show ends at once and nothing of the loading follows.
TEST(Loading, EndingTheShowWhileLoadingStopsTheLoadingAndEndsAtOnce)
{
    enum class When { AtStart, AtFirstProgressText, AtReadyText, AfterReadyText };
    enum class How { EscConfirmed, WindowClosed };
    const QString ready = QStringLiteral("べもあくてぃーぶ！");
    // Four moments and two ways of ending give eight runs, each with its own show and library.
    for (When when : {When::AtStart, When::AtFirstProgressText, When::AtReadyText, When::AfterReadyText}) {
        for (How how : {How::EscConfirmed, How::WindowClosed}) {
            SCOPED_TRACE(testing::Message() << "when " << int(when) << ", how " << int(how));
            ShowRig rig;
            writeLibrary(rig);
            // The setlist file exists, so the setlistLoaded check at the end cannot pass merely
            // because there was nothing to load.
            rig.home.write(QStringLiteral("system/setlist.txt"), "");
            bool ended = false;
            QStringList textsAtEnd;
            auto end = [&] {
                // The flag is set before any key is sent because the confirmation prompt is itself
                // a text and calls onText again. With the flag up, that nested call returns and
                // does not end the show twice.
                ended = true;
                // The show still counts as loading at all four moments, even once the ready text
                // is up.
                EXPECT_TRUE(rig.show->loading());
                if (how == How::EscConfirmed) {
                    rig.keys->onKeyDown(keys::kEscape);
                    EXPECT_EQ(rig.stage.closed, 0);  // the first press asks
                    rig.keys->onKeyDown(keys::kEscape);
                } else {
                    rig.keys->onCloseRequest();
                    EXPECT_NE(rig.barText(), QStringLiteral("vemoを終了しますか？ Y>Esc"));
                }
                EXPECT_EQ(rig.stage.closed, 1);
                EXPECT_TRUE(rig.show->ended());
                EXPECT_FALSE(rig.show->loading());
                // The texts are copied after the show has ended, so the prompt is included and
                // anything later counts as a leftover.
                textsAtEnd = rig.surface.texts;
            };
            // Ending from here happens inside the loading's own call to show a text, so the
            // loading has to notice the end when that call returns. For AfterReadyText the end is
            // queued and runs once control is back in the event loop.
            rig.surface.onText = [&](const QString& text) {
                if (ended)
                    return;
                if ((when == When::AtFirstProgressText && text.startsWith(QStringLiteral("Now Loading..."))) ||
                    (when == When::AtReadyText && text == ready))
                    end();
                // Like a key that arrives once the ready text is up.
                if (when == When::AfterReadyText && text == ready)
                    QMetaObject::invokeMethod(qApp, [&] { end(); }, Qt::QueuedConnection);
            };
            rig.show->Process_Load();
            // No events have run since Process_Load returned, so this is the earliest point at
            // which the show can be ended.
            if (when == When::AtStart)
                end();
            ASSERT_TRUE(vemo::test::waitFor([&] { return ended; }, 30000));

            // Nothing of the stopped loading arrives later.
            vemo::test::runFor(100);
            EXPECT_EQ(rig.surface.texts, textsAtEnd);
            EXPECT_EQ(rig.stage.closed, 1);
            EXPECT_TRUE(rig.catalogueMessages.isEmpty());
            // This counter belongs to a failed catalogue; an ending by the operator closes the
            // stage instead.
            EXPECT_EQ(rig.programEnds, 0);
            EXPECT_EQ(rig.surface.texts.contains(ready), when == When::AtReadyText || when == When::AfterReadyText);
            EXPECT_FALSE(rig.st().setlistLoaded);
            EXPECT_FALSE(rig.home.exists(QStringLiteral("system/recovery.txt")));
        }
    }
}

TEST(Loading, AShowDestroyedWhileLoadingHearsNothingMoreOfIt)
{
    ShowRig rig;
    writeLibrary(rig);
    rig.show->Process_Load();
    // If the load were already over, destroying the show would prove nothing.
    ASSERT_TRUE(rig.show->loading());
    // The surface belongs to the rig and outlives the show, so it can still record a late text.
    // The two plain pointers are cleared because what they pointed to went with the assembly.
    rig.assembly.reset();
    rig.show = nullptr;
    rig.keys = nullptr;
    const QStringList texts = rig.surface.texts;
    vemo::test::runFor(100);
    EXPECT_EQ(rig.surface.texts, texts);
    EXPECT_FALSE(rig.home.exists(QStringLiteral("system/recovery.txt")));
}

}  // namespace
