// The library manager window driven through its controls on the offscreen platform.
#include <gtest/gtest.h>

#include <utility>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <map>

#include "catalogue/CatalogueDatabase.h"
#include "catalogue/CatalogueScan.h"
#include "library/Export.h"
#include "library/MusicInfo.h"
#include "library/ui/frm_musicmanage.h"
#include "platform/TextCodec.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"

using namespace vemo::library;

namespace {

using Kind = vemo::test::RecordingDialogs::Kind;

// Errors are titled "エラー" with the stop icon; questions have the question icon and Qt's own
// default button, and are answered Yes unless a test says otherwise.
struct FakeDialogs : vemo::test::RecordingDialogs {
    FakeDialogs()
    {
        // With no queued answer a question gets Yes, so tests only have to set something when they
        // want a No.
        answerWhenNoneLeft = true;
        // Runs for each box as it is shown, so the test that is running fails if an error or
        // question has the wrong look. Text input boxes are not checked here; the rename tests
        // look at those themselves.
        onBox = [](const Box& box) {
            if (box.kind == Kind::Message) {
                EXPECT_EQ(box.title, QStringLiteral("エラー"));
                EXPECT_EQ(box.icon, vemo::platform::MessageIcon::Error);
            } else if (box.kind == Kind::Question) {
                EXPECT_EQ(box.icon, vemo::platform::MessageIcon::Question);
                EXPECT_EQ(box.preselected, vemo::platform::Preselect::Platform);
            }
        };
    }
};

// The names carry the song's parts: 【】 holds the tag, ｛｝ the detail, and the rest is the title.
// The second folder is called "J&<Pop>" so that the export has characters it must escape for HTML.
const QString kOpening = QStringLiteral("movies/Anime/【TV】Opening｛TV size｝.mp4");
const QString kAbc = QStringLiteral("movies/Anime/abc ｶﾀｶﾅ【Live】.mp4");
const QString kKatakana = QStringLiteral("movies/J&<Pop>/ABC カタカナ｛full, (long)｝.mp4");

// Opens a real window on a temporary home with three songs. A test sets its settings and extra
// files first, calls open(), acts through the controls, and calls settle() after whatever starts a
// job before it reads the results.
class LibraryWindow : public ::testing::Test {
protected:
    vemo::test::TempHome home;
    // Setting 3 is the start mode, which decides whether cmd_run can be used. Setting 1 is the
    // numbering order; where a test compares with a headless run, that call is given the same 1.
    std::map<int, QString> settings{{1, "1"}, {3, "0"}};
    std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
    // Two entries for each preview: the title, then the full path.
    QStringList previews;
    // Turns null when the window is deleted, so a test may delete the window itself and TearDown
    // then deletes nothing.
    QPointer<frm_musicmanage> window;
    // This and the next flag are taken in open() before the timer is stopped, since that state
    // cannot be seen afterwards.
    bool timerStartedOnOpening = false;
    bool runEnabledOnOpening = false;

    void SetUp() override
    {
        // Name order: 100000 "abc ｶﾀｶﾅ", 100001 "Opening", 110000 "ABC カタカナ".
        home.write(kAbc, QByteArray(12939428, 'a'));  // 12.34 MB
        // The three sizes give three different labels: 12.3 for the first, 5 for exactly 5 MB and
        // 0 for the empty file.
        home.write(kOpening, QByteArray(5 * 1024 * 1024, 'o'));
        home.write(kKatakana, QByteArray());
    }
    void TearDown() override { delete window.data(); }

    frm_musicmanage* open(bool scan = true)
    {
        LibraryContext context;
        context.appFolder = home.path();
        // Reads the map at the time of the call. A number that was not set yields an empty string,
        // because operator[] adds an empty entry.
        context.setting = [this](int n) { return settings[n]; };
        context.dialogs = dialogs;
        context.preview = [this](const QString& title, const QString& path) { previews << title << path; };
        context.progressIntervalMs = 0;  // every progress step reported
        window = new frm_musicmanage(context);
        // The first scan waits for tmr_fileload; the tests call its handler themselves.
        timerStartedOnOpening = window->tmr_fileload->isActive() && window->tmr_fileload->interval() == 1;
        runEnabledOnOpening = window->cmd_run->isEnabled();
        // Must come before the wait below, which runs the event loop: the 1 ms timer would fire
        // there and start a scan that the test did not ask for.
        window->tmr_fileload->stop();
        window->show();
        window->activateWindow();
        // The search box reacts to gaining and losing focus, which needs an active window. EXPECT
        // is used because ASSERT cannot leave a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        if (scan) {
            window->onFileloadTick();
            settle();
        }
        return window;
    }

