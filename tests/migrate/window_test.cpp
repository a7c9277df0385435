/*
 * Drives the real window through its button and checks what the operator meets: title, size,
 * button state, caption, dialogs and whether it will close. The tests that click build two
 * temporary homes, make the tool's one the application folder and write songs into the other.
 * Where a run follows, they wait until running() turns false before looking at the moved files and
 * the outcome. The questions are answered either by ScriptedDialogs handed to the window or, when
 * none is handed over, by DialogAnswerer acting on the real modal dialogs.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "MigrateTestSupport.h"
#include "migrate/ui/frm_pord2vemo.h"
#include "platform/AppFolder.h"

using namespace vemo::migrate;
using namespace vemo::migrate::test;
using vemo::test::TempHome;

namespace {

// Points the application folder at the test's home for one scope. Declare it after the TempHome,
// as the tests do, so that the setting is cleared before that home is destroyed.
struct HomeGuard {
    explicit HomeGuard(const QString& folder) { vemo::platform::setAppFolder(folder); }
    ~HomeGuard() { vemo::platform::setAppFolder({}); }
};

// Answers the modal dialogs the window opens, one handler per dialog in order. Polls on a
// timer (bounded: it gives up after 500 polls) and records what it could not answer.
class DialogAnswerer : public QObject {
public:
    using Handler = std::function<void(QWidget*)>;
    explicit DialogAnswerer(QList<Handler> handlers) : handlers_(std::move(handlers))
    {
        connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        // The timer needs a running event loop. A modal dialog runs its own, so polls arrive even
        // while the click() that opened it has not returned. 500 polls at 10 ms give up after
        // about five seconds.
        timer_.start(10);
    }
    int answered() const { return answered_; }

private:
    void poll()
    {
        // Polls count even when no dialog is up, which keeps the wait bounded. Once the last
        // handler has been used, the next tick stops the timer and closes a dialog still open.
        if (++polls_ > 500 || answered_ >= handlers_.size()) {
            timer_.stop();
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();  // never leave the test hanging in a dialog
            return;
        }
        QWidget* w = QApplication::activeModalWidget();
        // A guarded pointer: the next dialog may be built where the last one stood.
        if (!w || (last_ && w == last_))
            return;
        // Remembered before the handler runs, so a dialog that stays open over several ticks uses
        // up one handler, not the next one too.
        last_ = w;
        handlers_[answered_++](w);
    }
    QList<Handler> handlers_;
    QTimer timer_;
    int polls_ = 0;
    int answered_ = 0;
    QPointer<QWidget> last_;
};

}  // namespace

TEST(Pord2VemoWindow, HasOneButtonFillingAFixedWindow)
{
    frm_pord2vemo w(nullptr);
    EXPECT_EQ(w.windowTitle(), "pord2vemo");
    EXPECT_EQ(w.Command1->text(), "update now");
    EXPECT_EQ(w.size(), QSize(176, 112));
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    // One pixel more than the window's 176 by 112 each way, so the button leaves no edge
    // uncovered.
    EXPECT_EQ(w.Command1->geometry(), QRect(0, 0, 177, 113));
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
}

TEST(Pord2VemoWindow, TheButtonRunsTheMigrationWithProgressInTheCaption)
{
    TempHome tool, pord;
    HomeGuard guard(tool.path());
    writePord(pord, {{"123456", "Blue"}, {"234567", "Red"}});
    ScriptedDialogs dialogs;
    dialogs.textWhenNoneLeft = pord.path();
    frm_pord2vemo w(&dialogs);
    w.show();
    w.Command1->click();
    ASSERT_TRUE(vemo::test::waitFor([&] { return !w.running(); }, 20000));

    EXPECT_EQ(w.lastRun().outcome, RunOutcome::Succeeded);
    // The target folder is the first two digits of the song's number: 123456 goes to 12.
    EXPECT_TRUE(tool.exists("change_pord2vemo/12/Blue.flv"));
    EXPECT_TRUE(tool.exists("change_pord2vemo/23/Red.flv"));
    EXPECT_EQ(dialogs.folderDefault(), tool.path());
    EXPECT_EQ(w.windowTitle(), "change...2/2[100%] > Red");
    EXPECT_TRUE(w.Command1->isEnabled());
}

// While the files move the window's thread is free: the button is off, a second click asks
// nothing, the window refuses to close; the end shows the failures' message as the run returns it.
TEST(Pord2VemoWindow, WhileTheRunMovesTheWindowWaitsForItsEnd)
{
    TempHome tool, pord;
    HomeGuard guard(tool.path());
    QList<Song> songs;
    for (int i = 0; i < 200; ++i)
        songs.append({QString::number(300000 + i), QStringLiteral("Song %1").arg(i)});
    // The one song expected to fail has the highest number and comes after 200 good ones. The
    // checks right after the click need a run still in progress, hence the long list.
    songs.append({"399999", "Lost", false});
    writePord(pord, songs);
    ScriptedDialogs dialogs;
    dialogs.textWhenNoneLeft = pord.path();
    frm_pord2vemo w(&dialogs);
    int ends = 0;
    QObject::connect(&w, &frm_pord2vemo::runFinished, &w, [&] { ++ends; });
    w.show();
    w.Command1->click();
    ASSERT_TRUE(w.running());
    EXPECT_FALSE(w.Command1->isEnabled());
    // Called directly because a disabled button ignores click(); this reaches the handler's own
    // check for a run in progress.
    w.Command1_Click();
    EXPECT_EQ(dialogs.questions().size(), 1);
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(dialogs.messages().isEmpty());  // nothing is said before the run has ended

    ASSERT_TRUE(vemo::test::waitFor([&] { return !w.running(); }, 20000));
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(w.lastRun().outcome, RunOutcome::HadFailures);
    EXPECT_EQ(dialogs.messages(), QStringList{failureSummaryText(1)});
    EXPECT_EQ(reportLines(tool).size(), 1);
    EXPECT_TRUE(tool.exists("change_pord2vemo/30/Song 199.flv"));
    // Lost is the last of 201 songs, so its place counted from zero is 200.
    EXPECT_EQ(w.windowTitle(), changeCaption(200, 201, "Lost"));
    EXPECT_TRUE(w.Command1->isEnabled());
    EXPECT_TRUE(w.close());
}

TEST(Pord2VemoWindow, RealDialogsAreTitledAndAnswered)
{
    TempHome tool, pord;
    HomeGuard guard(tool.path());
    writePord(pord, {{"123456", "Blue"}});
    frm_pord2vemo w;
    w.show();

    QString warningTitle, warning, inputTitle, inputDefault, messageTitle, message;
    QMessageBox::Icon warningIcon = QMessageBox::NoIcon, messageIcon = QMessageBox::NoIcon;
    DialogAnswerer answerer({
        [&](QWidget* d) {
            // A failed ASSERT_NE leaves only this handler, not the test. The dialog then stays
            // open until the answerer gives up and closes it.
            auto* box = qobject_cast<QMessageBox*>(d);
            ASSERT_NE(box, nullptr);
            warningTitle = box->windowTitle();
            warning = box->text();
            warningIcon = box->icon();
            box->button(QMessageBox::Yes)->click();
        },
        [&](QWidget* d) {
            auto* input = qobject_cast<QInputDialog*>(d);
            ASSERT_NE(input, nullptr);
            inputTitle = input->windowTitle();
            inputDefault = input->textValue();
            input->setTextValue(pord.path());
            input->accept();
        },
        [&](QWidget* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            ASSERT_NE(box, nullptr);
            messageTitle = box->windowTitle();
            message = box->text();
            messageIcon = box->icon();
            box->accept();
        },
    });
    // Returns after the warning and the folder question are answered; the third handler gets its
    // turn during the wait below, which therefore checks the answer count as well as running().
    w.Command1->click();
    // The files move on a worker; the closing message comes once they have.
    ASSERT_TRUE(vemo::test::waitFor([&] { return !w.running() && answerer.answered() == 3; }, 20000));

    EXPECT_EQ(answerer.answered(), 3);
    EXPECT_EQ(warningTitle, "pord2vemo");
    EXPECT_EQ(warning, warningText());
    EXPECT_EQ(warningIcon, QMessageBox::Warning);
    EXPECT_EQ(inputTitle, "pord2vemo");
    EXPECT_EQ(inputDefault, tool.path());
    EXPECT_EQ(messageTitle, "pord2vemo");
    EXPECT_EQ(message, successText());
    EXPECT_EQ(messageIcon, QMessageBox::Critical);
    EXPECT_TRUE(tool.exists("change_pord2vemo/12/Blue.flv"));
}

TEST(Pord2VemoWindow, NoToTheRealWarningEndsTheRun)
{
    TempHome tool, pord;
    HomeGuard guard(tool.path());
    writePord(pord, {{"123456", "Blue"}});
    frm_pord2vemo w;
    w.show();
    DialogAnswerer answerer({[&](QWidget* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        ASSERT_NE(box, nullptr);
        box->button(QMessageBox::No)->click();
    }});
    // With No the click returns with nothing started, so the checks follow without a wait.
    w.Command1->click();
    EXPECT_FALSE(w.running());
    EXPECT_EQ(answerer.answered(), 1);
    EXPECT_EQ(w.lastRun().outcome, RunOutcome::Cancelled);
    EXPECT_TRUE(pord.exists("src/123456"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
