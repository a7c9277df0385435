/*
 * Runs the setlist editor's rules against a recording view, recording dialogs and a real file in a
 * temporary folder. Each test opens the logic, hands it the user's text and caret through
 * textEdited, then inserts, saves or closes, and compares the view's calls, the returned value and
 * what lies on disk. An accepted insert reaches the file at once, so a refused one shows as
 * unchanged bytes. The failure tests put a directory at the setlist's path, which makes reading or
 * writing fail without touching permissions.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "platform/TextCodec.h"
#include "setlist/SetlistLogic.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"

using namespace vemo::setlist;
using vemo::test::RecordingDialogs;
using vemo::test::TempHome;

namespace {

// Records what the rules push, one line per call. It never reports the text back, so the rules
// must keep their text and caret themselves.
struct RecordingView : SetlistView {
    QStringList calls;
    void showText(const QString& text) override { calls << "text " + text; }
    void lockEditing() override { calls << "lock"; }
    void showColours(const QStringList& names) override { calls << "colours " + names.join(' '); }
    void insertText(qsizetype position, const QString& text) override
    {
        // The text is filled in last, so a percent sign and digit inside it are not taken for
        // another place marker.
        calls << QStringLiteral("insert %1 %2").arg(position).arg(text);
    }
    void showCaret(qsizetype position) override { calls << QStringLiteral("caret %1").arg(position); }
    void focusText() override { calls << "focus"; }
    void openPanel(SetlistPanel panel) override { calls << (panel == SetlistPanel::Play ? "open play" : "open print"); }
    void closePanel(SetlistPanel panel) override
    {
        calls << (panel == SetlistPanel::Play ? "close play" : "close print");
    }
};

struct SetlistRules : ::testing::Test {
    QString path() const { return home.path("system/setlist.txt"); }
    QByteArray file() const { return home.read("system/setlist.txt"); }

    TempHome home;
    RecordingView view;
    RecordingDialogs dialogs;
    // Must stay below the other members: they are built in declaration order, and this one takes
    // the folder's path, the view and the dialogs.
    SetlistLogic logic{view, dialogs, home.path("system/setlist.txt")};
};

}  // namespace

TEST_F(SetlistRules, InsertsAtTheCaretSavesAtOnceAndClosesOnlyAnAcceptedPanel)
{
    home.write("system/setlist.txt", "x\r\ny");
    logic.open();
    EXPECT_EQ(view.calls, QStringList({"text x\ny", "colours 白 赤 青 黄 橙 黄緑 水 桃 紫 灰"}));
    logic.textEdited("x\ny", 2);  // the caret before "y"

    view.calls.clear();
    logic.openPanel(SetlistPanel::Print);
    EXPECT_FALSE(logic.insertPrint("hello", "0", 2));  // no time: refused
    EXPECT_TRUE(logic.isPanelOpen(SetlistPanel::Print));
    EXPECT_EQ(view.calls, QStringList({"open print"}));
    // Still without the line end that a save puts after the last line, so the refused insert wrote
    // nothing.
    EXPECT_EQ(file(), QByteArray("x\r\ny"));

    EXPECT_TRUE(logic.insertPrint("hello", "5", 2));
    EXPECT_FALSE(logic.isPanelOpen(SetlistPanel::Print));
    // The inserted line has 16 characters plus its line feed, so the caret moves from 2 to 2 + 17
    // = 19.
    EXPECT_EQ(view.calls, QStringList({"open print", "insert 2 print(5,2,hello)\n", "caret 19", "focus", "close print"}));

    // The next line goes after the first, from the rules' own caret.
    logic.openPanel(SetlistPanel::Play);
    EXPECT_TRUE(logic.insertPlay("123456", "夏の歌"));
    EXPECT_EQ(logic.text(), QStringLiteral("x\nprint(5,2,hello)\nplay(123456,夏の歌)\ny"));
    // Again 16 characters and a line feed: 19 + 17 = 36, counted in the text's LF form, not in the
    // file's CRLF.
    EXPECT_EQ(logic.caret(), 36);
    EXPECT_FALSE(logic.isPanelOpen(SetlistPanel::Play));
    EXPECT_EQ(file(), vemo::platform::encodeCp932(QStringLiteral("x\r\nprint(5,2,hello)\r\nplay(123456,夏の歌)\r\ny\r\n")));

    // Cancel of the start question changes nothing; an answer goes in as typed.
    dialogs.textAnswers = QStringList{"", "18:30"};
    EXPECT_FALSE(logic.insertStart());
    EXPECT_EQ(logic.caret(), 36);
    EXPECT_TRUE(logic.insertStart());
    EXPECT_EQ(logic.text(), QStringLiteral("x\nprint(5,2,hello)\nplay(123456,夏の歌)\nstart(18:30)\ny"));
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(SetlistRules, AFileThatCannotBeReadIsLockedAndNeverWritten)
{
    home.mkdir("system/setlist.txt");  // exists, but is no file
    logic.open();
    EXPECT_FALSE(logic.isLoaded());
    EXPECT_EQ(view.calls.first(), "lock");
    ASSERT_EQ(dialogs.messages().size(), 1);

    logic.textEdited("play(123456)", 0);
    EXPECT_FALSE(logic.save());
    // With nothing loaded, closing succeeds without a question even though the edit above was not
    // saved.
    EXPECT_TRUE(logic.close());
    EXPECT_TRUE(QFileInfo(path()).isDir());
    EXPECT_TRUE(dialogs.questions().isEmpty());
    EXPECT_EQ(dialogs.messages().size(), 1);
}

TEST_F(SetlistRules, AFailedWriteIsReportedAndClosingAsksWhetherToCloseAllTheSame)
{
    logic.open();  // no file yet: an empty text
    logic.textEdited("start(18:30)", 12);
    EXPECT_TRUE(logic.close());
    EXPECT_EQ(file(), QByteArray("start(18:30)\r\n"));

    // The file has to go first, since a directory cannot be made under a name that is taken.
    ASSERT_TRUE(QFile::remove(path()));
    home.mkdir("system/setlist.txt");  // every write fails from here on
    EXPECT_FALSE(logic.save());
    EXPECT_EQ(dialogs.messages().size(), 1);
    // Answering no makes close() return false, so the editor must stay open; yes makes it return
    // true with the text unsaved.
    for (const bool yes : {false, true}) {
        dialogs.yesNoAnswers = {yes};
        EXPECT_EQ(logic.close(), yes);
    }
    ASSERT_EQ(dialogs.questions().size(), 2);
    EXPECT_TRUE(dialogs.questions()[0].endsWith(QStringLiteral("\n\n保存せずに閉じますか？")));
    EXPECT_EQ(dialogs.of(RecordingDialogs::Kind::Question)[0].preselected, vemo::platform::Preselect::No);
}
