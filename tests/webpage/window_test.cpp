// The reservation page run from the main window: the real `vemo web` as a child process, its
// window on the offscreen platform, a reservation over real HTTP on 127.0.0.1.
#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QPointer>

#include "WebRig.h"
#include "support/TestSupport.h"
#include "webpage/WebSettings.h"
#include "webpage/ui/WebPageProcess.h"
#include "webpage/ui/frm_webpage.h"

using namespace vemo::webpage;

namespace {

constexpr char kPin[] = "4829137065";

// A home with one song and the page's settings on 127.0.0.1 (any free port).
struct PageHome {
    vemo::test::TempHome home;
    explicit PageHome(bool screenQr = true)
    {
        home.write("movies/Anime/[100005]Opening.mp4", "v");
        WebSettings settings;
        settings.listenHost = QStringLiteral("127.0.0.1");
        settings.listenPort = 0;
        settings.pin = QString::fromLatin1(kPin);
        settings.screenQr = screenQr;
        EXPECT_TRUE(settings.save(home.path()).ok());
    }
};

bool processExists(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

bool waitServing(WebPageProcess& page)
{
    vemo::test::waitFor([&] { return page.serving() || !page.alive(); }, 20000);
    return page.serving();
}

int portOf(const QString& address) { return address.section(u':', 2).section(u'/', 0, 0).toInt(); }

}  // namespace

TEST(WebPageWindow, StartsServesAndStopsThePage)
{
    PageHome rig;
    WebPageProcess page(QStringLiteral(VEMO_PROGRAM), rig.home.path());
    frm_webpage window(page);
    window.show();
    EXPECT_EQ(window.lbl_state->text(), QStringLiteral("停止中"));
    EXPECT_TRUE(window.cmd_start->isEnabled());
    EXPECT_FALSE(window.cmd_stop->isEnabled());
    EXPECT_TRUE(window.lbl_setlistwarning->isVisible());  // this home has no setlist

    window.cmd_start->click();
    ASSERT_TRUE(waitServing(page)) << page.output().toStdString();
    const qint64 pid = page.processId();
    EXPECT_TRUE(processExists(pid));
    EXPECT_EQ(window.lbl_state->text(), QStringLiteral("公開中"));
    EXPECT_FALSE(window.cmd_start->isEnabled());
    EXPECT_TRUE(window.cmd_stop->isEnabled());
    const QString address = page.addresses().value(0);
    ASSERT_TRUE(address.startsWith(QStringLiteral("http://127.0.0.1:"))) << address.toStdString();
    EXPECT_GT(portOf(address), 0);
    EXPECT_TRUE(window.lbl_address->text().contains(address));
    EXPECT_FALSE(window.pic_qr->pixmap().isNull());
    EXPECT_TRUE(window.lbl_pin->text().contains(QString::fromLatin1(kPin)));
    EXPECT_TRUE(window.lbl_pin->text().contains(address + QStringLiteral("admin")));
    // The operator's one-time link as a QR code, never as text among the output.
    EXPECT_TRUE(page.operatorLink().startsWith(address + QStringLiteral("admin/key?k="))) << page.operatorLink().toStdString();
    EXPECT_FALSE(window.pic_operator->pixmap().isNull());
    EXPECT_FALSE(window.txt_output->toPlainText().contains(QStringLiteral("key?k=")));
    EXPECT_EQ(window.lbl_waiting->text(), QStringLiteral("ショーに渡す前の予約：0件"));
    EXPECT_EQ(page.screenAddress(), address);

    // A setlist makes the warning go (and lets the show take web reservations).
    rig.home.write("system/setlist.txt", "");
    window.refresh();
    EXPECT_FALSE(window.lbl_setlistwarning->isVisible());

    // A phone reserves; no show runs, so the request waits to be handed over.
    test::Phone phone(portOf(address));
    phone.get("/");
    const auto reserved = phone.post("/reserve", {{"n", "100005"}, {"name", "山田"}});
    ASSERT_TRUE(reserved);
    EXPECT_LT(reserved->status, 400);
    ASSERT_TRUE(vemo::test::waitFor([&] {
        window.refresh();
        return window.lbl_waiting->text() == QStringLiteral("ショーに渡す前の予約：1件");
    }, 5000)) << window.lbl_waiting->text().toStdString();
    QDir().mkpath(QStringLiteral(VEMO_SHOTS_DIR));
    window.grab().save(QStringLiteral(VEMO_SHOTS_DIR "/window.png"));

    window.cmd_stop->click();
    EXPECT_FALSE(page.alive());
    EXPECT_FALSE(processExists(pid));
    EXPECT_EQ(window.lbl_state->text(), QStringLiteral("停止中"));
    EXPECT_TRUE(window.lbl_address->text().isEmpty());
    EXPECT_TRUE(window.pic_qr->pixmap().isNull());
    EXPECT_TRUE(window.pic_operator->pixmap().isNull());
    EXPECT_TRUE(window.lbl_pin->text().isEmpty());
    EXPECT_TRUE(page.screenAddress().isEmpty());
    EXPECT_TRUE(page.output().contains(QStringLiteral("予約ページを終了しました")));  // stopped cleanly

    // It starts again, on the same journal.
    window.cmd_start->click();
    ASSERT_TRUE(waitServing(page)) << page.output().toStdString();
    EXPECT_NE(page.processId(), pid);
}

TEST(WebPageWindow, AKilledPageShowsAsStopped)
{
    PageHome rig;
    WebPageProcess page(QStringLiteral(VEMO_PROGRAM), rig.home.path());
    frm_webpage window(page);
    window.show();
    window.cmd_start->click();
    ASSERT_TRUE(waitServing(page)) << page.output().toStdString();
    const qint64 pid = page.processId();
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    ASSERT_TRUE(vemo::test::waitFor([&] { return !page.alive(); }, 10000));
    EXPECT_EQ(window.lbl_state->text(), QStringLiteral("停止中"));
    EXPECT_TRUE(window.cmd_start->isEnabled());
    EXPECT_FALSE(window.cmd_stop->isEnabled());
    EXPECT_TRUE(window.lbl_address->text().isEmpty());
    EXPECT_TRUE(page.screenAddress().isEmpty());
}

// The page's output reaches the window in pieces (a slow or busy machine): the addresses alone
// do not make the page count as serving before the operator's link that completes the heading.
TEST(WebPageWindow, AHeadingThatArrivesInPiecesCountsOnceComplete)
{
    vemo::test::TempHome home;
    home.write("page.sh",
               QByteArray("#!/bin/sh\n"
                          "printf '予約ページ（1曲）：\\n  http://127.0.0.1:8123/\\n  https://karaoke.example/room1/\\n'\n"
                          "sleep 1\n"
                          "printf '%s\\n' '") +
                   kOperatorLinkLine + "http://127.0.0.1:8123/admin/key?k=abc'\nsleep 30\n");
    QFile::setPermissions(home.path("page.sh"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    WebPageProcess page(home.path("page.sh"), home.path());
    page.start();
    ASSERT_TRUE(vemo::test::waitFor([&] { return page.output().contains(QStringLiteral("予約ページ")); }, 5000));
    EXPECT_FALSE(page.serving());
    EXPECT_TRUE(page.addresses().isEmpty());
    ASSERT_TRUE(waitServing(page)) << page.output().toStdString();
    // A public address behind an https proxy is an address like the others.
    EXPECT_EQ(page.addresses(),
              (QStringList{QStringLiteral("http://127.0.0.1:8123/"), QStringLiteral("https://karaoke.example/room1/")}));
    EXPECT_EQ(page.operatorLink(), QStringLiteral("http://127.0.0.1:8123/admin/key?k=abc"));
    page.stop();
}

TEST(WebPageWindow, NoPageIsLeftWhenItsOwnerGoes)
{
    PageHome rig(false);
    qint64 pid = 0;
    {
        // The main window owns the page; the page's window may be closed before it.
        QWidget main;
        auto* page = new WebPageProcess(QStringLiteral(VEMO_PROGRAM), rig.home.path(), &main);
        QPointer<frm_webpage> window = new frm_webpage(*page, &main);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        window->cmd_start->click();
        ASSERT_TRUE(waitServing(*page)) << page->output().toStdString();
        pid = page->processId();
        EXPECT_TRUE(page->screenAddress().isEmpty());  // screen_qr=0
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull());
        EXPECT_TRUE(processExists(pid));  // the page goes on without its window
    }
    EXPECT_FALSE(processExists(pid));
}

TEST(WebPageWindow, APageThatCannotStartShowsWhy)
{
    PageHome rig;
    // A second page on the same folder is refused by the first one's lock.
    WebPageProcess first(QStringLiteral(VEMO_PROGRAM), rig.home.path());
    first.start();
    ASSERT_TRUE(waitServing(first)) << first.output().toStdString();
    WebPageProcess second(QStringLiteral(VEMO_PROGRAM), rig.home.path());
    frm_webpage window(second);
    window.cmd_start->click();
    ASSERT_TRUE(vemo::test::waitFor([&] { return !second.alive(); }, 10000));
    EXPECT_EQ(window.lbl_state->text(), QStringLiteral("停止中"));
    EXPECT_TRUE(window.txt_output->toPlainText().contains(QStringLiteral("すでに vemo web が動いています")))
        << window.txt_output->toPlainText().toStdString();
}

TEST(WebPageWindow, RequestsThatCannotGoToTheShowAreShownWithTheReason)
{
    PageHome rig;
    rig.home.write("system/setlist.txt", "");
    // A file stands where the online folder web/vemo should be: nothing can be written there.
    rig.home.write("web", "not a folder");
    WebPageProcess page(QStringLiteral(VEMO_PROGRAM), rig.home.path());
    frm_webpage window(page);
    window.show();
    window.cmd_start->click();
    ASSERT_TRUE(waitServing(page)) << page.output().toStdString();
    EXPECT_FALSE(window.lbl_problem->isVisible());
    test::Phone phone(portOf(page.addresses().value(0)));
    phone.get("/");
    ASSERT_EQ(phone.post("/reserve", {{"n", "100005"}, {"name", "山田"}})->status, 303);
    ASSERT_TRUE(vemo::test::waitFor([&] {
        window.refresh();
        return window.lbl_problem->isVisible();
    }, 10000)) << page.output().toStdString();
    EXPECT_TRUE(window.lbl_problem->text().startsWith(QStringLiteral("予約をショーに渡せません：")));
    EXPECT_TRUE(window.lbl_problem->text().contains(QStringLiteral("web"))) << window.lbl_problem->text().toStdString();
    window.grab().save(QStringLiteral(VEMO_SHOTS_DIR "/window-problem.png"));
    // The folder can be made again: the request goes, and the window says nothing more.
    QFile::remove(rig.home.path(QStringLiteral("web")));
    ASSERT_TRUE(vemo::test::waitFor([&] {
        window.refresh();
        return !window.lbl_problem->isVisible();
    }, 10000)) << page.output().toStdString();
    EXPECT_TRUE(rig.home.exists("web/vemo/add_song.tmp"));
    EXPECT_TRUE(page.output().contains(QStringLiteral("予約をショーに渡せるようになりました")));
}