    // Waits until the window's job has ended.
    void settle()
    {
        // Waiting this way keeps the event loop running, which the job needs to deliver its
        // progress and its end. A timeout here leaves only settle(), not the calling test.
        ASSERT_TRUE(QTest::qWaitFor([this] { return window->manager().work() == LibraryManager::Work::None; }, 20000));
    }

    QPoint rowCenter(QListView* list, int row) const
    {
        // visualRect() is in viewport coordinates, which is why click() sends its events to the
        // viewport and not to the list. The row has to be scrolled into view for a click to reach
        // it.
        return list->visualRect(list->model()->index(row, 0)).center();
    }
    void click(QListView* list, int row, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(list->viewport(), button, {}, rowCenter(list, row));
    }
    void focusSearchBox()
    {
        // The hint in this box is real text, removed when the box takes the focus. That has to be
        // processed before a test sets its own text.
        window->txt_narrow->setFocus();
        QApplication::processEvents();
    }
    void search(const QString& text)
    {
        focusSearchBox();
        window->txt_narrow->setText(text);
        QTest::keyClick(window->txt_narrow, Qt::Key_Return);
        settle();
    }
};

}  // namespace

TEST_F(LibraryWindow, OpeningScansAndListsEverySong)
{
    settings[3] = "1";
    open(false);
    EXPECT_TRUE(runEnabledOnOpening);  // startMode exactly "1"
    EXPECT_TRUE(timerStartedOnOpening);
    // Started again so that the check further down shows the handler itself stops the timer;
    // open() had already stopped it.
    window->tmr_fileload->start();

    // The scan's progress shows in the loading panel while it runs (seen after the window has
    // taken each change).
    QStringList seen;
    // Collects only real progress: changes outside the scan and the bare "Now Loading..." at the
    // start are passed over. For each one kept, the panel must be visible and the three buttons
    // that start other work must be off.
    QObject::connect(window, &frm_musicmanage::stateShown, window, [&] {
        if (window->manager().work() != LibraryManager::Work::Scan
            || window->loadingText() == QStringLiteral("Now Loading..."))
            return;
        seen << window->loadingText();
        // The window keeps its texts with CR LF, while the label shows the same text with plain
        // LF.
        EXPECT_EQ(window->lbl_loading->text(), QString(window->loadingText()).replace("\r\n", "\n"));
        EXPECT_TRUE(window->frame_loading->isVisible());
        EXPECT_FALSE(window->cmd_reload->isEnabled());
        EXPECT_EQ(window->cmd_reload->text(), QStringLiteral("更新中"));
        EXPECT_FALSE(window->cmd_dbput->isEnabled());
        EXPECT_FALSE(window->cmd_run->isEnabled());
    });
    window->onFileloadTick();
    EXPECT_FALSE(window->tmr_fileload->isActive());
    settle();
    // Stops the test if no progress was seen; seen[0] below needs an entry, and the checks inside
    // the handler would not have run at all.
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen[0], QStringLiteral("Now Loading...\r\n(1/2) 1counts"));  // the second file of "Anime"
    // The last progress text stays readable after the scan, even though the panel that showed it
    // is hidden.
    EXPECT_EQ(window->loadingText(), QStringLiteral("Now Loading...\r\n(2/2) 100.0%"));

    EXPECT_FALSE(window->frame_loading->isVisible());
    // Each folder has its own block of numbers: the first starts at 100000, the second at 110000.
    // That is why the third song is not 100002.
    EXPECT_EQ(window->songList(), (QStringList{QStringLiteral("100000｜abc ｶﾀｶﾅ"), QStringLiteral("100001｜Opening"),
                                               QStringLiteral("110000｜ABC カタカナ")}));
    EXPECT_EQ(window->lst_allfile->model()->rowCount(), 3);
    EXPECT_EQ(window->frameCaption(), QStringLiteral("保存済み楽曲一覧(3)"));
    EXPECT_EQ(window->cmd_reload->text(), QStringLiteral("更新"));
    EXPECT_TRUE(window->cmd_reload->isEnabled());
    EXPECT_TRUE(window->cmd_dbput->isEnabled());
    EXPECT_TRUE(window->cmd_run->isEnabled());
    EXPECT_EQ(window->musicInfo(), blankMusicInfo());
    EXPECT_TRUE(dialogs->messages().isEmpty());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("楽曲管理"));
}

