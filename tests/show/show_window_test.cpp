// The show window on Qt's offscreen platform with players that need no display: opening,
// geometry, a reservation typed into the input line, and the two ways the show ends.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>

#include "platform/AppFolder.h"
#include "platform/TextCodec.h"
#include "show/ui/frm_playing.h"
#include "show/ui/frm_run.h"
#include "show/ui/frm_run_top.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"

using namespace vemo::show;

namespace {

struct WindowRig {
    WindowRig()
    {
        vemo::platform::setAppFolder(home.path());
        home.write(QStringLiteral("system/default.mp4"),
                   [] {
                       QFile f(vemo::test::fixturePath(QStringLiteral("media/ad1s.mp4")));
                       return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                   }());
        home.mkdir(QStringLiteral("movies/10 Anime"));
        home.mkdir(QStringLiteral("movies/11 Pops"));
        home.write(QStringLiteral("movies/12 Rock/[123456]夜に駆ける.mp4"), "");
        settings = {"guest", "0", "0", "0", "0", home.path(QStringLiteral("web/vemo"))};
    }
    frm_run* open(bool debugRun)
    {
        RunOptions options;
        options.debugRun = debugRun;
        options.settingsEntry = [this](int n) { return settings.value(n); };
        options.onEnded = [this] { ++ended; };
        options.showCatalogueMessage = [this](const QString& m) { messages << m; };
        options.endProgram = [this] { ++programEnds; };
        options.videoSurface = false;
        window = frm_run::open(options);
        // The start tick, 1 ms after the window has opened.
        window->controller().onActiveTick();
        EXPECT_TRUE(waitUntilLoaded(window->controller()));
        return window;
    }
    void key(int qtKey, const QString& text = {}, bool autoRepeat = false)
    {
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text, autoRepeat);
        QApplication::sendEvent(window->txt_input, &press);
    }
    void type(const QString& digits)
    {
        for (QChar c : digits)
            key(Qt::Key_0 + (c.unicode() - u'0'), QString(c));
    }
    static void deleteLaterNow() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    vemo::test::TempHome home;
    QStringList settings;
    QPointer<frm_run> window;
    int ended = 0;
    int programEnds = 0;
    QStringList messages;
};

TEST(ShowWindow, TypedReservationReachesTheListAndTheSnapshot)
{
    WindowRig rig;
    frm_run* w = rig.open(false);
    ASSERT_TRUE(rig.messages.isEmpty());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->txt_input->isVisible() || w->txt_input->isVisibleTo(w));
    MarqueeBar& bar = w->runTop()->bar();
    EXPECT_EQ(bar.text(), QStringLiteral("べもあくてぃーぶ！"));
    EXPECT_TRUE(w->runTop()->isVisible());
    EXPECT_TRUE(w->playing()->isVisible());
    EXPECT_EQ(w->gomMain().mediaFile(), rig.home.path(QStringLiteral("system/default.mp4")));

    // The window overlaps each screen edge; the bar sits at its corner.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(w->geometry(), screen.adjusted(-1, -1, 1, 1));
    EXPECT_EQ(w->runTop()->geometry().topLeft(), w->geometry().topLeft());
    EXPECT_EQ(w->runTop()->width(), w->width());
    EXPECT_FALSE(w->windowState() & Qt::WindowFullScreen);
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_LT(w->txt_input->geometry().bottom(), 0);  // out of sight

    rig.type(QStringLiteral("123456"));
    EXPECT_EQ(w->txt_input->text(), QStringLiteral("123456"));
    EXPECT_EQ(bar.text(), QStringLiteral("入力中 ＞ 12-3456　Press Enter!"));
    rig.type(QStringLiteral("7"));  // a seventh digit is not taken
    EXPECT_EQ(w->txt_input->text(), QStringLiteral("123456"));
    rig.key(Qt::Key_Return, QStringLiteral("\r"));

    EXPECT_TRUE(w->txt_input->text().isEmpty());
    EXPECT_EQ(bar.text(), QStringLiteral("受付(01) ＞ 12-3456 夜に駆ける"));
    EXPECT_EQ(w->controller().state().queue.count(), 1);
    EXPECT_TRUE(w->playing()->lbl_list[0]->text().contains(QStringLiteral("\n1/12-3456/夜に駆ける\n")));
    // The 51 lines of each column fit the list window.
    for (QLabel* column : w->playing()->lbl_list)
        EXPECT_LE(column->geometry().bottom(), w->playing()->height());
    w->controller().drainWrites();
    EXPECT_EQ(rig.home.read(QStringLiteral("web/vemo/pr_list.db")),
              vemo::platform::encodeCp932(QStringLiteral("0////\r\n123456/夜に駆ける///\r\n")));

    // A letter typed at the end disappears at once; the space of a random draw too.
    rig.type(QStringLiteral("12"));
    rig.key(Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(w->txt_input->text(), QStringLiteral("12"));
    EXPECT_EQ(w->controller().inputText(), QStringLiteral("12"));

    // Esc twice ends the show: the windows go and the run menu items come back.
    rig.key(Qt::Key_Escape);
    EXPECT_EQ(bar.text(), QStringLiteral("vemoを終了しますか？ Y>Esc"));
    rig.key(Qt::Key_Escape, {}, true);  // Esc held down is no second press
    EXPECT_EQ(rig.ended, 0);
    rig.key(Qt::Key_Escape);
    EXPECT_EQ(rig.ended, 1);
    EXPECT_FALSE(w->isVisible());
    WindowRig::deleteLaterNow();
    EXPECT_TRUE(rig.window.isNull());
    EXPECT_EQ(rig.programEnds, 0);
}

