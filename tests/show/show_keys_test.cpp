// The show's keyboard: typing filter and echo, each key's action, confirmations by the bar text,
// browsing, pause, volume, jukebox and the end of the show.
#include <gtest/gtest.h>

#include "ShowFakes.h"

using namespace vemo::show;
using namespace vemo::show::test;
using vemo::player::PlayState;

namespace {

// A show in which song A (100000) plays and B, C, D (100001..100003) wait.
struct KeysRig : ShowRig {
    // waiting is the number of songs queued behind A, from 0 to 3, as only B, C and D are in the
    // library. With the default, slots 1, 2 and 3 hold B, C and D.
    explicit KeysRig(int waiting = 3)
    {
        const char* titles[] = {"A", "B", "C", "D"};
        for (int i = 0; i < 4; ++i)
            addSong(100000 + i, QString::fromLatin1(titles[i]));
        putStarted(100000, QStringLiteral("A"));
        // Queued through the normal input, so the bar is already visible with the last acceptance
        // text when a test begins.
        for (int i = 1; i <= waiting; ++i)
            enter(QString::number(100000 + i));
        // Set by hand because no cycle has run. The file must differ from the advertisement's, or
        // the song keys would do nothing.
        player.media = home.path(QStringLiteral("movies/10 A/A.mp4"));
        player.state = PlayState::Playing;
        player.vol = 50;
        // Leaves only the calls caused by the test's own key presses.
        player.calls.clear();
    }
    // Takes the show's own key codes. A Qt key has to go through showKeyCode first.
    void press(int key) { keys->onKeyDown(key); }
    // Fires the bar's quit timer by hand, which hides the bar and empties its text, so a question
    // standing there can no longer be confirmed.
    void hideBar() { bar->onQuitTick(); }  // five quiet seconds
};

TEST(Keys, EachKeyOfTheKeyboardReachesItsAction)
{
    // A plays; B, C, D wait; slot 2 (C) is selected; the random draw's pool holds D. Each row: a
    // key as the keyboard sends it (after the digits typed first), then what the bar shows and
    // how many entries wait. Keys the show does not know leave the bar's last text standing.
    const QString quiet = QStringLiteral("quiet");
    // The expected values follow from the rig. With slot 2 selected, F11 steps to 1 and F12 to 3;
    // from volume 50 one step gives 60 or 40; Enter and Space each add a fourth waiting entry.
    // Backspace removes the only digit, so the bar hides while its old text stays.
    const struct {
        Qt::Key key;
        const char* typed;
        QString bar;
        bool barVisible;
        int waiting;
    } cases[] = {
        {Qt::Key_Escape, "", QStringLiteral("vemoを終了しますか？ Y>Esc"), true, 3},
        {Qt::Key_Return, "100001", QStringLiteral("受付(04) ＞ 10-0001 B"), true, 4},
        {Qt::Key_Enter, "100001", QStringLiteral("受付(04) ＞ 10-0001 B"), true, 4},
        {Qt::Key_Space, "", QStringLiteral("受付(04) ＞ 10-0003 D"), true, 4},
        {Qt::Key_Backspace, "1", QStringLiteral("入力中 ＞ 1  -    "), false, 3},
        {Qt::Key_F1, "", QStringLiteral("再生中 ＞ 10-0000 A"), true, 3},
        {Qt::Key_F2, "", QStringLiteral("一時停止 ＞ 10-0000 A"), true, 3},
        {Qt::Key_F4, "", QStringLiteral("再生終了しますか？ Y>F4"), true, 3},
        {Qt::Key_F5, "", QStringLiteral("リプレイしますか？ Y>F5"), true, 3},
        {Qt::Key_F9, "", QStringLiteral("予約割込？ ＞ 10-0002 C"), true, 3},
        {Qt::Key_Insert, "", QStringLiteral("予約割込？ ＞ 10-0002 C"), true, 3},
        {Qt::Key_F10, "", QStringLiteral("予約取消？ ＞ 10-0002 C"), true, 3},
        {Qt::Key_Delete, "", QStringLiteral("予約取消？ ＞ 10-0002 C"), true, 3},
        {Qt::Key_F11, "", QStringLiteral("予約(01/03) ＞ 10-0001 B"), true, 3},
        {Qt::Key_F12, "", QStringLiteral("予約(03/03) ＞ 10-0003 D"), true, 3},
        {Qt::Key_PageUp, "", QStringLiteral("Volume + 10 (60)"), true, 3},
        {Qt::Key_Up, "", QStringLiteral("Volume + 10 (60)"), true, 3},
        {Qt::Key_PageDown, "", QStringLiteral("Volume - 10 (40)"), true, 3},
        {Qt::Key_Down, "", QStringLiteral("Volume - 10 (40)"), true, 3},
        {Qt::Key_ScrollLock, "", QStringLiteral("jukebox on"), true, 3},
        {Qt::Key_A, "", quiet, true, 3},
        {Qt::Key_5, "", quiet, true, 3},
        {Qt::Key_Left, "", quiet, true, 3},
        {Qt::Key_Tab, "", quiet, true, 3},
        {Qt::Key_F3, "", QStringLiteral("歌詞 ＞ 非表示"), true, 3},
        {Qt::Key_F6, "", quiet, true, 3},
    };
    // Each row gets a fresh rig, since a question, a volume change or a new selection from one key
    // would alter what the next one does.
    for (const auto& c : cases) {
        // Names the key by its number when a row fails.
        SCOPED_TRACE(int(c.key));
        KeysRig rig;
        rig.show->selectSlot(2);
        // With a single number in the pool the random draw can only give D.
        rig.st().autoNumbers = {100003};
        // Gives the bar a known text, so that a key that does nothing can be told from one that
        // shows something.
        rig.bar->ShowBarNotice(quiet);
        // Typed after the notice, because the echo of the input replaces the bar's text.
        if (*c.typed)
            rig.show->setInputText(QString::fromLatin1(c.typed));
        rig.press(showKeyCode(c.key));
        EXPECT_EQ(rig.barText(), c.bar);
        EXPECT_EQ(rig.bar->isVisible(), c.barVisible);
        EXPECT_EQ(rig.st().queue.count(), c.waiting);
        // An unchanged bar is not enough: a key without an action must not reach the player or end
        // the show either.
        if (c.bar == quiet) {
            EXPECT_TRUE(rig.player.calls.isEmpty());
            EXPECT_FALSE(rig.show->ended());
        }
    }
}

TEST(Keys, TypingEchoesAndFiltersTheInputLine)
{
    // The echo has the form 12-3456. Behind the dash, digits not yet typed are filled with blanks
    // up to four, so 123 gives 12-3 and three blanks. The sixth digit adds the request to press
    // Enter.
    const std::pair<const char*, QString> echoes[] = {
        {"5", QStringLiteral("入力中 ＞ 5  -    ")},
        {"12", QStringLiteral("入力中 ＞ 12-    ")},
        {"123", QStringLiteral("入力中 ＞ 12-3   ")},
        {"123456", QStringLiteral("入力中 ＞ 12-3456　Press Enter!")},
    };
    ShowRig rig;
    for (const auto& [typed, echo] : echoes) {
        rig.show->setInputText(QString::fromLatin1(typed));
        EXPECT_EQ(rig.barText(), echo);
        EXPECT_EQ(rig.surface.colour, colours::kWhite);
    }
    // A letter at the end goes at once; the remaining digits echo again.
    rig.show->setInputText(QStringLiteral("12a"));
    // The shortened text goes back to the window's input line too, so the show and the window hold
    // the same digits.
    EXPECT_EQ(rig.show->inputText(), QStringLiteral("12"));
    EXPECT_EQ(rig.stage.input, QStringLiteral("12"));
    EXPECT_EQ(rig.barText(), QStringLiteral("入力中 ＞ 12-    "));
    // A letter before the last character stays, and Enter then does nothing.
    rig.addSong(123456, QStringLiteral("X"));
    // The filter looks at the last character only, so the letter in the middle gets through. Enter
    // then refuses the line, as it is not six digits, and leaves it standing.
    rig.show->setInputText(QStringLiteral("12a456"));
    rig.keys->onKeyDown(keys::kEnter);
    EXPECT_EQ(rig.show->inputText(), QStringLiteral("12a456"));
    EXPECT_EQ(rig.st().queue.count(), 0);
    // A longer text from another part of the program has no echo.
    rig.show->setInputText(QStringLiteral("1234567"));
    // Still the echo of the six characters before: seven change the input line but not the bar.
    EXPECT_EQ(rig.barText(), QStringLiteral("入力中 ＞ 12-a456　Press Enter!"));
}

// Two separate rules: 12345 is too short, while 099999 has six digits but lies below 100000, where
// song numbers begin.
TEST(Keys, EnterNeedsSixDigitsOfAtLeast100000)
{
    ShowRig rig;
    rig.addSong(123456, QStringLiteral("X"));
    rig.st().autoNumbers = {123456};
    for (const char* digits : {"12345", "099999"}) {
        rig.enter(QString::fromLatin1(digits));
        // A refused number stays in the input line; only an accepted one empties it.
        EXPECT_EQ(rig.show->inputText(), QString::fromLatin1(digits));
        EXPECT_EQ(rig.st().queue.count(), 0);
    }
    rig.enter(QStringLiteral("123456"));
    EXPECT_EQ(rig.st().queue.count(), 1);
    EXPECT_TRUE(rig.show->inputText().isEmpty());
    // 999999 stands for a random draw. The pool holds only 123456, which is already queued, so the
    // count of 2 also shows that the same song may wait more than once.
    rig.enter(QStringLiteral("999999"));
    EXPECT_EQ(rig.st().queue.count(), 2);
    // Space makes the same draw without a number being typed, and leaves nothing behind in the
    // input line.
    rig.keys->onKeyDown(keys::kSpace);
    EXPECT_EQ(rig.st().queue.count(), 3);
    EXPECT_TRUE(rig.show->inputText().isEmpty());
}

TEST(Keys, BackspaceOnTheLastDigitHidesTheBarAtOnce)
{
    ShowRig rig;
    rig.show->setInputText(QStringLiteral("12"));
    rig.keys->onKeyDown(keys::kBackspace);
    // One digit is left, so the bar stays to show it.
    EXPECT_TRUE(rig.bar->isVisible());
    rig.show->setInputText(QStringLiteral("1"));
    rig.keys->onKeyDown(keys::kBackspace);
    EXPECT_FALSE(rig.bar->isVisible());
    EXPECT_FALSE(rig.surface.shown);
    // The bar hides without waiting for its timer, which must stop too, or it would fire later on
    // a bar already hidden.
    EXPECT_FALSE(rig.bar->quitRunning());
    EXPECT_EQ(rig.barText(), QStringLiteral("入力中 ＞ 1  -    "));
    // Hiding through the quit timer sets the idle mark, and that lets the playback cycle announce
    // an empty queue. Hiding through Backspace does not count as such a quiet spell.
    EXPECT_FALSE(rig.bar->idleMark());
}

// The bar itself is the memory of the question: a second Esc confirms only while the question's
// text still stands there, so anything that replaces or clears it makes Esc ask anew.
TEST(Keys, EscAsksAndASecondEscWithinFiveSecondsEndsTheShow)
{
    const QString question = QStringLiteral("vemoを終了しますか？ Y>Esc");
    KeysRig rig;
    // Started so that the end of the show has a running monitor to stop.
    rig.show->playback().startMonitor();
    rig.press(keys::kEscape);
    EXPECT_EQ(rig.barText(), question);
    EXPECT_EQ(rig.surface.colour, colours::kRed);
    EXPECT_EQ(rig.stage.closed, 0);

    // Six seconds later the bar has hidden and emptied: Esc asks again.
    rig.hideBar();
    rig.press(keys::kEscape);
    EXPECT_EQ(rig.barText(), question);
    EXPECT_EQ(rig.stage.closed, 0);

    // A digit in between replaces the question: Esc asks again.
    rig.show->setInputText(QStringLiteral("1"));
    rig.press(keys::kEscape);
    EXPECT_EQ(rig.stage.closed, 0);
    EXPECT_EQ(rig.barText(), question);

    // Nothing came between this press and the last question, so it confirms.
    rig.press(keys::kEscape);
    EXPECT_EQ(rig.stage.closed, 1);
    EXPECT_TRUE(rig.show->ended());
    EXPECT_FALSE(rig.show->playback().monitorRunning());
    rig.press(keys::kEscape);  // nothing runs after the end
    EXPECT_EQ(rig.stage.closed, 1);
}

// Both ways of leaving share one question, so either can confirm what the other asked.
TEST(Keys, AWindowCloseRequestAsksLikeEsc)
{
    const QString question = QStringLiteral("vemoを終了しますか？ Y>Esc");
    // Each row: the first step asks, the second ends the show, unless the question expired.
    const struct {
        const char* name;
        bool secondIsClose;
        bool expireBetween;
        int closed;
    } cases[] = {
        {"close, close", true, false, 1},
        {"close, Esc", false, false, 1},
        {"close, five quiet seconds, close", true, true, 0},
    };
    for (const auto& c : cases) {
        KeysRig rig;
        rig.keys->onCloseRequest();
        EXPECT_EQ(rig.barText(), question) << c.name;
        EXPECT_EQ(rig.surface.colour, colours::kRed) << c.name;
        EXPECT_EQ(rig.stage.closed, 0) << c.name;
        EXPECT_EQ(rig.st().queue.count(), 3) << c.name;  // the show goes on
        // The expired question is gone from the bar, so the second request counts as a first one:
        // it asks again and closes nothing.
        if (c.expireBetween)
            rig.hideBar();
        if (c.secondIsClose)
            rig.keys->onCloseRequest();
        else
            rig.press(keys::kEscape);
        EXPECT_EQ(rig.stage.closed, c.closed) << c.name;
        // The window closes and the show ends together, or neither happens.
        EXPECT_EQ(rig.show->ended(), c.closed == 1) << c.name;
        if (c.expireBetween) {
            EXPECT_EQ(rig.barText(), question) << c.name;  // asked again
        }
    }
    // Esc asks, a close request confirms.
    KeysRig rig;
    rig.press(keys::kEscape);
    rig.keys->onCloseRequest();
    EXPECT_EQ(rig.stage.closed, 1);
}

TEST(Keys, SongKeysDoNothingWhileTheAdvertisementIsLoaded)
{
    KeysRig rig;
    // The loaded file is what decides: as long as it is the advertisement there is no song for
    // these keys to act on, although A still stands in slot 0.
    rig.player.media = rig.st().advertPath;
    rig.bar->ShowBarNotice(QStringLiteral("quiet"));
    // With slot 2 selected, F9 and F10 would have an entry to ask about, so their silence comes
    // from the advertisement alone.
    rig.show->selectSlot(2);
    for (int key : {keys::kF1, keys::kF2, keys::kF4, keys::kF5, keys::kF9, keys::kInsert, keys::kF10, keys::kDelete,
                    keys::kF11, keys::kF12, keys::kPageUp, keys::kUp, keys::kPageDown, keys::kDown, keys::kF6,
                    keys::kF3}) {
        rig.press(key);
        EXPECT_EQ(rig.barText(), QStringLiteral("quiet")) << key;
    }
    EXPECT_TRUE(rig.player.calls.isEmpty());
    EXPECT_EQ(rig.player.vol, 50);
    // F11 and F12 must leave the selection alone as well as the bar.
    EXPECT_EQ(rig.st().selectedSlot, 2);
}

// The text depends on the player's state: one for playing, one for paused and none for stopped,
// where the bar keeps what it showed.
TEST(Keys, F1TellsWhatPlays)
{
    KeysRig rig;
    rig.press(keys::kF1);
    EXPECT_EQ(rig.barText(), QStringLiteral("再生中 ＞ 10-0000 A"));
    rig.player.state = PlayState::Paused;
    rig.press(keys::kF1);
    EXPECT_EQ(rig.barText(), QStringLiteral("一時停止中 ＞ 10-0000 A"));
    rig.player.state = PlayState::Stopped;
    rig.bar->ShowBarNotice(QStringLiteral("quiet"));
    rig.press(keys::kF1);
    EXPECT_EQ(rig.barText(), QStringLiteral("quiet"));
}

TEST(Keys, F3HidesAndShowsTheLyricsForTheRestOfTheShow)
{
    KeysRig rig;
    rig.press(keys::kF3);
    EXPECT_EQ(rig.barText(), QStringLiteral("歌詞 ＞ 非表示"));
    EXPECT_FALSE(rig.player.lyrics);
    rig.press(keys::kF3);
    EXPECT_EQ(rig.barText(), QStringLiteral("歌詞 ＞ 表示"));
    EXPECT_TRUE(rig.player.lyrics);
    // Each press makes one call to the player, in step with the text on the bar.
    EXPECT_EQ(rig.player.calls, QStringList({"Lyrics off", "Lyrics on"}));
    EXPECT_EQ(rig.bar->colour(), vemo::show::colours::kWhite);
}

TEST(Keys, F2PausesBehindTheSignAndResumes)
{
    KeysRig rig;
    rig.press(keys::kF2);
    EXPECT_EQ(rig.barText(), QStringLiteral("一時停止 ＞ 10-0000 A"));
    EXPECT_EQ(rig.player.state, PlayState::Paused);
    // The pause sign belongs to the window, so the player has to be hidden for it to be seen.
    EXPECT_FALSE(rig.player.visible);
    EXPECT_EQ(rig.stage.loading, QStringLiteral("Ｐ　Ａ　Ｕ　Ｓ　Ｅ"));

    rig.press(keys::kF2);
    EXPECT_EQ(rig.barText(), QStringLiteral("再生 ＞ 10-0000 A"));
    EXPECT_EQ(rig.player.state, PlayState::Playing);
    EXPECT_TRUE(rig.player.visible);
    EXPECT_TRUE(rig.stage.loading.isEmpty());
    // Resuming is a plain Play. Loading the file again would start the song from the beginning.
    EXPECT_EQ(rig.player.calls, (QStringList{"Pause", "Play"}));
}

TEST(Keys, F4AndF5AskThenStopOrReplay)
{
    KeysRig rig;
    rig.press(keys::kF4);
    EXPECT_EQ(rig.barText(), QStringLiteral("再生終了しますか？ Y>F4"));
    EXPECT_EQ(rig.surface.colour, colours::kRed);
    // The first press only asks and leaves the player alone.
    EXPECT_TRUE(rig.player.calls.isEmpty());
    // Read after the question, so the one refresh counted below comes from the confirmed stop.
    const int refreshed = rig.list.refreshed;
    rig.press(keys::kF4);
    EXPECT_EQ(rig.player.calls, QStringList{"Stop"});
    EXPECT_EQ(rig.list.refreshed, refreshed + 1);

    rig.player.calls.clear();
    rig.press(keys::kF5);
    EXPECT_EQ(rig.barText(), QStringLiteral("リプレイしますか？ Y>F5"));
    EXPECT_EQ(rig.surface.colour, colours::kAqua);
    rig.press(keys::kF5);
    EXPECT_EQ(rig.barText(), QStringLiteral("再生 ＞ 10-0000 A"));
    EXPECT_EQ(rig.surface.colour, colours::kWhite);
    // Replay stops first and then plays the file already loaded, with no new MediaFile call.
    EXPECT_EQ(rig.player.calls, (QStringList{"Stop", "Play"}));
}

// Pausing hid the player. Stopping or replaying from there has to undo that and clear the sign, or
// whatever plays next would run out of sight.
TEST(Keys, F4OrF5WhilePausedShowThePlayerAgain)
{
    for (int key : {keys::kF4, keys::kF5}) {
        KeysRig rig;
        rig.press(keys::kF2);
        ASSERT_FALSE(rig.player.visible);
        rig.press(key);
        rig.press(key);
        EXPECT_TRUE(rig.player.visible) << key;
        EXPECT_TRUE(rig.stage.loading.isEmpty()) << key;
    }
}

TEST(Keys, F11AndF12WalkTheQueueAndWrapAround)
{
    KeysRig rig;
    // Starts from a hidden bar with nothing selected, that is slot 0.
    rig.hideBar();
    QStringList seen;
    for (int i = 0; i < 4; ++i) {
        rig.press(keys::kF11);
        seen << rig.barText();
    }
    // F11 walks towards the front: 0 goes to the last slot, 3, then 2, 1 and round to 3 again.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("予約(03/03) ＞ 10-0003 D"), QStringLiteral("予約(02/03) ＞ 10-0002 C"),
                                 QStringLiteral("予約(01/03) ＞ 10-0001 B"), QStringLiteral("予約(03/03) ＞ 10-0003 D")}));

    rig.hideBar();
    seen.clear();
    for (int i = 0; i < 4; ++i) {
        rig.press(keys::kF12);
        seen << QString::number(rig.st().selectedSlot);
    }
    // F12 walks the other way. The selection was left at 3, so the first press already wraps to 1.
    EXPECT_EQ(seen, (QStringList{"1", "2", "3", "1"}));
    EXPECT_EQ(rig.surface.colour, colours::kWhite);

    // The selection outlives the bar; the note is shown behind the title.
    rig.setNote(1, QStringLiteral(" (予約：太郎)"));
    rig.press(keys::kF11);  // the bar is still visible: 1 -> 3
    rig.press(keys::kF12);  // 3 -> 1
    EXPECT_EQ(rig.barText(), QStringLiteral("予約(01/03) ＞ 10-0001 B (予約：太郎)"));
    rig.hideBar();
    EXPECT_EQ(rig.st().selectedSlot, 1);

    KeysRig empty(0);
    empty.press(keys::kF11);
    empty.press(keys::kF12);
    // With nothing waiting there is no slot to go to, and the selection must stay at 0.
    EXPECT_EQ(empty.st().selectedSlot, 0);
}