TEST_F(LibraryWindow, DatabaseButtonFollowsTheStartMode)
{
    // Two readings of the same setting. On opening only the exact text "1" switches the button on;
    // after the scan " 1" and "1x" count as well. An empty setting and "0" leave it off both
    // times.
    const struct {
        const char* startMode;
        bool onOpening;
        bool afterScan;
    } cases[] = {{"0", false, false}, {"1", true, true}, {" 1", false, true}, {"1x", false, true}, {"", false, false}};
    for (const auto& c : cases) {
        settings[3] = QString::fromUtf8(c.startMode);
        open(false);
        EXPECT_EQ(runEnabledOnOpening, c.onOpening) << c.startMode;
        window->onFileloadTick();
        settle();
        EXPECT_EQ(window->cmd_run->isEnabled(), c.afterScan) << c.startMode;
        // Each round needs a new window, because the state on opening can be seen only once per
        // window. The files from SetUp stay.
        delete window.data();
    }
}

TEST_F(LibraryWindow, SelectionShowsTheSongAndTheRightButtonKeepsIt)
{
    open();
    click(window->lst_allfile, 0);
    EXPECT_EQ(window->musicInfo(), filledMusicInfo(100000, QStringLiteral("abc ｶﾀｶﾅ"), "Live", "", "12.3"));
    EXPECT_EQ(window->lbl_musicinfo->text(), QString(window->musicInfo()).replace("\r\n", "\n"));
    click(window->lst_allfile, 1);
    EXPECT_EQ(window->musicInfo(), filledMusicInfo(100001, "Opening", "TV", "TV size", "5"));

    // A right click on another entry opens the menu for the selected one.
    click(window->lst_allfile, 2, Qt::RightButton);
    EXPECT_EQ(frm_musicmanage::selectedRow(window->lst_allfile), 1);
    EXPECT_TRUE(window->m_RightClick->isVisible());
    // The menu's actions work on the selected row 1, not on row 2 where the right click landed;
    // the setlist line and the preview below both name song 100001.
    window->m_addSetlist->trigger();
    // An open popup menu takes the mouse and keyboard, so it is closed before the test goes on.
    window->m_RightClick->hide();
    EXPECT_EQ(home.read("system/setlist.txt"), QByteArray("play(100001,Opening)\r\n"));

    window->m_play->trigger();
    EXPECT_EQ(previews, (QStringList{QStringLiteral("[100001] Anime/【TV】Opening｛TV size｝.mp4"), home.path(kOpening)}));
}

TEST_F(LibraryWindow, DoubleClickPreviewsTheEntry)
{
    open();
    // A double click arrives as press, release, then a second press reported as a double click.
    click(window->lst_allfile, 2);
    QTest::mouseDClick(window->lst_allfile->viewport(), Qt::LeftButton, {}, rowCenter(window->lst_allfile, 2));
    // The preview goes to the recorder from open(), so no player is started. That is why an empty
    // file will do here.
    EXPECT_EQ(previews, (QStringList{QStringLiteral("[110000] J&<Pop>/ABC カタカナ｛full, (long)｝.mp4"), home.path(kKatakana)}));
}

TEST_F(LibraryWindow, RightButtonWithoutASelectionOpensNothing)
{
    open();
    // With nothing selected the right click neither selects the row under it nor opens the menu.
    click(window->lst_allfile, 1, Qt::RightButton);
    EXPECT_FALSE(window->m_RightClick->isVisible());
    EXPECT_EQ(frm_musicmanage::selectedRow(window->lst_allfile), -1);
}