TEST(ShowWindow, DebugRunTakesTheUpperLeftQuarterAndClosingAsksFirst)
{
    WindowRig rig;
    rig.settings[4] = QStringLiteral("1");
    frm_run* w = rig.open(true);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(w->geometry(), QRect(screen.x() - 1, screen.y() - 1, screen.width() / 2 + 2, screen.height() / 2 + 2));
    EXPECT_FALSE(w->playing()->isVisible());  // listDisplayMode "1"

    // A close request asks like Esc; the show goes on until a second one.
    EXPECT_FALSE(w->close());
    EXPECT_EQ(w->runTop()->bar().text(), QStringLiteral("vemoを終了しますか？ Y>Esc"));
    EXPECT_EQ(rig.ended, 0);
    EXPECT_TRUE(w->isVisible());
    w->close();
    EXPECT_EQ(rig.ended, 1);
    WindowRig::deleteLaterNow();
    EXPECT_TRUE(rig.window.isNull());
}

TEST(ShowWindow, TheListOpensBelowTheBarAndKeepsThePlaceTheOperatorGaveIt)
{
    frm_playing::forgetKeptPlace();
    WindowRig rig;
    frm_run* w = rig.open(false);
    frm_playing* list = w->playing();
    ASSERT_TRUE(list->isVisible());
    const QRect bar = w->runTop()->frameGeometry();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(list->frameGeometry().top(), bar.bottom() + 1);
    EXPECT_EQ(list->frameGeometry().left(), screen.left());

    // The operator moves it and closes it: the next change of the queue brings it back there.
    list->move(300, 200);
    list->close();
    rig.type(QStringLiteral("123456"));
    rig.key(Qt::Key_Return, QStringLiteral("\r"));
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->pos(), QPoint(300, 200));

    // The next show opens it there too.
    rig.key(Qt::Key_Escape);
    rig.key(Qt::Key_Escape);
    ASSERT_EQ(rig.ended, 1);
    WindowRig::deleteLaterNow();
    frm_run* again = rig.open(false);
    ASSERT_TRUE(again->playing()->isVisible());
    EXPECT_EQ(again->playing()->pos(), QPoint(300, 200));
    delete again;
    frm_playing::forgetKeptPlace();
}

