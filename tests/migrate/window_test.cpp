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
        timer_.start(10);
    }
    int answered() const { return answered_; }

private:
    void poll()
    {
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

    EXPECT_EQ(w.lastRun().outcome, RunOutcome::Succeeded);
    EXPECT_TRUE(tool.exists("change_pord2vemo/12/Blue.flv"));
    EXPECT_TRUE(tool.exists("change_pord2vemo/23/Red.flv"));
    EXPECT_EQ(dialogs.folderDefault(), tool.path());
    EXPECT_EQ(w.windowTitle(), "change...2/2[100%] > Red");
    EXPECT_TRUE(w.Command1->isEnabled());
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
    w.Command1->click();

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
    w.Command1->click();
    EXPECT_EQ(answerer.answered(), 1);
    EXPECT_EQ(w.lastRun().outcome, RunOutcome::Cancelled);
    EXPECT_TRUE(pord.exists("src/123456"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
