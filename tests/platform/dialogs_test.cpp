// The Qt dialogs every window shows: icons, buttons, the preselected answer, how texts are shown
// and what each answer returns. Each box is answered from a timer while it runs modally.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "platform/ui/QtDialogs.h"

using vemo::platform::MessageIcon;
using vemo::platform::Preselect;
using vemo::platform::QtDialogs;

namespace {

// Calls handle with the modal dialog once it is open; gives up (closing whatever is open) after
// 500 polls so that a box that never opens cannot hang the test.
class Answerer : public QObject {
public:
    // Must be built before the call that opens the box: that call blocks in the dialog's own event
    // loop, and the timer started here fires inside that loop.
    explicit Answerer(std::function<void(QWidget*)> handle) : handle_(std::move(handle))
    {
        // The lambda holds this, so the object must stay at one address for as long as the timer
        // runs.
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (w) {
                answered_ = true;
                // Stopped before the handler runs, so one answerer handles one dialog at most,
                // even if the handler lets events run or another dialog opens later.
                timer_.stop();
                handle_(w);
            } else if (++polls_ > 500) {
                // The count goes up only on polls that find no modal window. At 10 ms a poll, the
                // 501st empty one ends the polling after about 5 seconds, and answered() stays
                // false.
                timer_.stop();
            }
        });
        timer_.start(10);
    }
    // Tells a box that was really handled from a call that returned without opening one. Tests
    // check it because the handler's own expectations do not run in the second case.
    bool answered() const { return answered_; }

private:
    std::function<void(QWidget*)> handle_;
    // Owned by value: an answerer that leaves its scope takes its timer with it and cannot touch a
    // later box.
    QTimer timer_;
    int polls_ = 0;
    bool answered_ = false;
};

// A copy of what the box showed, taken while it was open, so that the test can check it after the
// modal call has returned.
struct SeenBox {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton preselected = QMessageBox::NoButton;
    Qt::TextFormat format = Qt::AutoText;
};

// Records the box, then presses `press` (Escape when NoButton).
Answerer answerBox(SeenBox& seen, QMessageBox::StandardButton press)
{
    // The answerer is constructed directly in the caller's variable, which a QObject needs as it
    // can be neither copied nor moved. The handler writes through the reference, so the SeenBox
    // must be declared before the answerer and outlive it.
    return Answerer([&seen, press](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        // Read before the press below, which closes the box. A box without a default button is
        // recorded as NoButton.
        seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton,
                box->textFormat()};
        // reject() ends the box without a click on either button.
        if (press == QMessageBox::NoButton)
            box->reject();
        else
            box->button(press)->click();
    });
}

}  // namespace

TEST(QtDialogs, MessagesShowTheirIconWithOneOkButton)
{
    const struct {
        MessageIcon icon;
        QMessageBox::Icon shown;
    } cases[] = {{MessageIcon::None, QMessageBox::NoIcon},
                 {MessageIcon::Information, QMessageBox::Information},
                 {MessageIcon::Question, QMessageBox::Question},
                 {MessageIcon::Warning, QMessageBox::Warning},
                 {MessageIcon::Error, QMessageBox::Critical}};
    // Declared before the dialogs object that keeps a pointer to it, so it is destroyed after it.
    QWidget parent;
    QtDialogs dialogs(&parent);
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.icon));
        // Fresh for each case, so values left from the previous box cannot satisfy the checks.
        SeenBox seen;
        Answerer answerer = answerBox(seen, QMessageBox::Ok);
        dialogs.message(QStringLiteral("題"), QStringLiteral("本文"), c.icon);
        ASSERT_TRUE(answerer.answered());
        EXPECT_EQ(seen.title, QStringLiteral("題"));
        EXPECT_EQ(seen.text, QStringLiteral("本文"));
        EXPECT_EQ(seen.icon, c.shown);
        EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
    // The error message of every window.
    SeenBox seen;
    Answerer answerer = answerBox(seen, QMessageBox::Ok);
    // The caller gives the text alone; title and icon are supplied by showError itself.
    dialogs.showError(QStringLiteral("失敗"));
    EXPECT_EQ(seen.title, QStringLiteral("エラー"));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
}

TEST(QtDialogs, QuestionsStartOnTheChosenButtonAndAreTrueOnlyForYes)
{
    // Pressing against the preselection shows that the answer follows the press: No preselected
    // with Yes pressed is true, Yes preselected with the box rejected is false.
    const struct {
        Preselect preselected;
        QMessageBox::StandardButton expected;  // NoButton: none set, Qt chooses
        QMessageBox::StandardButton press;     // NoButton: Escape
        bool answer;
    } cases[] = {{Preselect::Yes, QMessageBox::Yes, QMessageBox::Yes, true},
                 {Preselect::Yes, QMessageBox::Yes, QMessageBox::NoButton, false},
                 {Preselect::No, QMessageBox::No, QMessageBox::No, false},
                 {Preselect::No, QMessageBox::No, QMessageBox::Yes, true},
                 {Preselect::Platform, QMessageBox::NoButton, QMessageBox::Yes, true},
                 {Preselect::Platform, QMessageBox::NoButton, QMessageBox::No, false}};
    QtDialogs dialogs(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.preselected) * 100 + int(c.press));
        SeenBox seen;
        Answerer answerer = answerBox(seen, c.press);
        // Blocks here until the answerer has pressed, so seen is filled by the time the call
        // returns.
        EXPECT_EQ(dialogs.askYesNo(QStringLiteral("確認"), QStringLiteral("続けますか"), MessageIcon::Warning,
                                   c.preselected),
                  c.answer);
        ASSERT_TRUE(answerer.answered());
        EXPECT_EQ(seen.title, QStringLiteral("確認"));
        EXPECT_EQ(seen.icon, QMessageBox::Warning);
        EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(seen.preselected, c.expected);
    }
}