TEST(ShowWindow, CatalogueFailureShowsTheMessageAndEndsTheProgram)
{
    WindowRig rig;
    rig.home.write(QStringLiteral("movies/10 Anime/[950000]bad.mp4"), "");
    rig.open(false);
    ASSERT_EQ(rig.messages.size(), 1);
    EXPECT_TRUE(rig.messages[0].startsWith(QStringLiteral("950000/楽曲番号は100000-899999の範囲で決めてください")));
    EXPECT_EQ(rig.programEnds, 1);
    delete rig.window;
}

}  // namespace

// A recovery file left by a crash: the operator is asked before the show opens; yes restores,
// no keeps the file aside and starts empty, a damaged file is said so and kept aside.
TEST(ShowWindow, ARecoveryFileIsAskedAboutBeforeTheShowOpens)
{
    const QByteArray left = "vemo-recovery=1\r\nrunning=none\r\nslot=0\t0\t\t\t\t\t\r\n"
                            "slot=1\t123456\t夜に駆ける\t\t\t[123456]夜に駆ける.mp4\t (予約：花子)\r\n";
    struct Case {
        const char* name;
        QByteArray file;
        bool answer;
        int restored;  // reservationCount after the loading
    };
    // A damaged slot line costs that slot only: asked about, and the whole file kept aside at the
    // restore. A file of a newer version is not asked about: told, and set aside.
    const QByteArray damaged = "vemo-recovery=1\r\nslot=5\tx\r\n";
    const QByteArray newer = "vemo-recovery=7\r\nfuture=1\r\n";
    for (const Case& c : {Case{"yes", left, true, 1}, Case{"no", left, false, 0}, Case{"damaged", damaged, true, 0},
                          Case{"newer", newer, true, 0}}) {
        SCOPED_TRACE(c.name);
        WindowRig rig;
        rig.home.write(QStringLiteral("system/recovery.txt"), c.file);
        vemo::test::RecordingDialogs dialogs;
        dialogs.answerWhenNoneLeft = c.answer;
        RunOptions options;
        options.settingsEntry = [&rig](int n) { return rig.settings.value(n); };
        options.videoSurface = false;
        options.dialogs = &dialogs;
        rig.window = frm_run::open(options);
        rig.window->controller().onActiveTick();
        EXPECT_TRUE(waitUntilLoaded(rig.window->controller()));
        const ShowState& st = rig.window->controller().state();
        EXPECT_EQ(st.queue.count(), c.restored);
        const QStringList aside = QDir(rig.home.path(QStringLiteral("system")))
                                      .entryList({QStringLiteral("recovery-*.txt")}, QDir::Files);
        if (c.file != newer) {
            const auto questions = dialogs.of(vemo::test::RecordingDialogs::Kind::Question);
            ASSERT_EQ(questions.size(), 1);
            EXPECT_EQ(questions[0].preselected, vemo::platform::Preselect::Yes);
            EXPECT_TRUE((questions[0].title + u'\n' + questions[0].text).contains(QStringLiteral("予約：") +
                                                                                 QString::number(c.file == left ? 1 : 0) + u'曲'));
            EXPECT_EQ(questions[0].text.contains(QStringLiteral("読めない行（戻せません）：予約 5")), c.file == damaged)
                << questions[0].text.toStdString();
            EXPECT_EQ(aside.size(), c.answer && c.file == left ? 0 : 1);
            EXPECT_TRUE(dialogs.messages().isEmpty());
        } else {
            EXPECT_TRUE(dialogs.questions().isEmpty());
            ASSERT_EQ(dialogs.messages().size(), 1);
            EXPECT_TRUE(dialogs.messages().first().contains(QStringLiteral("新しい版")));
            ASSERT_EQ(aside.size(), 1);
            EXPECT_TRUE(dialogs.messages().first().contains(aside.first()));
        }
        if (c.restored) {
            EXPECT_EQ(st.queue.at(1).note, QStringLiteral(" (予約：花子)"));
        }
        // The show's own file now stands in its place.
        rig.window->controller().drainWrites();
        EXPECT_TRUE(rig.home.exists(QStringLiteral("system/recovery.txt")));
        delete rig.window.data();
    }
}