// The selection is a bare slot number, so it can point past the end once entries have gone.
// Browsing has to bring it back into the queue.
TEST(Keys, BrowsingAfterTheQueueShrankStaysInsideIt)
{
    KeysRig rig;
    rig.press(keys::kF11);  // bar visible from the reservations: 0 -> 3
    ASSERT_EQ(rig.st().selectedSlot, 3);
    rig.show->selectSlot(1);
    rig.show->Process_Song_Del();
    rig.show->selectSlot(3);  // the queue now holds two
    rig.press(keys::kF12);
    // From slot 3 of a queue of two, F12 wraps to the first entry.
    EXPECT_EQ(rig.st().selectedSlot, 1);
    rig.show->selectSlot(3);
    rig.press(keys::kF11);
    // F11 from the same place goes to the last entry there is, slot 2.
    EXPECT_EQ(rig.st().selectedSlot, 2);
}

TEST(Keys, F9AndF10AskAboutTheSelectedEntry)
{
    KeysRig rig;
    // F10 with nothing selected and F9 on the first waiting entry do nothing.
    rig.bar->ShowBarNotice(QStringLiteral("quiet"));
    // Slot 0 is selected, which means no waiting entry, so there is nothing to cancel.
    rig.press(keys::kF10);
    EXPECT_EQ(rig.barText(), QStringLiteral("quiet"));
    rig.show->selectSlot(1);
    // The entry in slot 1 is next in any case, so moving it to the top would change nothing and is
    // not asked about.
    rig.press(keys::kF9);
    rig.press(keys::kInsert);
    EXPECT_EQ(rig.barText(), QStringLiteral("quiet"));

    rig.show->selectSlot(3);
    rig.press(keys::kF9);
    EXPECT_EQ(rig.barText(), QStringLiteral("予約割込？ ＞ 10-0003 D"));
    EXPECT_EQ(rig.surface.colour, colours::kYellow);
    rig.press(keys::kInsert);  // Insert is F9
    // The confirmed interrupt takes D out of slot 3 and puts it in front: B, C, D becomes D, B, C.
    EXPECT_EQ(rig.queueTitles(), (QStringList{"D", "B", "C"}));
    // The selection goes back to 0, because the slot numbers no longer mean the same entries. The
    // F12 below therefore starts at slot 1, where D now stands.
    EXPECT_EQ(rig.st().selectedSlot, 0);

    // F12 then F10 twice cancels the next waiting entry.
    rig.hideBar();
    rig.press(keys::kF12);
    rig.press(keys::kF10);
    EXPECT_EQ(rig.barText(), QStringLiteral("予約取消？ ＞ 10-0003 D"));
    EXPECT_EQ(rig.surface.colour, colours::kRed);
    rig.press(keys::kDelete);  // Delete is F10
    EXPECT_EQ(rig.queueTitles(), (QStringList{"B", "C"}));
    EXPECT_EQ(rig.barText(), QStringLiteral("予約取消 ＞ 10-0003 D"));
}

