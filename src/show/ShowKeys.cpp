// The show's keyboard: the key table, the key-down handler and its confirmations by the bar text,
// browsing the queue. Pause, replay, volume and the jukebox are the show's operations.
#include "show/ShowKeys.h"

#include <algorithm>

#include "platform/Format.h"
#include "show/ShowController.h"

namespace vemo::show {

using player::PlayState;

// Returning 0 for a key outside the table lets a caller tell it apart from the table's keys. The
// keypad's Enter is folded into Return here, so onKeyDown needs only one Enter case.
int showKeyCode(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Enter: return keys::kEnter;
    case keys::kEscape:
    case keys::kEnter:
    case keys::kBackspace:
    case keys::kSpace:
    case keys::kPageUp:
    case keys::kPageDown:
    case keys::kUp:
    case keys::kDown:
    case keys::kInsert:
    case keys::kDelete:
    case keys::kScrollLock: return qtKey;
    default: break;
    }
    // Qt numbers the function keys consecutively, so one range test covers F1 to F12. F6 to F8
    // pass as well and end in onKeyDown's default case.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return qtKey;
    return 0;
}

// Must stay in step with the cases of onKeyDown that call confirm(), because onKeyDown gets only a
// key code and can't tell a held key's repeat from a second press.
bool isConfirmationKey(int keyCode)
{
    switch (keyCode) {
    case keys::kEscape:
    case keys::kF4:
    case keys::kF5:
    case keys::kF9:
    case keys::kInsert:
    case keys::kF10:
    case keys::kDelete: return true;
    default: return false;
    }
}

ShowKeys::ShowKeys(ShowController& show, MarqueeBar& bar, player::VideoPlayer& gomMain)
    : show_(show), bar_(bar), gomMain_(gomMain)
{
}

// The bar's text is the only memory of an open question. The first press puts the question up and
// returns false; the next one finds the same text and returns true. Any other text shown in
// between withdraws the question, so the key asks again.
bool ShowKeys::confirm(const QString& question, Colour colour)
{
    if (bar_.text() == question)
        return true;
    bar_.ShowBarNotice(question, colour);
    return false;
}

QString ShowKeys::slotZeroText() const { return show_.slotZero().text(); }

QString ShowKeys::entryText(int slot) const { return show_.state().queue.at(slot).text(); }



// Steps through slots 1 to count and wraps at both ends. The queue must not be empty: onKeyDown
// checks that first, since with a count of 0 a forward step would still select slot 1.
void ShowKeys::browse(bool forward)
{
    const ShowState& state = show_.state();
    const int count = state.queue.count();
    int sel = state.selectedSlot;
    if (forward) {
        if (!bar_.isVisible())
            sel = 0;
        // Past the end (the queue has moved since) wraps like the end itself.
        sel = (sel <= 0 || sel >= count) ? 1 : sel + 1;
    } else {
        // With the bar hidden, browsing starts afresh from the last entry: with 5 entries sel
        // becomes 6 and the step below brings it to 5.
        if (!bar_.isVisible())
            sel = count + 1;
        // The minimum catches a selection left beyond the end of a shorter queue: slot 7 with 3
        // entries gives min(6, 3) = 3.
        sel = (sel <= 1) ? count : std::min(sel - 1, count);
    }
    show_.selectSlot(sel);
    bar_.ShowBarMessage(QStringLiteral("予約(") + twoDigits(sel) + u'/' + twoDigits(count) +
                            QStringLiteral(") ＞ ") + entryText(sel) + state.queue.at(sel).note,
                        colours::kWhite);
}