TEST_F(LibraryWindow, SetlistCopyIsReadOnceAtOpening)
{
    home.write("system/setlist.txt", vemo::platform::encodeCp932(QStringLiteral("text(開演)\r\nplay(100000,x)\r\n")));
    open();
    // The setlist editor changes the file after the window opened: the copy wins.
    home.write("system/setlist.txt", "play(100001,changed elsewhere)\r\n");
    click(window->lst_allfile, 2);
    window->addSelectedToSetlist();
    // The copy in memory has no line break at its end, while the file written from it ends with CR
    // LF.
    EXPECT_EQ(window->setlistCopy(), QStringLiteral("text(開演)\r\nplay(100000,x)\r\nplay(110000,ABC カタカナ)"));
    EXPECT_EQ(vemo::platform::decodeText(home.read("system/setlist.txt")),
              QStringLiteral("text(開演)\r\nplay(100000,x)\r\nplay(110000,ABC カタカナ)\r\n"));
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

TEST_F(LibraryWindow, SearchNarrowsAndCloseBringsTheListBack)
{
    // Start mode "1" turns cmd_run on after the scan; otherwise finding it off during the search
    // would prove nothing.
    settings[3] = "1";
    open();
    // The placeholder goes when the box takes the focus and comes back when it leaves empty.
    EXPECT_EQ(window->txt_narrow->text(), QStringLiteral("絞り込み検索"));
    window->txt_narrow->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(window->txt_narrow->text(), QString());
    window->lst_allfile->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(window->txt_narrow->text(), QStringLiteral("絞り込み検索"));

    // Selected before the search, to show that the main list keeps its row while it is hidden and
    // that its song is shown again when the search closes.
    click(window->lst_allfile, 1);
    search("abc");
    EXPECT_TRUE(window->searchShown());
    EXPECT_TRUE(window->lst_allfile_search->isVisible());
    EXPECT_FALSE(window->lst_allfile->isVisible());
    EXPECT_EQ(window->searchResults(), QStringList{QStringLiteral("100000｜abc ｶﾀｶﾅ")});  // case counts
    EXPECT_EQ(window->frameCaption(), QStringLiteral("[abc]の検索結果(1)"));
    // The info goes blank although row 1 is still selected in the hidden list: it follows the list
    // that is shown.
    EXPECT_EQ(window->musicInfo(), blankMusicInfo());
    EXPECT_EQ(frm_musicmanage::selectedRow(window->lst_allfile), 1);  // selection restored
    EXPECT_FALSE(window->cmd_reload->isEnabled());
    EXPECT_FALSE(window->cmd_dbput->isEnabled());
    EXPECT_FALSE(window->cmd_run->isEnabled());

    // Only the title box ticked: the tag "Live" is not searched.
    window->chk_allfile[1]->setChecked(false);
    window->chk_allfile[2]->setChecked(false);
    search("Live");
    EXPECT_TRUE(window->searchResults().isEmpty());
    EXPECT_EQ(window->frameCaption(), QStringLiteral("[Live]の検索結果(0)"));

    // Selecting a result shows it; the menu acts on the results list.
    window->chk_allfile[1]->setChecked(true);
    // The empty text is in each title, so all three songs come back and row 2 of the results is
    // 110000.
    search("");
    EXPECT_EQ(window->searchResults().size(), 3);
    click(window->lst_allfile_search, 2);
    EXPECT_EQ(window->musicInfo(), filledMusicInfo(110000, QStringLiteral("ABC カタカナ"), "", "full, (long)", "0"));
    window->addSelectedToSetlist();
    EXPECT_EQ(home.read("system/setlist.txt"), vemo::platform::encodeCp932(QStringLiteral("play(110000,ABC カタカナ)\r\n")));

    QTest::mouseClick(window->cmd_search_close, Qt::LeftButton);
    EXPECT_FALSE(window->searchShown());
    EXPECT_TRUE(window->lst_allfile->isVisible());
    EXPECT_TRUE(window->cmd_reload->isEnabled());
    EXPECT_TRUE(window->cmd_dbput->isEnabled());
    // Reload and export come back at once, but this button does not, although the start mode
    // allows it. The rescan at the end of this test switches it on again.
    EXPECT_FALSE(window->cmd_run->isEnabled());  // until the next complete scan
    EXPECT_EQ(window->frameCaption(), QStringLiteral("保存済み楽曲一覧(3)"));
    EXPECT_EQ(window->musicInfo(), filledMusicInfo(100001, "Opening", "TV", "TV size", "5"));

    // Without a selection there is no song to show again, and the info gets the short blank form
    // instead of the one used after a scan. The search is already closed here, so closeSearch()
    // also refreshes the info when there is nothing to close.
    window->selectRow(window->lst_allfile, -1);
    window->closeSearch();
    EXPECT_EQ(window->musicInfo(), shortBlankMusicInfo());

    QTest::mouseClick(window->cmd_reload, Qt::LeftButton);
    settle();
    EXPECT_TRUE(window->cmd_run->isEnabled());
}

TEST_F(LibraryWindow, SearchProgressShowsInTheCaption)
{
    open();
    focusSearchBox();
    QStringList captions;
    // The captions the window shows while the search runs.
    const QString before = window->frameCaption();
    // Captions from before the first progress step are skipped by comparing with the old one; the
    // window may already report the search while it still shows the list's caption.
    QObject::connect(window, &frm_musicmanage::stateShown, window, [&] {
        if (window->manager().work() == LibraryManager::Work::Search && window->frameCaption() != before)
            captions << window->frameCaption();
    });
    window->txt_narrow->setText("a");
    QTest::keyClick(window->txt_narrow, Qt::Key_Return);
    settle();
    ASSERT_FALSE(captions.isEmpty());
    // The first of three songs is done and it is a hit: 1 * 100 / 3 gives 33. "a" is found only in
    // "abc", because case counts, so the final count is 1 as well and just the percentage goes.
    EXPECT_EQ(captions.first(), QStringLiteral("[a]の検索結果(1) @33%"));
    EXPECT_EQ(window->frameCaption(), QStringLiteral("[a]の検索結果(1)"));
}

TEST_F(LibraryWindow, RescanCannotStartWhileALoopRuns)
{
    open();
    focusSearchBox();
    int clicksSeen = 0;
    // Whenever the window shows a change while a job runs, "更新" and a rename are tried.
    QObject::connect(window, &frm_musicmanage::stateShown, window, [&] {
        if (window->manager().work() == LibraryManager::Work::None)
            return;
        // Counted so that the check below can tell that the attempts were really made; without a
        // single one the rest would pass for nothing.
        ++clicksSeen;
        EXPECT_FALSE(window->cmd_reload->isEnabled());
        EXPECT_FALSE(window->m_rename->isEnabled());
        window->load_file();      // what a click on "更新" would run
        window->renameSelected();  // and the rename's rescan
    });
    // An answer is ready, so a rename that was wrongly let through would go ahead instead of
    // ending as a cancel. It must still be unused at the end, as no prompt may appear.
    dialogs->textAnswers = {"renamed"};
    QTest::keyClick(window->txt_narrow, Qt::Key_Return);
    settle();
    // The search view is closed before the export, since the export button is off while results
    // are shown. The results themselves stay readable, which the check below relies on.
    window->closeSearch();
    window->exportSongList();
    settle();
    EXPECT_GT(clicksSeen, 0);
    EXPECT_TRUE(window->m_rename->isEnabled());
    EXPECT_TRUE(dialogs->prompts().isEmpty());
    EXPECT_EQ(window->searchResults().size(), 3);  // the empty text finds every title
    EXPECT_EQ(window->songList().size(), 3);
    EXPECT_TRUE(home.exists("list.html"));
}

TEST_F(LibraryWindow, RenameReportsRescansAndKeepsTheReport)
{
    open();
    click(window->lst_allfile, 1);
    dialogs->textAnswers = {QStringLiteral("[100005]Opening【TV】")};
    window->renameSelected();
    settle();
    ASSERT_EQ(dialogs->prompts().size(), 1);
    // titledTexts() joins title and text with "|", so both are checked in one comparison.
    EXPECT_EQ(dialogs->titledTexts(Kind::TextInput)[0], QStringLiteral("ファイル名変更|「ファイル」名を入力してください。ファイル拡張子は自動付与されます\r\nBeforeName > ")
                                       + home.path(kOpening));
    // The box starts with the name without its extension.
    EXPECT_EQ(dialogs->of(Kind::TextInput)[0].defaultAnswer, QStringLiteral("【TV】Opening｛TV size｝"));
    EXPECT_TRUE(home.exists(QStringLiteral("movies/Anime/[100005]Opening【TV】.mp4")));
    EXPECT_FALSE(home.exists(kOpening));
    // The report has to outlast the rescan that the rename starts; a scan would otherwise leave
    // the blank info.
    EXPECT_EQ(window->musicInfo(), renameReport("Anime", QStringLiteral("【TV】Opening｛TV size｝.mp4"),
                                                QStringLiteral("[100005]Opening【TV】.mp4")));
    EXPECT_TRUE(window->songList().contains(QStringLiteral("100001｜Opening")));  // name order: no fixed number
    EXPECT_EQ(window->songList().size(), 3);

    // A rescan with "更新" keeps the report.
    QTest::mouseClick(window->cmd_reload, Qt::LeftButton);
    settle();
    EXPECT_TRUE(isRenameReport(window->musicInfo()));
}

TEST_F(LibraryWindow, RenameCancelRefusalAndExistingTarget)
{
    open();
    click(window->lst_allfile, 0);
    const QString before = window->musicInfo();
    // Used up in this order: cancel, two names that are not plain file names, and the name of the
    // other song's file without its extension. Row 0 stays selected, so each try is about the same
    // song.
    dialogs->textAnswers = {QString(), QStringLiteral("../escape"), QStringLiteral(".."),
                        QStringLiteral("【TV】Opening｛TV size｝")};
    // No settle() is needed: none of the four changes a file, so no rescan is started.
    for (int i = 0; i < 4; ++i)
        window->renameSelected();
    EXPECT_EQ(dialogs->prompts().size(), 4);
    // Four prompts but three messages, so index 2 belongs to the fourth answer.
    ASSERT_EQ(dialogs->messages().size(), 3);  // cancel says nothing
    EXPECT_TRUE(dialogs->messages()[2].contains(QStringLiteral("既にある"))) << dialogs->messages()[2].toStdString();
    EXPECT_TRUE(home.exists(kAbc));
    EXPECT_TRUE(home.exists(kOpening));
    EXPECT_EQ(window->musicInfo(), before);
    EXPECT_EQ(window->songList().size(), 3);
}

TEST_F(LibraryWindow, RenameFromTheResultsRunsTheSearchAgain)
{
    open();
    search("abc");
    click(window->lst_allfile_search, 0);
    dialogs->textAnswers = {QStringLiteral("xyz【Live】")};
    window->renameSelected();
    // One wait covers the rescan and the search that follows it.
    settle();
    EXPECT_TRUE(home.exists(QStringLiteral("movies/Anime/xyz【Live】.mp4")));
    EXPECT_TRUE(window->searchShown());
    EXPECT_TRUE(window->searchResults().isEmpty());  // "abc" is gone
    EXPECT_EQ(window->frameCaption(), QStringLiteral("[abc]の検索結果(0)"));
    EXPECT_EQ(window->musicInfo(), blankMusicInfo());

    // After an empty search the box shows its placeholder again; the rerun still searches "".
    search("");
    window->lst_allfile_search->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(window->txt_narrow->text(), QStringLiteral("絞り込み検索"));
    click(window->lst_allfile_search, 0);
    dialogs->textAnswers = {QStringLiteral("uvw")};
    window->renameSelected();
    settle();
    // The search is repeated with the text it was started with, not with what the box holds now.
    // Searching for the hint text would find nothing.
    EXPECT_EQ(window->searchResults().size(), 3);
    EXPECT_EQ(window->frameCaption(), QStringLiteral("[]の検索結果(3)"));
}

TEST_F(LibraryWindow, ExportWritesTheSameBytesAsTheCommand)
{
    settings[3] = "1";
    open();
    click(window->lst_allfile, 0);
    QTest::mouseClick(window->cmd_dbput, Qt::LeftButton);
    settle();
    const QByteArray fromWindow = home.read("list.html");
    // Needed for the comparison below: two missing or empty pages would also be equal.
    ASSERT_FALSE(fromWindow.isEmpty());
    // The export moves the selection: row 0 was clicked before it, and afterwards the last row is
    // selected while the info is blank.
    EXPECT_EQ(frm_musicmanage::selectedRow(window->lst_allfile), 2);  // last entry
    EXPECT_EQ(window->musicInfo(), blankMusicInfo());
    EXPECT_TRUE(window->cmd_reload->isEnabled());
    EXPECT_TRUE(window->cmd_dbput->isEnabled());
    EXPECT_TRUE(window->cmd_run->isEnabled());

    // Removed first, so the page read next can only have come from exportHtml().
    QFile::remove(home.path("list.html"));
    ASSERT_TRUE(exportHtml(home.path(), 1).ok());
    EXPECT_EQ(home.read("list.html"), fromWindow);
    EXPECT_TRUE(fromWindow.contains(vemo::platform::encodeCp932(QStringLiteral("[曲名順]"))));
    EXPECT_TRUE(fromWindow.contains("J&amp;&lt;Pop&gt;"));

    // A page that cannot be written is reported.
    QFile::remove(home.path("list.html"));
    // A folder with the page's name makes the write fail. The window has to report that once and
    // give its buttons back.
    home.mkdir("list.html");
    window->exportSongList();
    settle();
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(window->cmd_reload->isEnabled());
}

TEST_F(LibraryWindow, DatabaseBuildAsksWritesAndRestoresTheTitle)
{
    settings[3] = "1";
    open();
    // With no answer left the question now counts as No, so the click may ask but must not write
    // the database.
    dialogs->answerWhenNoneLeft = false;
    QTest::mouseClick(window->cmd_run, Qt::LeftButton);
    EXPECT_EQ(dialogs->titledTexts(Kind::Question),
              QStringList{QStringLiteral("DB構築|DB構築を行います\r\n※この処理には数分かかる場合があります")});
    EXPECT_FALSE(home.exists("system/run.db"));

    dialogs->answerWhenNoneLeft = true;
    // Selected only to show that the build clears the selection and sets the short blank info.
    click(window->lst_allfile, 1);
    QStringList titles;
    auto watch = QObject::connect(window, &frm_musicmanage::stateShown, window,
                                  [&] { titles << window->windowTitle(); });
    QTest::mouseClick(window->cmd_run, Qt::LeftButton);
    settle();
    QObject::disconnect(watch);
    // One of three songs written is 33 percent; the title carries the progress and gets its usual
    // text back at the end.
    EXPECT_TRUE(titles.contains(QStringLiteral("DB構築...33%"))) << titles.join(',').toStdString();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("楽曲管理"));
    EXPECT_EQ(frm_musicmanage::selectedRow(window->lst_allfile), -1);
    EXPECT_EQ(window->musicInfo(), shortBlankMusicInfo());
    EXPECT_TRUE(window->cmd_run->isEnabled());
    EXPECT_TRUE(window->cmd_reload->isEnabled());

    // The same bytes as the headless build from a fresh scan.
    const QByteArray fromWindow = home.read("system/run.db");
    vemo::catalogue::SongCatalogue songs;
    ASSERT_TRUE(vemo::catalogue::load_file(songs, home.path(), 1).ok());
    ASSERT_TRUE(vemo::catalogue::writeCatalogueDatabase(songs, home.path()).ok());
    EXPECT_EQ(home.read("system/run.db"), fromWindow);
    // The database begins with the number of songs, with a space on each side, on a line ended by
    // CR LF.
    EXPECT_TRUE(fromWindow.startsWith(" 3 \r\n10"));

    // A file that cannot be written is reported; the window comes back as it was.
    QFile::remove(home.path("system/run.db"));
    home.mkdir("system/run.db");
    QTest::mouseClick(window->cmd_run, Qt::LeftButton);
    settle();
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages()[0].contains("run.db")) << dialogs->messages()[0].toStdString();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("楽曲管理"));
    EXPECT_TRUE(window->cmd_run->isEnabled());
    EXPECT_TRUE(window->cmd_reload->isEnabled());
}