TEST(QtDialogs, AWindowChoosesHowItsTextsAreShown)
{
    // Holds both markup and a CR LF, so each style below shows its own effect: the plain format
    // leaves the CR LF alone, and the line-end option turns it into LF but leaves the format on
    // AutoText.
    const QString text = QStringLiteral("<b>一行目</b>\r\n二行目");
    const struct {
        QtDialogs::Style style;
        Qt::TextFormat format;
        QString shown;
    } cases[] = {{{}, Qt::AutoText, text},
                 {{.textFormat = Qt::PlainText}, Qt::PlainText, text},
                 {{.crLfLineEnds = true}, Qt::AutoText, QStringLiteral("<b>一行目</b>\n二行目")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.format) * 10 + int(c.style.crLfLineEnds));
        QtDialogs dialogs(nullptr, c.style);
        SeenBox message, question;
        {
            Answerer answerer = answerBox(message, QMessageBox::Ok);
            dialogs.message(QStringLiteral("題"), text, MessageIcon::Information);
        }
        {
            Answerer answerer = answerBox(question, QMessageBox::No);
            // The answer is of no interest here, only how the question's text was shown.
            dialogs.askYesNo(QStringLiteral("題"), text, MessageIcon::Question, Preselect::Yes);
        }
        for (const SeenBox& seen : {message, question}) {
            EXPECT_EQ(seen.format, c.format);
            EXPECT_EQ(seen.text, c.shown);
        }
    }
}

TEST(QtDialogs, TheInputBoxStartsFromTheDefaultAnswerAndIsEmptyWhenCancelled)
{
    // The line-end option covers the prompt too: the CR LF passed below is expected as a single
    // LF.
    QtDialogs dialogs(nullptr, {.crLfLineEnds = true});
    QString title, prompt, startedWith;
    Answerer typed([&](QWidget* w) {
        auto* box = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        prompt = box->labelText();
        // Read before setTextValue replaces it; this is the default answer as the box first showed
        // it.
        startedWith = box->textValue();
        box->setTextValue(QStringLiteral("新しい名前"));
        box->accept();
    });
    EXPECT_EQ(dialogs.askText(QStringLiteral("名前"), QStringLiteral("入力\r\nしてください"), QStringLiteral("元の名前")),
              QStringLiteral("新しい名前"));
    ASSERT_TRUE(typed.answered());
    EXPECT_EQ(title, QStringLiteral("名前"));
    EXPECT_EQ(prompt, QStringLiteral("入力\nしてください"));
    EXPECT_EQ(startedWith, QStringLiteral("元の名前"));

    // The first answerer is still in scope, but its timer stopped when it answered, so only this
    // one reacts to the second box.
    Answerer cancelled([](QWidget* w) {
        auto* box = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(box, nullptr);
        // Text is typed before cancelling to show that neither it nor the default answer comes
        // back. QString's comparison treats null and empty as equal, so either would pass.
        box->setTextValue(QStringLiteral("捨てる"));
        box->reject();
    });
    EXPECT_EQ(dialogs.askText(QStringLiteral("名前"), QStringLiteral("入力"), QStringLiteral("元の名前")), QString());
    EXPECT_TRUE(cancelled.answered());
}

// The question where Esc and the close button are an answer of their own: the box shows Yes and
// No only; Yes and No read as such, Esc and closing the window as Dismissed.
TEST(QtDialogs, EscAndTheCloseButtonDismissAQuestionThatTellsThemApart)
{
    using vemo::platform::Answer;
    const struct {
        const char* how;
        // A function rather than a button value, since two of the four ways to answer press no
        // visible button.
        std::function<void(QMessageBox*)> press;
        Answer answer;
    } cases[] = {
        {"yes", [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); }, Answer::Yes},
        {"no", [](QMessageBox* box) { box->button(QMessageBox::No)->click(); }, Answer::No},
        {"escape",
         [](QMessageBox* box) {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             // sendEvent delivers at once and takes no ownership, so the event can live on the
             // stack.
             QApplication::sendEvent(box, &esc);
         },
         Answer::Dismissed},
        {"close", [](QMessageBox* box) { box->close(); }, Answer::Dismissed},
    };
    QtDialogs dialogs(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        QStringList shown;
        Answerer answerer([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            // buttons() also returns hidden ones, so a button that exists but is not shown to the
            // user is left out of the count.
            for (QAbstractButton* b : box->buttons())
                if (b->isVisibleTo(box))
                    shown << b->text();
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
            // Comes last, as it closes the box inspected above.
            c.press(box);
        });
        EXPECT_EQ(dialogs.askYesNoOrDismiss(QStringLiteral("題"), QStringLiteral("続けますか"), MessageIcon::Question,
                                            Preselect::Yes),
                  c.answer);
        ASSERT_TRUE(answerer.answered());
        // Only the number of visible buttons is compared; their labels are printed when it
        // differs.
        EXPECT_EQ(shown.size(), 2) << shown.join(u'|').toStdString();
    }
}
