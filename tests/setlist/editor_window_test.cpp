/*
 * Drives the real setlist window through its buttons and fields, then compares the text, the caret
 * and the bytes in system/setlist.txt. The fixture points the application folder at a temporary
 * home before a window opens, because the window reads its file from there. Dialogs go to a
 * scripted recorder, except in the last test, which answers the real input box from a timer.
 * Closing a window saves its text and deletes it, so the tests open a new one to see what a later
 * session would read.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "platform/AppFolder.h"
#include "platform/TextCodec.h"
#include "setlist/ui/frm_setlist.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"

using namespace vemo::setlist;
using vemo::test::TempHome;

namespace {

using Kind = vemo::test::RecordingDialogs::Kind;

// Errors are titled "エラー" with the stop icon. The one question (the text could not be saved on
// closing) is an error too, with No preselected; Yes closes the window all the same.
struct ScriptedPrompts : vemo::test::RecordingDialogs {
    // The checks sit in the callback, so they run for every box any test brings up, including
    // boxes the test itself does not look at.
    ScriptedPrompts()
    {
        onBox = [](const Box& box) {
            // The input box for the start time is no error and has its own title, so it is left
            // out of the checks.
            if (box.kind == Kind::TextInput)
                return;
            EXPECT_EQ(box.title, QStringLiteral("エラー"));
            EXPECT_EQ(box.icon, vemo::platform::MessageIcon::Error);
            if (box.kind == Kind::Question) {
                EXPECT_EQ(box.preselected, vemo::platform::Preselect::No);
            }
        };
    }
};

// Gives each test its own home folder, prompt recorder and at most one live window. The window
// holds a pointer to the recorder, so it has to go first; TearDown sees to that before the members
// are destroyed.
class SetlistEditor : public ::testing::Test {
protected:
    void SetUp() override { vemo::platform::setAppFolder(home.path()); }
    void TearDown() override
    {
        // The QPointer does not own the window. It is null when the test has closed the window
        // already, and deleting null does nothing.
        delete window.data();
        vemo::platform::setAppFolder({});
    }

    frm_setlist* open()
    {
        window = new frm_setlist(nullptr, &prompts);
        window->show();
        return window;
    }
    // Closes the window as the operator would; true when it went away.
    bool closeWindow()
    {
        const bool closed = window->close();
        // Deletion on close is only posted as an event, and no event loop runs between the test's
        // lines. Without this call the window would still exist and the QPointer would not be null
        // yet.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return closed;
    }
    QByteArray file() const { return home.read("system/setlist.txt"); }
    void writeFile(const QByteArray& bytes) const { home.write("system/setlist.txt", bytes); }

    // Goes the operator's way: open the panel, fill it, press its set button. When the number is
    // refused the panel stays open, and calling this again simply overwrites the fields.
    void play(const QString& number, const QString& title = {})
    {
        window->cmd_ins[1]->click();
        window->txt_ins_play_number->setText(number);
        window->txt_ins_play_songname->setText(title);
        window->cmd_ins_play_set->click();
    }
    void print(const QString& text, const QString& time, const QString& colour)
    {
        window->cmd_ins[2]->click();
        window->txt_ins_print_str->setText(text);
        window->txt_ins_print_time->setText(time);
        // Selects by the item's text; a colour that is not in the list would leave the selection
        // as it was.
        window->cmb_ins_print_color->setCurrentText(colour);
        window->cmd_ins_print_set->click();
    }

    TempHome home;
    ScriptedPrompts prompts;
    // Turns null by itself when the window is deleted, which is how the tests see that a close
    // went through.
    QPointer<frm_setlist> window;
};

}  // namespace

TEST_F(SetlistEditor, LaysOutTheTextBoxButtonsAndHiddenPanels)
{
    frm_setlist* w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral(" セットリスト管理"));
    EXPECT_EQ(w->txt_setlist->geometry(), QRect(0, 0, 513, 457));
    const char* captions[] = {"save", "play", "print", "start"};
    const int lefts[] = {0, 104, 184, 264};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w->cmd_ins[i]->text(), captions[i]);
        EXPECT_EQ(w->cmd_ins[i]->geometry(), QRect(lefts[i], 456, 81, 49));
        EXPECT_TRUE(w->cmd_ins[i]->isVisible());
    }
    EXPECT_FALSE(w->frame_ins_play->isVisible());
    EXPECT_FALSE(w->frame_ins_print->isVisible());
    EXPECT_EQ(w->frame_ins_play_box->title(), QStringLiteral("play(nnnnnn,[str])を挿入"));
    EXPECT_EQ(w->frame_ins_print_box->title(), QStringLiteral("print(t,c,str)を挿入"));
    EXPECT_EQ(w->lbl_ins_play_alt->text(), QStringLiteral("t = 表示時間(秒)c = 表示色str = 表示文字列"));
    EXPECT_EQ(w->lbl_ins_print_alt->text(), w->lbl_ins_play_alt->text());
    EXPECT_EQ(w->cmd_ins_play_set->text(), QStringLiteral("設　定"));
    EXPECT_EQ(w->cmd_ins_print_cancel->text(), QStringLiteral("キャンセル"));

    QStringList colours;
    for (int i = 0; i < w->cmb_ins_print_color->count(); ++i)
        colours.append(w->cmb_ins_print_color->itemText(i));
    // The order matters, since an item's index is the colour code written into print: 白 is 0, 青 is
    // 2 and 灰 is 9.
    EXPECT_EQ(colours, QString::fromUtf8("白 赤 青 黄 橙 黄緑 水 桃 紫 灰").split(' '));
    EXPECT_EQ(w->cmb_ins_print_color->currentIndex(), 0);

    // Both panels, when shown, cover the text box.
    w->cmd_ins[1]->click();
    EXPECT_TRUE(w->frame_ins_play->isVisible());
    EXPECT_TRUE(w->frame_ins_play->geometry().contains(w->txt_setlist->geometry()));
}

TEST_F(SetlistEditor, WithoutAFileOpensEmptyAndClosingWritesOneLineBreak)
{
    frm_setlist* w = open();
    EXPECT_EQ(w->text(), "");
    EXPECT_TRUE(prompts.messages().isEmpty());
    // Closing saves even though nothing was typed and no file existed; the empty text becomes a
    // single line break.
    EXPECT_TRUE(closeWindow());
    EXPECT_EQ(file(), QByteArray("\r\n"));
    EXPECT_TRUE(window.isNull());  // deleted on close; opening again re-reads the file
}

TEST_F(SetlistEditor, OpenAndCloseKeepsTheFilesText)
{
    const QByteArray japanese = vemo::platform::encodeCp932(QStringLiteral("print(5,1,ようこそ！)\r\nplay(123456,夏の歌)\r\n"));
    const struct {
        QByteArray before;
        QByteArray after;
    } cases[] = {
        {"play(123456)\r\nstart(18:30)", "play(123456)\r\nstart(18:30)\r\n"},  // the final line break is added
        {"play(123456)\r\n\r\n", "play(123456)\r\n\r\n"},                      // an empty last line stays
        {japanese, japanese},                                                  // CP932 stays CP932
    };
    // Each round closes its window, so the next open() reads the newly written file with a new
    // one.
    for (const auto& c : cases) {
        writeFile(c.before);
        open();
        EXPECT_TRUE(closeWindow());
        EXPECT_EQ(file(), c.after) << c.before.toStdString();
    }
}

TEST_F(SetlistEditor, PlayInsertsAtTheCaretAndSavesAtOnce)
{
    writeFile("x\r\ny");
    frm_setlist* w = open();
    w->setCaret(0);
    play("123456");
    EXPECT_EQ(w->text(), "play(123456)\nx\ny");
    // The 12 characters of play(123456) and the line break put the caret at 13, the start of the
    // line that was pushed down.
    EXPECT_EQ(w->caret(), 13);
    EXPECT_EQ(file(), QByteArray("play(123456)\r\nx\r\ny\r\n"));
    EXPECT_FALSE(w->frame_ins_play->isVisible());
    EXPECT_EQ(w->txt_ins_play_number->text(), "");

    // At the very end of a text without a final line break: appended to the last line.
    w->setCaret(w->text().size());
    play("123456", "ABC");
    EXPECT_EQ(w->text(), "play(123456)\nx\nyplay(123456,ABC)\n");
    EXPECT_EQ(w->caret(), w->text().size());
    // The text now ends in a line break of its own and saving adds another, hence two at the end
    // of the file.
    EXPECT_EQ(file(), QByteArray("play(123456)\r\nx\r\nyplay(123456,ABC)\r\n\r\n"));
    EXPECT_EQ(w->txt_ins_play_songname->text(), "");
}

TEST_F(SetlistEditor, PlayRefusesWhatIsNotANumberOfAtLeast100000)
{
    writeFile("x\r\n");
    frm_setlist* w = open();
    // A refused number changes neither the text nor the panel, so the operator can correct it in
    // place. The empty number is refused even with a title given.
    for (const char* number : {"99999", "abc", ""}) {
        play(number, "ABC");
        EXPECT_EQ(w->text(), "x") << number;
        EXPECT_TRUE(w->frame_ins_play->isVisible()) << number;
        EXPECT_EQ(w->txt_ins_play_number->text(), number);  // kept for a correction
        EXPECT_EQ(w->txt_ins_play_songname->text(), "ABC");
    }
    EXPECT_EQ(file(), QByteArray("x\r\n"));

    // Cancel, unlike a refusal, hides the panel and empties both fields, so nothing is left over
    // for the next insertion.
    w->cmd_ins_play_cancel->click();
    EXPECT_FALSE(w->frame_ins_play->isVisible());
    EXPECT_EQ(w->txt_ins_play_number->text(), "");
    EXPECT_EQ(w->txt_ins_play_songname->text(), "");
    EXPECT_EQ(w->text(), "x");
}

TEST_F(SetlistEditor, PrintInsertsTimeColourCodeAndTextThenResetsTheColour)
{
    frm_setlist* w = open();
    print("hello", "5", QStringLiteral("青"));
    EXPECT_EQ(w->text(), "print(5,2,hello)\n");
    // print(5,2,hello) has 16 characters, and the line break makes 17.
    EXPECT_EQ(w->caret(), 17);
    EXPECT_EQ(file(), QByteArray("print(5,2,hello)\r\n\r\n"));
    EXPECT_EQ(w->cmb_ins_print_color->currentText(), QStringLiteral("白"));
    EXPECT_FALSE(w->frame_ins_print->isVisible());
    EXPECT_EQ(w->txt_ins_print_str->text(), "");
    EXPECT_EQ(w->txt_ins_print_time->text(), "");

    // The caret is not set here: the second line follows the first because the first insertion
    // left the caret behind its line break.
    print("last", "10", QStringLiteral("灰"));
    EXPECT_EQ(w->text(), "print(5,2,hello)\nprint(10,9,last)\n");
}

TEST_F(SetlistEditor, PrintWithoutTimeOrTextDoesNothing)
{
    frm_setlist* w = open();
    const struct {
        const char* text;
        const char* time;
    } cases[] = {{"hello", "0"}, {"hello", ""}, {"hello", "abc"}, {"", "5"}};
    for (const auto& c : cases) {
        // 赤 is not the default colour, so finding it still selected afterwards shows that a
        // refusal does not reset the panel.
        print(c.text, c.time, QStringLiteral("赤"));
        EXPECT_EQ(w->text(), "");
        EXPECT_TRUE(w->frame_ins_print->isVisible());
        EXPECT_EQ(w->cmb_ins_print_color->currentText(), QStringLiteral("赤"));
    }
    // No file existed at the start, so its absence proves that a refused insertion does not save
    // either.
    EXPECT_FALSE(home.exists("system/setlist.txt"));

    w->cmd_ins_print_cancel->click();
    EXPECT_FALSE(w->frame_ins_print->isVisible());
    EXPECT_EQ(w->cmb_ins_print_color->currentText(), QStringLiteral("白"));
    EXPECT_EQ(w->txt_ins_print_str->text(), "");
    EXPECT_EQ(w->txt_ins_print_time->text(), "");
}

TEST_F(SetlistEditor, StartAsksForTheTimeAndInsertsItAsTyped)
{
    writeFile("play(123456)\r\n");
    frm_setlist* w = open();
    w->setCaret(0);
    prompts.textAnswers = QStringList{""};  // Cancel
    w->cmd_ins[3]->click();
    EXPECT_EQ(w->text(), "play(123456)");
    EXPECT_EQ(file(), QByteArray("play(123456)\r\n"));
    // ASSERT, because the next check indexes the first prompt and must not run on an empty list.
    ASSERT_EQ(prompts.prompts().size(), 1);
    // The recorder joins the title and the prompt with a bar.
    EXPECT_EQ(prompts.titledTexts(Kind::TextInput)[0],
              QStringLiteral("start(hh:mm) を挿入|開始する時間を入力してください\nhh:mm形式で入力してください"));

    prompts.textAnswers = QStringList{"18:30"};
    w->cmd_ins[3]->click();
    EXPECT_EQ(w->text(), "start(18:30)\nplay(123456)");
    // start(18:30) has 12 characters and the line break makes 13, the start of the old first line.
    EXPECT_EQ(w->caret(), 13);
    EXPECT_EQ(file(), QByteArray("start(18:30)\r\nplay(123456)\r\n"));
}

TEST_F(SetlistEditor, SaveWritesTheTextAndKeepsTheCaret)
{
    frm_setlist* w = open();
    w->txt_setlist->insertPlainText(QStringLiteral("print(3,1,こんにちは)\nplay(123456)"));
    // A caret away from both ends, so that a save which reset it to the start or the end would
    // show.
    w->setCaret(4);
    w->cmd_ins[0]->click();
    EXPECT_EQ(file(), vemo::platform::encodeCp932(QStringLiteral("print(3,1,こんにちは)\r\nplay(123456)\r\n")));
    EXPECT_EQ(w->caret(), 4);
}

TEST_F(SetlistEditor, TextThatCp932CannotHoldReadsBackUnchanged)
{
    // WAVE DASH, an accented letter and a no-break space have no exact CP932 form.
    const QString text = QStringLiteral("print(5,0,Pokémon\u301Clive\u00A0!)\nplay(123456,夏の歌)");
    frm_setlist* w = open();
    w->txt_setlist->insertPlainText(text);
    EXPECT_TRUE(closeWindow());
    // The three bytes are the UTF-8 byte order mark. Text that CP932 cannot hold exactly is
    // written as UTF-8, and the mark lets the next load tell the two encodings apart.
    EXPECT_TRUE(file().startsWith("\xEF\xBB\xBF"));

    // The first window is gone, so this text comes from the file and not from memory.
    w = open();
    EXPECT_EQ(w->text(), text);
}

TEST_F(SetlistEditor, AFileThatCannotBeReadIsNeverOverwritten)
{
    home.mkdir("system/setlist.txt");  // exists, but is no file
    frm_setlist* w = open();
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_FALSE(w->isLoaded());
    EXPECT_TRUE(w->txt_setlist->isReadOnly());
    EXPECT_FALSE(w->cmd_ins[0]->isEnabled());
    EXPECT_FALSE(w->cmd_ins[1]->isEnabled());
    // With nothing loaded there is nothing to save: closing neither writes nor asks, which the two
    // checks below confirm.
    EXPECT_TRUE(closeWindow());
    EXPECT_TRUE(QFileInfo(home.path("system/setlist.txt")).isDir());
    EXPECT_TRUE(prompts.questions().isEmpty());
}

// Bytes that do not decode: the editor would show a repaired text and write it back over the
// file. It opens read-only, names the file and the first bad byte, and leaves the file alone.
TEST_F(SetlistEditor, AFileThatDoesNotDecodeOpensReadOnlyAndIsKept)
{
    QByteArray noise;
    quint32 x = 7;
    // A linear congruential generator with a fixed start value, so each run gets the same bytes.
    // The unsigned 32-bit product wraps by definition, and the top byte is taken because the low
    // bits of such a generator repeat quickly.
    for (int i = 0; i < 3000; ++i) {
        x = x * 1103515245u + 12345u;
        noise.append(char(x >> 24));
    }
    struct Case {
        const char* what;
        QByteArray bytes;
        // Counted in bytes from zero: play(123456) and its CRLF take 14, print(3,0, takes 10, the
        // two-byte character 8B C8 fills 24 and 25, so the stray FD is at 26.
        QString offset;  // as the message shows it; empty: only that an offset is named
    } const cases[] = {
        {"one stray 0xFD", QByteArray("play(123456)\r\nprint(3,0,\x8B\xC8\xFD)\r\n"), QStringLiteral("オフセット 26、値 0xFD")},
        {"3000 random bytes", noise, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorder lives through all rounds; without clearing, the second round would count
        // the first one's message too.
        prompts.boxes.clear();
        writeFile(c.bytes);
        frm_setlist* w = open();
        ASSERT_EQ(prompts.messages().size(), 1);
        EXPECT_TRUE(prompts.messages()[0].contains(QDir::toNativeSeparators(home.path("system/setlist.txt"))));
        EXPECT_TRUE(prompts.messages()[0].contains(c.offset.isEmpty() ? QStringLiteral("オフセット ") : c.offset))
            << prompts.messages()[0].toStdString();
        EXPECT_FALSE(w->isLoaded());
        EXPECT_TRUE(w->txt_setlist->isReadOnly());
        EXPECT_FALSE(w->cmd_ins[0]->isEnabled());
        EXPECT_TRUE(closeWindow());
        // The bytes are compared after the close, the moment when an editable window would have
        // written its text back.
        EXPECT_EQ(file(), c.bytes);
    }
}

TEST_F(SetlistEditor, AFailedSaveIsReportedAndClosingAsks)
{
    writeFile("play(123456)\r\n");
    frm_setlist* w = open();
    w->txt_setlist->insertPlainText("start(18:30)\n");
    // The file turns into a folder behind the editor's back: every write fails.
    ASSERT_TRUE(QFile::remove(home.path("system/setlist.txt")));
    home.mkdir("system/setlist.txt");

    // The save button reports a failure with a plain message and asks nothing; the question
    // belongs to closing.
    w->cmd_ins[0]->click();
    EXPECT_EQ(prompts.messages().size(), 1);

    // The answer No: the close is refused and the window stays with its unsaved text.
    prompts.answerWhenNoneLeft = false;
    EXPECT_FALSE(closeWindow());
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(prompts.questions().size(), 1);
    EXPECT_TRUE(prompts.questions()[0].endsWith(QStringLiteral("保存せずに閉じますか？")));

    // The answer Yes: the window closes although the text could not be written.
    prompts.answerWhenNoneLeft = true;
    EXPECT_TRUE(closeWindow());
    EXPECT_TRUE(window.isNull());
}

TEST_F(SetlistEditor, TheRealInputBoxAsksForTheStartTime)
{
    window = new frm_setlist(nullptr);  // the dialogs, not the script
    window->show();
    QString title, prompt;
    int titleRoom = 0;  // width of the box beyond its title's text
    int polls = 0;
    // The click further down does not return while the modal box is open, so the answer has to
    // come from a timer that the box's own event loop keeps firing.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (box) {
            title = box->windowTitle();
            prompt = box->labelText();
            // The title's width is measured in a bold version of the box's font, as a title bar
            // may draw it wider than the plain one.
            QFont titleFont = box->font();
            titleFont.setBold(true);
            titleRoom = box->width() - QFontMetrics(titleFont).horizontalAdvance(title);
            box->setTextValue("18:30");
            box->accept();
        }
        // Stops after the box is answered, or after about 500 polls of 10 ms, some five seconds.
        if (box || ++polls > 500)  // bounded: never leave the test waiting
            answer.stop();
    });
    // Has to start before the click, because nothing after the click runs until the box is closed.
    answer.start(10);
    window->cmd_ins[3]->click();
    EXPECT_EQ(title, QStringLiteral("start(hh:mm) を挿入"));
    // The title bar holds the whole title beside the window manager's icon and buttons.
    EXPECT_GE(titleRoom, 120);
    EXPECT_EQ(prompt, QStringLiteral("開始する時間を入力してください\nhh:mm形式で入力してください"));
    EXPECT_EQ(window->text(), "start(18:30)\n");
    // One CRLF is the inserted line's own break, the other is added by the save.
    EXPECT_EQ(file(), QByteArray("start(18:30)\r\n\r\n"));
}