// The question names the entry, not just its slot. The second press compares that text with the
// entry now in the slot, so a queue that moved in between cannot make F10 cancel a different song.
TEST(Keys, F10QuestionFollowsTheEntryInTheSlot)
{
    KeysRig rig;
    rig.show->selectSlot(2);
    rig.press(keys::kF10);
    EXPECT_EQ(rig.barText(), QStringLiteral("予約取消？ ＞ 10-0002 C"));
    // The queue moves (an interrupt of slot 3 from the web): slot 2 now holds B.
    const QString question = rig.barText();
    rig.show->selectSlot(3);
    // B, C, D becomes D, B, C, which leaves B in slot 2 while the question on the bar is about C.
    rig.show->Process_Song_Top();
    rig.bar->ShowBarNotice(question);  // the question still stands on the bar
    rig.show->selectSlot(2);
    rig.press(keys::kF10);
    EXPECT_EQ(rig.barText(), QStringLiteral("予約取消？ ＞ 10-0001 B"));
    // Still three entries: the second F10 asked about B and cancelled nothing.
    EXPECT_EQ(rig.st().queue.count(), 3);
}

TEST(Keys, VolumeStepsByTenWithinTheRange)
{
    KeysRig rig;
    // A colour other than the usual white, so that a reset of the colour would show.
    rig.bar->ShowBarNotice(QStringLiteral("aqua"), colours::kAqua);
    rig.press(keys::kPageUp);
    EXPECT_EQ(rig.barText(), QStringLiteral("Volume + 10 (60)"));
    EXPECT_EQ(rig.surface.colour, colours::kAqua);  // colour unchanged
    EXPECT_EQ(rig.player.vol, 60);
    rig.press(keys::kDown);
    EXPECT_EQ(rig.barText(), QStringLiteral("Volume - 10 (50)"));
    EXPECT_EQ(rig.player.vol, 50);

    // At either end of the range from 0 to 100 a further step does nothing at all: the volume
    // stays and the bar shows no text.
    rig.player.vol = 100;
    rig.bar->ShowBarNotice(QStringLiteral("quiet"));
    rig.press(keys::kUp);
    EXPECT_EQ(rig.barText(), QStringLiteral("quiet"));
    EXPECT_EQ(rig.player.vol, 100);
    rig.player.vol = 0;
    rig.press(keys::kPageDown);
    EXPECT_EQ(rig.barText(), QStringLiteral("quiet"));
    EXPECT_EQ(rig.player.vol, 0);
}

TEST(Keys, ScrollLockSwitchesTheJukebox)
{
    // A bare rig will do here: the switch works with no song playing and nothing in the queue.
    ShowRig rig;
    rig.keys->onKeyDown(keys::kScrollLock);
    EXPECT_EQ(rig.barText(), QStringLiteral("jukebox on"));
    EXPECT_TRUE(rig.st().jukeboxOn);
    rig.keys->onKeyDown(keys::kScrollLock);
    EXPECT_EQ(rig.barText(), QStringLiteral("jukebox off"));
    EXPECT_FALSE(rig.st().jukeboxOn);
    EXPECT_EQ(rig.surface.colour, colours::kWhite);
}

}  // namespace
