/*
 * Drives the main window, the splash and the settings dialog as an operator would and reads the
 * results from widgets, files and a fake shell. The shell records message boxes, opened pages and
 * exit codes, so no test blocks on a dialog or ends the process. Settings travel in two steps:
 * closing the dialog copies its choices into the store in memory, and closing the main window
 * writes that store to disk. The tests run no event loop of their own, so they call the splash's
 * tick directly and flush deferred deletes by hand. The application folder is process-wide, so a
 * guard object points it at a temporary folder and clears it again.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSet>

#include "FakeShell.h"
#include "app/SettingsStore.h"
#include "app/Startup.h"
#include "app/ui/frm_logo.h"
#include "app/ui/frm_main.h"
#include "app/ui/frm_systemsetting.h"
#include "platform/AppFolder.h"
#include "support/TestSupport.h"

using namespace vemo::app;
using vemo::platform::MessageIcon;
using vemo::test::FakeShell;
using vemo::test::TempHome;

namespace {

// Objects released with deleteLater are destroyed only when their DeferredDelete event is
// delivered. A null receiver covers every object of this thread, so this call stands in for the
// event loop.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// An application folder holding the shipped advertisement.
struct Installed {
    TempHome home;
    Installed(bool withAdvertisement = true)
    {
        // Without the advertisement not even "system" is made, so a test can tell whether start()
        // created folders itself.
        if (withAdvertisement) {
            // QFile::copy does not create missing folders, so the target folder has to exist
            // first.
            home.mkdir("system");
            QFile::copy(QStringLiteral(VEMO_SHIPPED_ADVERTISEMENT),
                        home.path("system/default.mp4"));
        }
        vemo::platform::setAppFolder(home.path());
    }
    // The destructor body runs before the members are destroyed, so the global path is cleared
    // while the temporary folder still exists.
    ~Installed() { vemo::platform::setAppFolder(QString()); }
};

const char* kIni = "system/setting.ini";

// Distinct colours and pixels differing from the corner (background) colour.
struct Look {
    int colours = 0;
    // Share of the whole image, from 0 to 1.
    double foreground = 0;
};
Look lookOf(const QImage& image)
{
    Look look;
    QSet<QRgb> colours;
    // Two pixels in from the bottom right corner lies inside the outermost row and column, where
    // the splash draws its border. The image must be at least 2 by 2 pixels.
    const QRgb background = image.pixel(image.width() - 2, image.height() - 2);
    qint64 differing = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            colours.insert(c);
            // The comparison adds 1 for a different pixel and 0 for an equal one.
            differing += c != background;
        }
    look.colours = colours.size();
    // A 100 by 50 image with 100 differing pixels gives 100 / 5000 = 0.02. The cast comes before
    // the division, which would otherwise cut the result down to 0.
    look.foreground = double(differing) / (image.width() * image.height());
    return look;
}

}  // namespace

TEST(MainWindowStartup, MissingAdvertisementClosesSplashThenEndsWithoutFolders)
{
    Installed installed(false);
    FakeShell shell;
    frm_main w(shell, &shell);
    EXPECT_FALSE(w.start());
    // ASSERT rather than EXPECT: with no box recorded, the index 0 used below would be out of
    // range.
    ASSERT_EQ(shell.boxes.size(), 1);
    EXPECT_EQ(shell.boxes[0].icon, MessageIcon::Error);
    EXPECT_EQ(shell.boxes[0].title, "エラー");
    // With no file at all the bracket shows 100; the next test finds the real byte count there for
    // a file that exists.
    EXPECT_EQ(shell.boxes[0].text, "エラーコード：ER-04\n広告動画不正ErrPropaty[100]");
    EXPECT_FALSE(shell.splashVisible[0]);
    EXPECT_FALSE(w.isVisible());
    // The fixture made no "system" folder here, so finding one would mean that start() created
    // folders before it checked the advertisement.
    EXPECT_FALSE(installed.home.exists("system"));
    EXPECT_FALSE(installed.home.exists("movies"));
}

TEST(MainWindowStartup, WrongAdvertisementSizeIsNamed)
{
    Installed installed(false);
    // Five bytes, which is the 5 expected in the message. Writing the file brings "system" into
    // being, so only "movies" can still show that start() stopped early.
    installed.home.write("system/default.mp4", "12345");
    FakeShell shell;
    frm_main w(shell, &shell);
    EXPECT_FALSE(w.start());
    ASSERT_EQ(shell.boxes.size(), 1);
    EXPECT_EQ(shell.boxes[0].text, "エラーコード：ER-04\n広告動画不正ErrPropaty[5]");
    EXPECT_FALSE(installed.home.exists("movies"));
}

TEST(MainWindowStartup, MissingFontsWarnAfterTheSplashClosesThenTheWindowOpens)
{
    Installed installed;
    FakeShell shell;
    // This list lacks both fonts named in the message. Unlike a bad advertisement, missing fonts
    // do not stop the start: start() returns true and the folders and the settings file are made.
    shell.fonts = {"DejaVu Sans"};
    frm_main w(shell, &shell);
    ASSERT_TRUE(w.start());
    ASSERT_EQ(shell.boxes.size(), 1);
    EXPECT_EQ(shell.boxes[0].text,
              "エラーコード：ER-02\nフォント「メイリオ」「Noto Sans CJK JP」がインストールされていません");
    EXPECT_FALSE(shell.splashVisible[0]);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(QFileInfo(installed.home.path("movies")).isDir());
    EXPECT_TRUE(installed.home.exists(kIni));
}

TEST(MainWindowStartup, QuietStartShowsWindowSplashAndStartsTheUpdateTimer)
{
    Installed installed;
    // The lines are the version, the online ID, four number entries and the folder. Version 2.00
    // is accepted as it stands, so no reset message disturbs the quiet start.
    installed.home.write(kIni, "2.00\r\nmy-id\r\n0\r\n0\r\n0\r\n0\r\n/w\r\n");
    FakeShell shell;
    frm_main w(shell, &shell);
    ASSERT_TRUE(w.start());
    EXPECT_TRUE(shell.boxes.isEmpty());
    EXPECT_EQ(w.windowTitle(), "vemo =べも= (Ver 2.00)");
    ASSERT_NE(w.splash(), nullptr);
    EXPECT_TRUE(w.splash()->isVisible());
    EXPECT_TRUE(w.isVisible());
    // No events are processed between start() and these checks, so the 1 ms single-shot timer is
    // still pending. Running the event loop before this point could let it fire.
    EXPECT_TRUE(w.tmr_act.isActive());
    EXPECT_TRUE(w.tmr_act.isSingleShot());
    EXPECT_EQ(w.tmr_act.interval(), 1);
    EXPECT_EQ(w.lbl_info->text(), "ネットワークに接続しています...");
    EXPECT_EQ(w.lbl_info->tag, "0");
    EXPECT_EQ(w.logic().startupOnlineId(), "my-id");
    EXPECT_EQ(w.frame_info->title(), "Information");
    // The panel names the folder in use.
    EXPECT_EQ(w.lbl_home->toolTip(), "フォルダ：" + installed.home.path() + " (プログラムのフォルダ)");
    EXPECT_TRUE(w.lbl_home->text().startsWith("フォルダ："));

    // The splash closes itself and leaves the main window in front.
    w.splash()->onUnloadTick();
    // The tick only schedules the deletion. Without this flush the null check below would run
    // before the splash is gone.
    flushDeletes();
    EXPECT_EQ(w.splash(), nullptr);
    EXPECT_TRUE(w.isVisible());

    // The window is drawn: menu bar, frame and the panel text.
    const Look look = lookOf(w.grab().toImage());
    // Lower bounds leave room for differences between styles and fonts; an empty window would have
    // one colour and a foreground of 0.
    EXPECT_GE(look.colours, 8);
    EXPECT_GT(look.foreground, 0.02);
}

TEST(MainWindowStartup, TheInformationPanelNamesTheUsersDataFolder)
{
    Installed installed;
    // Replaces the folder set by the fixture with the same path but another kind, so the words in
    // brackets are what changes compared with the quiet start.
    vemo::platform::setHomeFolder({installed.home.path(), vemo::platform::HomeKind::UserData});
    FakeShell shell;
    frm_main w(shell, &shell);
    ASSERT_TRUE(w.start());
    // The tooltip carries the full path, while the label text may be shortened.
    EXPECT_EQ(w.lbl_home->toolTip(), "フォルダ：" + installed.home.path() + " (ユーザーのデータフォルダ)");
    // A long path is shortened in the middle to fit, never cut off at its end.
    EXPECT_TRUE(w.lbl_home->text().endsWith("(ユーザーのデータフォルダ)")) << w.lbl_home->text().toStdString();
    // Measured with the label's own font, so the check holds whatever the length of the temporary
    // path.
    EXPECT_LE(w.lbl_home->fontMetrics().horizontalAdvance(w.lbl_home->text()), w.lbl_home->width());
    // The home folder outlives this test, so it is set back to an empty path and the Portable kind
    // for the tests that follow.
    vemo::platform::setHomeFolder({QString(), vemo::platform::HomeKind::Portable});
}

TEST(MainWindowStartup, ResetShowsTheInformationMessage)
{
    Installed installed;
    // 1.99 is below the accepted 2.00, so the stored ID "old" is dropped and "guest" takes its
    // place.
    installed.home.write(kIni, "1.99\r\nold\r\n");
    FakeShell shell;
    frm_main w(shell, &shell);
    ASSERT_TRUE(w.start());
    ASSERT_EQ(shell.boxes.size(), 1);
    EXPECT_EQ(shell.boxes[0].icon, MessageIcon::Information);
    EXPECT_EQ(shell.boxes[0].title, "初期化");
    EXPECT_EQ(shell.boxes[0].text, "バージョン違いを検出したため、システム構成を初期化しました");
    EXPECT_FALSE(shell.splashVisible[0]);
    EXPECT_EQ(w.logic().startupOnlineId(), "guest");
}

TEST(MainWindowPanel, ClickOnTheInformationPanelIsReported)
{
    FakeShell shell;
    frm_main w(shell, &shell);
    int clicks = 0;
    QObject::connect(w.lbl_info, &InfoLabel::clicked, [&] { ++clicks; });
    const QPointF inside(5, 5);
    const QPointF outside(-5, -5);
    // One full press and release at each point: (5, 5) counts as a click and (-5, -5) does not,
    // which gives the single click expected at the end.
    for (const QPointF& at : {inside, outside}) {
        QMouseEvent press(QEvent::MouseButtonPress, at, w.lbl_info->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // In Qt the buttons argument describes the state after the event, so a release of the only
        // pressed button carries NoButton.
        QMouseEvent release(QEvent::MouseButtonRelease, at, w.lbl_info->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        // sendEvent hands the event straight to the label without hit testing. This is how a point
        // outside the label reaches it, and the handler has finished when the call returns.
        QApplication::sendEvent(w.lbl_info, &press);
        QApplication::sendEvent(w.lbl_info, &release);
    }
    EXPECT_EQ(clicks, 1) << "a release outside the panel is no click";
}

TEST(MainWindowMenus, CaptionsAndAccelerators)
{
    FakeShell shell;
    frm_main w(shell, &shell);
    // The menus are flattened into one list: a top menu stands without indent, its items follow
    // with two spaces, and a separator becomes "-". One comparison then covers captions, order and
    // accelerators.
    QStringList tree;
    for (QAction* top : w.menuBar()->actions()) {
        tree << top->text();
        for (QAction* item : top->menu()->actions())
            tree << "  " + (item->isSeparator() ? QString("-") : item->text());
    }
    EXPECT_EQ(tree, (QStringList{"実行(&R)", "  通常起動(&R)", "  デバッグ起動(&D)", "  -", "  終了(&Q)",
                                 "ツール(&T)", "  楽曲管理(&M)", "  システム構成(&S)", "  セットリスト管理(&L)",
                                 "  -", "  ウェブ設定(&W)", "  ウェブ予約ページ(&P)", "ヘルプ(&H)", "  ヘルプ(&H)", "  -",
                                 "  バージョン情報(&A)"}));
}

TEST(MainWindowMenus, ItemsOfOtherWindowsWaitForTheirOpener)
{
    FakeShell shell;
    frm_main w(shell, &shell);
    // These six start disabled and are enabled once an opener is registered for them. The system
    // settings item needs no opener.
    for (QAction* a : {w.m_defaultrun, w.m_debugrun, w.m_musicmanage, w.mSetlistmanage, w.m_websetting, w.m_webpage})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(w.m_systemsetting->isEnabled());

    int manager = 0, normal = 0, debug = 0;
    // Registering an opener enables its item at once. This item stays enabled after it was used,
    // so two triggers give a count of 2, unlike the run items below.
    w.logic().setOpener(MenuAction::MusicManage, [&] { ++manager; });
    EXPECT_TRUE(w.m_musicmanage->isEnabled());
    w.m_musicmanage->trigger();
    w.m_musicmanage->trigger();
    EXPECT_EQ(manager, 2);

    // Only the normal run is registered: the debug item stays disabled.
    w.logic().setOpener(MenuAction::DefaultRun, [&] { ++normal; });
    EXPECT_TRUE(w.m_defaultrun->isEnabled());
    EXPECT_FALSE(w.m_debugrun->isEnabled());
    w.logic().setOpener(MenuAction::DebugRun, [&] { ++debug; });
    w.m_debugrun->trigger();
    EXPECT_EQ(debug, 1);
    // A show is running: both run items are disabled and a second start is impossible.
    EXPECT_FALSE(w.m_defaultrun->isEnabled());
    EXPECT_FALSE(w.m_debugrun->isEnabled());
    // Triggering a disabled QAction does nothing, so the counter stays 0 although an opener is
    // registered.
    w.m_defaultrun->trigger();
    EXPECT_EQ(normal, 0);
    // The show ended.
    w.logic().setRunItemsEnabled(true);
    EXPECT_TRUE(w.m_defaultrun->isEnabled());
    w.m_defaultrun->trigger();
    EXPECT_EQ(normal, 1);
    // The normal run started just above blocks the debug item again, so starting either one
    // disables both.
    EXPECT_FALSE(w.m_debugrun->isEnabled());
}

TEST(MainWindowMenus, HelpOpensThePageOrSaysWhyNot)
{
    Installed installed;
    FakeShell shell;
    frm_main w(shell, &shell);
    w.m_htmlhelp->trigger();  // no help/readme.html yet
    ASSERT_EQ(shell.boxes.size(), 1);
    EXPECT_EQ(shell.boxes[0].title, "エラー");
    EXPECT_TRUE(shell.boxes[0].text.contains("readme.html"));
    EXPECT_TRUE(shell.opened.isEmpty());

    // The same window now finds the page, so the file is looked up at each trigger and not once at
    // construction.
    installed.home.write("help/readme.html", "<html></html>");
    w.m_htmlhelp->trigger();
    ASSERT_EQ(shell.opened.size(), 1);
    EXPECT_EQ(shell.opened[0], QUrl::fromLocalFile(installed.home.path("help/readme.html")));
    // Still the box from the first attempt: a page that opens adds no message.
    EXPECT_EQ(shell.boxes.size(), 1);

    shell.openResult = false;  // no browser
    w.m_htmlhelp->trigger();
    EXPECT_EQ(shell.boxes.size(), 2);
}

TEST(MainWindowMenus, VersionItemShowsTheSplashAgainWithANewTip)
{
    FakeShell shell;
    // The draws are used in this order: 0.0 selects tip 0 and 0.9 selects tip 4.
    shell.randoms = {0.0, 0.9};
    frm_main w(shell, &shell);
    w.m_ver->trigger();
    frm_logo* first = w.splash();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->tipIndex(), 0);
    w.m_ver->trigger();  // still open: brought forward, no new draw
    EXPECT_EQ(w.splash(), first);
    first->onUnloadTick();
    // The window must have let go of the first splash before the next trigger, or that trigger
    // would bring the old one forward again.
    flushDeletes();
    w.m_ver->trigger();
    ASSERT_NE(w.splash(), nullptr);
    EXPECT_EQ(w.splash()->tipIndex(), 4);
    // Three triggers used up the two draws; the one that met an open splash took none.
    EXPECT_TRUE(shell.randoms.empty());
}

TEST(MainWindowClose, ClosingSavesQuitDoesNot)
{
    Installed installed;
    FakeShell shell;
    frm_main w(shell, &shell);
    ASSERT_TRUE(w.start());
    // Read after start(), because start() is what creates the settings file in this folder.
    const QByteArray before = installed.home.read(kIni);

    frm_systemsetting* dialog = w.openSystemSetting();
    ASSERT_NE(dialog, nullptr);
    dialog->opt_run[1]->click();
    dialog->txt_online_path->setText("/srv/ショー");
    dialog->close();
    // Closing the dialog has already changed the store in memory, so the unchanged file below
    // shows that quitting skips the save and not that there was nothing to save.
    EXPECT_EQ(w.logic().settings().entry(SettingEntry::startMode), "1");

    // "終了(&Q)": the program ends and the file keeps its old content.
    w.m_quit->trigger();
    EXPECT_EQ(shell.exits, QList<int>{0});
    EXPECT_EQ(installed.home.read(kIni), before);

    // Closing the window: the changes are saved, then the program ends.
    w.close();
    // The fake shell only notes the exit code, so the window outlives the quit above and can still
    // be closed, adding a second 0.
    EXPECT_EQ(shell.exits, (QList<int>{0, 0}));
    // peek reads the file afresh, so these values come from disk and not from the window's own
    // store.
    const SettingsStore saved = SettingsStore::peek(installed.home.path());
    EXPECT_EQ(saved.entry(SettingEntry::startMode), "1");
    EXPECT_EQ(saved.entry(SettingEntry::onlineFolder), "/srv/ショー");
}

TEST(MainWindowClose, DialogStillOpenDoesNotWriteBack)
{
    Installed installed;
    FakeShell shell;
    frm_main w(shell, &shell);
    ASSERT_TRUE(w.start());
    frm_systemsetting* dialog = w.openSystemSetting();
    dialog->opt_res[1]->click();
    w.close();
    EXPECT_EQ(shell.exits, QList<int>{0});
    // The click lives in the dialog until the dialog itself closes, so the save writes the value
    // the store already had.
    EXPECT_EQ(SettingsStore::peek(installed.home.path()).entry(SettingEntry::listDisplayMode), "0");
}

TEST(MainWindowClose, UnwritableSettingsAreReportedOnClose)
{
    Installed installed;
    FakeShell shell;
    frm_main w(shell, &shell);
    ASSERT_TRUE(w.start());
    // The settings file has become a folder: the save fails and says so, the program still ends.
    QFile::remove(installed.home.path(kIni));
    // Making "x" below it turns the settings path itself into a folder. The settings were loaded
    // normally by start(), so here only the save can fail.
    installed.home.mkdir(QString(kIni) + "/x");
    w.close();
    ASSERT_EQ(shell.boxes.size(), 1);
    EXPECT_EQ(shell.boxes[0].title, "エラー");
    EXPECT_TRUE(shell.boxes[0].text.contains(installed.home.path(kIni)));
    EXPECT_EQ(shell.exits, QList<int>{0});
}

// A settings file that exists but cannot be read is the operator's: the run goes on with the
// defaults, says so once at start, and closing the window leaves the file (or folder) as it was.
TEST(MainWindowClose, SettingsThatCouldNotBeReadAreNeverWritten)
{
    const QByteArray valid("2.00\r\nmy-online-id\r\n1\r\n1\r\n1\r\n1\r\n/srv/online\r\n");
    QByteArray huge = valid;  // above the read limit: 70 MB
    // Pads the content to exactly 70 * 1024 * 1024 = 73400320 bytes. The leading lines remain
    // valid settings, so the size alone makes the file unreadable.
    huge.append(QByteArray(70 * 1024 * 1024 - huge.size(), 'x'));
    struct Case {
        const char* what;
        QByteArray bytes;  // empty: the settings path is a folder
    } const cases[] = {
        {"70 MB", huge},
        {"a folder", {}},
        {"a byte that does not decode", QByteArray("2.00\r\nid\xFD\r\n1\r\n1\r\n1\r\n1\r\n/w\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Installed installed;
        if (c.bytes.isEmpty()) {
            installed.home.mkdir(QString(kIni));
            // A file inside the folder shows later that the folder was not emptied or replaced.
            installed.home.write(QString(kIni) + "/inside", "kept");
        } else {
            installed.home.write(kIni, c.bytes);
        }
        FakeShell shell;
        frm_main w(shell, &shell);
        ASSERT_TRUE(w.start());
        ASSERT_EQ(shell.boxes.size(), 1);
        EXPECT_EQ(shell.boxes[0].title, "エラー");
        EXPECT_TRUE(shell.boxes[0].text.contains(QStringLiteral("標準の設定で続けます")));
        EXPECT_TRUE(shell.boxes[0].text.contains(QStringLiteral("この設定は保存されず")));
        // In the 70 MB case the file does begin with a usable ID, yet none of it is taken: an
        // unreadable file gives the defaults as a whole.
        EXPECT_EQ(w.logic().settings().entry(SettingEntry::onlineId), "guest");

        // Options changed during the run stay in memory only.
        w.logic().settings().setId("someone-else");
        w.close();
        EXPECT_EQ(shell.exits, QList<int>{0});
        // Still the one box from the start: skipping the save is not reported again.
        EXPECT_EQ(shell.boxes.size(), 1);
        if (c.bytes.isEmpty()) {
            EXPECT_TRUE(QFileInfo(installed.home.path(kIni)).isDir());
            EXPECT_EQ(installed.home.read(QString(kIni) + "/inside"), QByteArray("kept"));
        } else {
            EXPECT_TRUE(installed.home.read(kIni) == c.bytes);  // not printed: 70 MB
        }
        // The two entries are the advertisement and the settings path. Hidden names are listed as
        // well, so a leftover dot file would make it three.
        EXPECT_EQ(QDir(installed.home.path("system")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 2)
            << "no temporary file left beside the settings";
    }
}

TEST(SplashWindow, ShowsVersionAndTipAndIsDrawn)
{
    // The argument is the random draw; 0.3 leads to tip 1.
    frm_logo splash(0.3);
    EXPECT_EQ(splash.tipIndex(), 1);
    EXPECT_EQ(splash.lbl_tips->text(), "★T i p s★\n【　】で括るとタグを付けることができます");
    EXPECT_TRUE(splash.lbl_appinfo->text().contains("System Ver2.00"));
    EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    // The timer runs from construction on; the splash has not been shown here.
    EXPECT_TRUE(splash.tmr_unload.isActive());
    EXPECT_EQ(splash.tmr_unload.interval(), 3000);
    ASSERT_FALSE(splash.img_logo->pixmap().isNull()) << "logo resource missing";

    const QImage image = splash.grab().toImage();
    const Look look = lookOf(image);
    EXPECT_GE(look.colours, 50) << "logo artwork and text";
    EXPECT_GT(look.foreground, 0.15);
    // The border (shp_frame) is drawn along the edges.
    EXPECT_EQ(QColor(image.pixel(image.width() / 2, 0)), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(0, image.height() / 2)), QColor(Qt::black));
}

TEST(SettingsDialog, LoadsChoicesAndWritesThemBackOnClose)
{
    TempHome home;
    // The values below are, in order, the ID, music numbering, comment, run mode, list display and
    // folder. "abc" and "2" are the two that fall back to option 0.
    SettingsStore store = SettingsStore::defaults(home.path());
    // Entries that are neither 0 nor 1 select option 0.
    store.replaceAll({"id", "1", "abc", "1", "2", "/x"});
    auto* dialog = new frm_systemsetting(store);
    EXPECT_EQ(dialog->windowTitle(), "システム構成");
    EXPECT_TRUE(dialog->opt_musicnumbering[1]->isChecked());
    EXPECT_TRUE(dialog->opt_comment[0]->isChecked());
    EXPECT_TRUE(dialog->opt_run[1]->isChecked());
    EXPECT_TRUE(dialog->opt_res[0]->isChecked());
    EXPECT_EQ(dialog->txt_online_path->text(), "/x");
    EXPECT_EQ(dialog->opt_run[1]->text(), "スマート（要DB構築）");
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMinimizeButtonHint);

    dialog->opt_comment[1]->click();
    dialog->opt_musicnumbering[0]->click();
    dialog->txt_online_path->clear();
    dialog->close();  // deletes itself
    // The display entry was "2" and nobody touched it, yet it comes back as "0": closing writes
    // the button that is checked, not the text that was loaded.
    EXPECT_EQ(store.entries(), (QStringList{"id", "0", "1", "1", "0", ""}));

    // Open and close without changes: the same six values.
    dialog = new frm_systemsetting(store);
    dialog->close();
    EXPECT_EQ(store.entries(), (QStringList{"id", "0", "1", "1", "0", ""}));
    // Both closed dialogs are destroyed here, while the store they were built on still exists.
    flushDeletes();
}

TEST(SettingsDialog, TheShowScreenIsChosenAmongTheConnectedScreensAndKeptInPlayerIni)
{
    TempHome home;
    home.mkdir("system");
    // A line in another section, used to show that saving the screen keeps what it does not own.
    home.write("system/player.ini", "[player]\r\nhardware_decoding=no\r\n");
    SettingsStore store = SettingsStore::defaults(home.path());
    auto* dialog = new frm_systemsetting(store, nullptr, home.path());
    QComboBox* choice = dialog->cmb_showscreen;
    // 自動 first and chosen, then every connected screen by name and size.
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Entry 0 is the automatic choice, so screen i of the list stands at index i + 1.
    ASSERT_EQ(choice->count(), 1 + screens.size());
    EXPECT_EQ(choice->currentText(), "自動（標準）");
    const QScreen* screen = screens.first();
    // A screen without a name is shown and kept by its number.
    const QString kept = screen->name().isEmpty() ? QStringLiteral("1") : screen->name();
    EXPECT_EQ(choice->itemText(1), QStringLiteral("%1 (%2×%3)")
                                       .arg(screen->name().isEmpty() ? QStringLiteral("画面1") : screen->name())
                                       .arg(screen->geometry().width())
                                       .arg(screen->geometry().height()));
    choice->setCurrentIndex(1);
    dialog->close();
    flushDeletes();
    // The file keeps its other lines; the settings store has no part in it.
    const QString file = QString::fromUtf8(home.read("system/player.ini"));
    EXPECT_TRUE(file.contains("hardware_decoding=no")) << file.toStdString();
    EXPECT_TRUE(file.contains("[show]\r\nscreen=" + kept + "\r\n")) << file.toStdString();
    // The store still equals the defaults, as the screen is kept in player.ini alone.
    EXPECT_EQ(store.entries(), SettingsStore::defaults(home.path()).entries());

    // The next opening (a restart reads the same file) shows the choice.
    dialog = new frm_systemsetting(store, nullptr, home.path());
    EXPECT_EQ(dialog->cmb_showscreen->currentIndex(), 1);
    EXPECT_EQ(dialog->showScreen(), kept);
    dialog->close();
    flushDeletes();

    // A screen named in the file that is not connected stays chosen, marked as such, until the
    // operator picks another; 自動 empties the entry.
    home.write("system/player.ini", "[show]\r\nscreen=HDMI-9\r\n");
    // The rewritten file holds only the show section, which is why the final comparison can cover
    // its whole content.
    dialog = new frm_systemsetting(store, nullptr, home.path());
    EXPECT_EQ(dialog->cmb_showscreen->currentText(), "HDMI-9（未接続）");
    EXPECT_EQ(dialog->showScreen(), "HDMI-9");
    // Index 0 is the automatic entry. Choosing it keeps the key and empties its value.
    dialog->cmb_showscreen->setCurrentIndex(0);
    dialog->close();
    flushDeletes();
    EXPECT_EQ(QString::fromUtf8(home.read("system/player.ini")), "[show]\r\nscreen=\r\n");
}

TEST(SettingsDialog, OpeningTwiceBringsTheSameDialogForward)
{
    FakeShell shell;
    frm_main w(shell, &shell);
    frm_systemsetting* first = w.openSystemSetting();
    EXPECT_EQ(w.openSystemSetting(), first);
    first->close();
    // Until the closed dialog is really gone, the window could still hand it out instead of
    // building a new one.
    flushDeletes();
    w.logic().settings().setId("changed-elsewhere");
    frm_systemsetting* second = w.openSystemSetting();
    // Comparing the pointers would prove nothing, since a freed address can be used again. The new
    // ID shows that the second dialog loaded the current settings.
    EXPECT_EQ(second->state().id, "changed-elsewhere");
}