void ShowKeys::onKeyDown(int keyCode)
{
    if (show_.ended())
        return;
    const bool loaded = show_.playback().songLoaded();
    const ShowState& state = show_.state();
    switch (keyCode) {
    case keys::kEscape:
        if (confirm(QStringLiteral("vemoを終了しますか？ Y>Esc"), colours::kRed))
            show_.endShow();
        break;
    case keys::kEnter:
        // Both tests are needed: "000123" has six characters, but its value is below 100000, so it
        // is not taken.
        if (show_.inputText().size() == 6 && platform::leadingNumber(show_.inputText()) >= 100000)
            show_.Process_Input();
        break;
    case keys::kBackspace:
        if (show_.inputText().size() == 1)
            bar_.hideNow();
        break;
    case keys::kSpace:
        // The random draw takes the same path as a typed number, so it replaces whatever stood in
        // the input text. It needs no loaded song.
        show_.setInputText(QString::number(ShowState::kRandomSongNumber));
        show_.Process_Input();
        break;
    case keys::kF1:
        if (!loaded)
            break;
        if (gomMain_.playState() == PlayState::Playing)
            bar_.ShowBarMessage(QStringLiteral("再生中 ＞ ") + slotZeroText(), colours::kWhite);
        else if (gomMain_.playState() == PlayState::Paused)
            bar_.ShowBarMessage(QStringLiteral("一時停止中 ＞ ") + slotZeroText(), colours::kWhite);
        break;
    case keys::kF2:
        if (loaded)
            show_.playback().pauseOrResume();
        break;
    case keys::kF3:
        if (loaded) {
            // The message asks the player again after the switch, so it names the new state.
            gomMain_.setLyricsShown(!gomMain_.lyricsShown());
            bar_.ShowBarMessage(gomMain_.lyricsShown() ? QStringLiteral("歌詞 ＞ 表示") : QStringLiteral("歌詞 ＞ 非表示"),
                                colours::kWhite);
        }
        break;
    case keys::kF4:
        // The order matters: confirm() puts up the question as a side effect, so without a loaded
        // song it must not be reached.
        if (loaded && confirm(QStringLiteral("再生終了しますか？ Y>F4"), colours::kRed))
            show_.playback().stopSong();
        break;
    case keys::kF5:
        if (loaded && confirm(QStringLiteral("リプレイしますか？ Y>F5"), colours::kAqua))
            show_.playback().replaySong();
        break;
    case keys::kF9:
    case keys::kInsert:
        // Slot 1 is already next in line, so only entries from slot 2 on can be moved up. The
        // question contains the entry's text, so a press after another entry was selected asks
        // anew unless both texts are equal.
        if (loaded && state.queue.count() != 0 && state.selectedSlot >= 2 &&
            confirm(QStringLiteral("予約割込？ ＞ ") + entryText(state.selectedSlot), colours::kYellow))
            show_.Process_Song_Top();
        break;
    case keys::kF10:
    case keys::kDelete:
        // Slot 1 can be cancelled too, so here only selection 0 is ruled out.
        if (loaded && state.queue.count() != 0 && state.selectedSlot != 0 &&
            confirm(QStringLiteral("予約取消？ ＞ ") + entryText(state.selectedSlot), colours::kRed))
            show_.Process_Song_Del();
        break;
    case keys::kF11:
    case keys::kF12:
        if (loaded && state.queue.count() != 0)
            browse(keyCode == keys::kF12);
        break;
    case keys::kPageUp:
    case keys::kUp:
        if (loaded && gomMain_.volume() < 100)
            show_.changeVolume(+10);
        break;
    case keys::kPageDown:
    case keys::kDown:
        if (loaded && gomMain_.volume() > 0)
            show_.changeVolume(-10);
        break;
    case keys::kScrollLock:
        show_.toggleJukebox();
        break;
    default:
        break;
    }
}

void ShowKeys::onCloseRequest()
{
    if (show_.ended())
        return;
    if (show_.loading()) {
        show_.endShow();
        return;
    }
    // Going through the Esc case gives both ways of closing the same question text, which is what
    // confirm() compares.
    onKeyDown(keys::kEscape);
}

}  // namespace vemo::show
