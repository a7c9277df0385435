#pragma once
// The show's keyboard: the key table, the key-down handler with its confirmations by the bar text
// (a question stands on the bar; the same key again while it stands confirms), and browsing the
// queue. Every key ends in an operation of the show (ShowController).
#include <QString>
#include <QtCore/qnamespace.h>

#include "player/VideoPlayer.h"
#include "show/MarqueeBar.h"

namespace vemo::show {

class ShowController;

// The show's key table, in Qt's key values. The keypad's Enter counts as Return (showKeyCode).
namespace keys {
inline constexpr int kBackspace = Qt::Key_Backspace;
inline constexpr int kEnter = Qt::Key_Return;
inline constexpr int kEscape = Qt::Key_Escape;
inline constexpr int kSpace = Qt::Key_Space;
inline constexpr int kPageUp = Qt::Key_PageUp;
inline constexpr int kPageDown = Qt::Key_PageDown;
inline constexpr int kUp = Qt::Key_Up;
inline constexpr int kDown = Qt::Key_Down;
inline constexpr int kInsert = Qt::Key_Insert;
inline constexpr int kDelete = Qt::Key_Delete;
inline constexpr int kF1 = Qt::Key_F1;
inline constexpr int kF2 = Qt::Key_F2;
inline constexpr int kF3 = Qt::Key_F3;  // lyrics shown or hidden
inline constexpr int kF4 = Qt::Key_F4;
inline constexpr int kF5 = Qt::Key_F5;
inline constexpr int kF6 = Qt::Key_F6;
inline constexpr int kF9 = Qt::Key_F9;
inline constexpr int kF10 = Qt::Key_F10;
inline constexpr int kF11 = Qt::Key_F11;
inline constexpr int kF12 = Qt::Key_F12;
inline constexpr int kScrollLock = Qt::Key_ScrollLock;
}  // namespace keys

// The key of the show's key table a Qt key (Qt::Key) stands for; 0 for keys the show ignores.
int showKeyCode(int qtKey);
// Keys whose action needs a second press (Esc, F4, F5, F9/Insert, F10/Delete). A key held down
// repeats itself; such repeats are no second press.
bool isConfirmationKey(int keyCode);

class ShowKeys {
public:
    ShowKeys(ShowController& show, MarqueeBar& bar, player::VideoPlayer& gomMain);

    // The key-down handler with a key code of the show's key table.
    void onKeyDown(int keyCode);
    // A close request on the show window: while the show runs it asks like Esc, and a second
    // request (or Esc) while the question stands ends the show; during loading it ends the show
    // at once, without asking (the loading stops).
    void onCloseRequest();

private:
    bool confirm(const QString& question, Colour colour);
    QString slotZeroText() const;
    QString entryText(int slot) const;
    void browse(bool forward);

    ShowController& show_;
    MarqueeBar& bar_;
    player::VideoPlayer& gomMain_;
};

}  // namespace vemo::show