TEST_F(LibraryWindow, RangeFailureClosesTheWindow)
{
    // 000123 lies below the allowed range of 100000 to 899999. The range is checked even in name
    // order, where the number in a file name does not decide the song's number.
    home.write("movies/Anime/[000123]bad.mp4", "");
    open();
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages()[0].contains(QStringLiteral("楽曲番号は100000-899999の範囲で決めてください")));
    EXPECT_FALSE(window->isVisible());
}

TEST_F(LibraryWindow, FolderFailureLeavesTheWindowLoading)
{
    // With "0" the number in a file name counts, so it has to fit the folder: 110001 belongs to
    // the second folder, but the file lies in the first one.
    settings[1] = "0";
    home.write(QStringLiteral("movies/Anime/[110001]stray.mp4"), "");  // prefix 11 is "J&<Pop>"
    open();
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages()[0].contains(QStringLiteral("楽曲番号とフォルダが一致しません")));
    // Unlike the range failure, this one keeps the window open with the loading panel up and the
    // buttons off.
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->frame_loading->isVisible());
    EXPECT_FALSE(window->cmd_reload->isEnabled());
    EXPECT_FALSE(window->cmd_dbput->isEnabled());
    EXPECT_FALSE(window->cmd_run->isEnabled());
    EXPECT_FALSE(window->m_rename->isEnabled());
    // Nothing brings the buttons back; only closing remains.
    window->closeSearch();
    // Closing a search normally switches the buttons on again. After a failed scan neither that
    // nor a new search may do so, or the user could work with a catalogue that was not fully read.
    search("a");
    EXPECT_FALSE(window->cmd_reload->isEnabled());
    EXPECT_FALSE(window->searchShown());
    window->close();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(LibraryWindow, ClosingDuringTheScanStopsItThenCloses)
{
    open(false);
    int scansEnded = 0;
    QObject::connect(window, &frm_musicmanage::scanFinished, window, [&] { ++scansEnded; });
    window->onFileloadTick();
    // The scan has to be still running here, otherwise closing would have nothing to stop.
    ASSERT_EQ(window->manager().work(), LibraryManager::Work::Scan);
    window->close();  // the scan's thread has ended when close returns
    EXPECT_EQ(window->manager().work(), LibraryManager::Work::None);
    EXPECT_FALSE(window->isVisible());
    // Runs the event loop for a moment, so that an end signal still waiting in the queue would be
    // delivered and counted.
    vemo::test::runFor(100);
    EXPECT_EQ(scansEnded, 0);
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

// While the database is written the window's thread runs its events (each progress step arrives
// as one): the buttons that would start other work are off, a second start is refused without a
// question, and the end is as before.
TEST_F(LibraryWindow, WindowAnswersWhileTheDatabaseIsBuilt)
{
    // Enough songs for each whole percentage to occur: with the three from SetUp there are 3003,
    // about 30 for each percent. The 3002 in "Anime" fit into its block from 100000 to 109999.
    for (int i = 0; i < 3000; ++i)
        home.write(QStringLiteral("movies/Anime/song%1.mp4").arg(i), "");
    settings[3] = "1";
    open();
    ASSERT_EQ(window->songList().size(), 3003);
    QStringList titles;
    QStringList infoDuringBuild;
    bool clicked = false;
    QObject::connect(window, &frm_musicmanage::stateShown, window, [&] {
        if (window->manager().work() != LibraryManager::Work::Build)
            return;
        titles << window->windowTitle();
        // The flag is set before the clicks are made, so a stateShown that comes while they are
        // handled does not click again. Two different rows are used because the info must follow
        // the click and not just stay filled.
        if (!std::exchange(clicked, true)) {  // a click on a song still shows what it is
            for (int row : {2, 1}) {
                click(window->lst_allfile, row);
                infoDuringBuild << window->musicInfo();
            }
        }
        EXPECT_FALSE(window->cmd_run->isEnabled());
        EXPECT_FALSE(window->cmd_reload->isEnabled());
        EXPECT_FALSE(window->cmd_dbput->isEnabled());
        // All three calls are made directly, since a disabled button would not pass a click on.
        // Yes is the default answer, so a build that was let through would show up as a second
        // question.
        window->buildDatabase();  // refused without a question
        window->exportSongList();
        window->load_file();
    });
    QTest::mouseClick(window->cmd_run, Qt::LeftButton);
    // The click returns while the build is still running, so the work goes on beside the window's
    // event loop.
    EXPECT_EQ(window->manager().work(), LibraryManager::Work::Build);
    settle();
    // Every percentage, in order, each shown while the build still ran.
    QStringList expected{QStringLiteral("DB構築...0%")};
    for (int percent = 1; percent <= 100; ++percent)
        expected << QStringLiteral("DB構築...%1%").arg(percent);
    // The window can report the same percentage several times. Only the first of each is kept and
    // their order stays, so a skipped or late step still makes the comparison fail.
    titles.removeDuplicates();
    EXPECT_EQ(titles, expected);
    EXPECT_EQ(dialogs->questions().size(), 1);
    ASSERT_EQ(infoDuringBuild.size(), 2);
    EXPECT_NE(infoDuringBuild[0], infoDuringBuild[1]);
    EXPECT_NE(infoDuringBuild[1], blankMusicInfo());
    // No page exists, so the export calls made during the build were refused as well.
    EXPECT_FALSE(home.exists("list.html"));
    EXPECT_TRUE(home.read("system/run.db").startsWith(" 3003 \r\n"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("楽曲管理"));
    EXPECT_EQ(window->songList().size(), 3003);
    EXPECT_TRUE(window->cmd_run->isEnabled());
}
