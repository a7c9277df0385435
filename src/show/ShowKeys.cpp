// The show's keyboard: the key table, the key-down handler and its confirmations by the bar text,
// browsing the queue, pause, replay, volume and the jukebox.
#include <algorithm>

#include "platform/Format.h"
#include "show/ShowController.h"

namespace vemo::show {

using player::PlayState;

namespace {

const QString kPauseSign = QStringLiteral("Ｐ　Ａ　Ｕ　Ｓ　Ｅ");

}  // namespace

int showKeyCode(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Escape: return keys::kEscape;
    case Qt::Key_Return:
    case Qt::Key_Enter: return keys::kEnter;
    case Qt::Key_Backspace: return keys::kBackspace;
    case Qt::Key_Space: return keys::kSpace;
    case Qt::Key_PageUp: return keys::kPageUp;
    case Qt::Key_PageDown: return keys::kPageDown;
    case Qt::Key_Up: return keys::kUp;
    case Qt::Key_Down: return keys::kDown;
    case Qt::Key_Insert: return keys::kInsert;
    case Qt::Key_Delete: return keys::kDelete;
    case Qt::Key_ScrollLock: return keys::kScrollLock;
    default: break;
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return keys::kF1 + (qtKey - Qt::Key_F1);
    return 0;
}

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

bool ShowController::confirm(const QString& question, Colour colour)
{
    if (bar_.text() == question)
        return true;
    bar_.ShowBarNotice(question, colour);
    return false;
}

QString ShowController::slotZeroText() const { return state_.queue.at(ReservationQueue::kStartedSlot).text(); }

QString ShowController::entryText(int slot) const { return state_.queue.at(slot).text(); }

void ShowController::showPlayerAgain()
{
    if (!gomMain_.isVisible()) {
        gomMain_.setVisible(true);
        if (stage_)
            stage_->setLoadingText(QString());
    }
}

void ShowController::pauseOrResume()
{
    const PlayState playState = gomMain_.playState();
    if (playState == PlayState::Playing) {
        bar_.ShowBarMessage(QStringLiteral("一時停止 ＞ ") + slotZeroText(), colours::kWhite);
        gomMain_.pause();
        gomMain_.setVisible(false);
        if (stage_)
            stage_->setLoadingText(kPauseSign);
    } else if (playState == PlayState::Paused) {
        bar_.ShowBarMessage(QStringLiteral("再生 ＞ ") + slotZeroText(), colours::kWhite);
        gomMain_.setVisible(true);
        gomMain_.play();
        if (stage_)
            stage_->setLoadingText(QString());
    }
}

void ShowController::browse(bool forward)
{
    const int count = state_.reservationCount;
    int& sel = state_.selectedSlot;
    if (forward) {
        if (!bar_.isVisible())
            sel = 0;
        // Past the end (the queue has moved since) wraps like the end itself.
        sel = (sel <= 0 || sel >= count) ? 1 : sel + 1;
    } else {
        if (!bar_.isVisible())
            sel = count + 1;
        sel = (sel <= 1) ? count : std::min(sel - 1, count);
    }
    bar_.ShowBarMessage(QStringLiteral("予約(") + twoDigits(sel) + u'/' + twoDigits(count) +
                            QStringLiteral(") ＞ ") + entryText(sel) + state_.queue.at(sel).note,
                        colours::kWhite);
}

void ShowController::onKeyDown(int keyCode)
{
    if (ended_)
        return;
    const bool loaded = songLoaded();
    switch (keyCode) {
    case keys::kEscape:
        if (confirm(QStringLiteral("vemoを終了しますか？ Y>Esc"), colours::kRed))
            endShow();
        break;
    case keys::kEnter:
        if (input_.size() == 6 && platform::leadingNumber(input_) >= 100000)
            Process_Input();
        break;
    case keys::kBackspace:
        if (input_.size() == 1)
            bar_.hideNow();
        break;
    case keys::kSpace:
        setInputText(QString::number(ShowState::kRandomSongNumber));
        Process_Input();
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
            pauseOrResume();
        break;
    case keys::kF4:
        if (loaded && confirm(QStringLiteral("再生終了しますか？ Y>F4"), colours::kRed)) {
            endSongOnAir(ShowLogEvent::Skip, QStringLiteral("停止(F4)"));
            gomMain_.stop();
            showPlayerAgain();
            Process_List();
        }
        break;
    case keys::kF5:
        if (loaded && confirm(QStringLiteral("リプレイしますか？ Y>F5"), colours::kAqua)) {
            bar_.ShowBarMessage(QStringLiteral("再生 ＞ ") + slotZeroText(), colours::kWhite);
            if (songOnAir_) {
                endSongOnAir(ShowLogEvent::Skip, QStringLiteral("リプレイ(F5)"));
                songOnAir_ = state_.queue.at(ReservationQueue::kStartedSlot);
                log_.songStarted(*songOnAir_);
            }
            showPlayerAgain();
            gomMain_.stop();
            gomMain_.play();
        }
        break;
    case keys::kF9:
    case keys::kInsert:
        if (loaded && state_.reservationCount != 0 && state_.selectedSlot >= 2 &&
            confirm(QStringLiteral("予約割込？ ＞ ") + entryText(state_.selectedSlot), colours::kYellow))
            Process_Song_Top();
        break;
    case keys::kF10:
    case keys::kDelete:
        if (loaded && state_.reservationCount != 0 && state_.selectedSlot != 0 &&
            confirm(QStringLiteral("予約取消？ ＞ ") + entryText(state_.selectedSlot), colours::kRed))
            Process_Song_Del();
        break;
    case keys::kF11:
    case keys::kF12:
        if (loaded && state_.reservationCount != 0)
            browse(keyCode == keys::kF12);
        break;
    case keys::kPageUp:
    case keys::kUp:
        if (loaded && gomMain_.volume() < 100) {
            const int volume = gomMain_.volume() + 10;
            bar_.ShowBarNotice(QStringLiteral("Volume + 10 (") + QString::number(volume) + u')');
            gomMain_.setVolume(volume);
            saveRecovery();
        }
        break;
    case keys::kPageDown:
    case keys::kDown:
        if (loaded && gomMain_.volume() > 0) {
            const int volume = gomMain_.volume() - 10;
            bar_.ShowBarNotice(QStringLiteral("Volume - 10 (") + QString::number(volume) + u')');
            gomMain_.setVolume(volume);
            saveRecovery();
        }
        break;
    case keys::kScrollLock:
        state_.jukeboxOn = !state_.jukeboxOn;
        bar_.ShowBarMessage(state_.jukeboxOn ? QStringLiteral("jukebox on") : QStringLiteral("jukebox off"),
                            colours::kWhite);
        saveRecovery();
        break;
    default:
        break;
    }
}

void ShowController::onCloseRequest()
{
    if (ended_)
        return;
    if (loading_) {
        endShow();
        return;
    }
    onKeyDown(keys::kEscape);
}

}  // namespace vemo::show
