#pragma once
// The show's keyboard: the key table, the key-down handler with its confirmations by the bar text
// (a question stands on the bar; the same key again while it stands confirms), and browsing the
// queue. Every key ends in an operation of the show (ShowController).
#include <QString>

#include "player/VideoPlayer.h"
#include "show/MarqueeBar.h"

namespace vemo::show {

class ShowController;

// Key codes of the show's key table (the platform's virtual key codes).
namespace keys {
inline constexpr int kBackspace = 8;
inline constexpr int kEnter = 13;
inline constexpr int kEscape = 27;
inline constexpr int kSpace = 32;
inline constexpr int kPageUp = 33;
inline constexpr int kPageDown = 34;
inline constexpr int kUp = 38;
inline constexpr int kDown = 40;
inline constexpr int kInsert = 45;
inline constexpr int kDelete = 46;
inline constexpr int kF1 = 112;
inline constexpr int kF2 = 113;
inline constexpr int kF4 = 115;
inline constexpr int kF5 = 116;
inline constexpr int kF6 = 117;
inline constexpr int kF9 = 120;
inline constexpr int kF10 = 121;
inline constexpr int kF11 = 122;
inline constexpr int kF12 = 123;
inline constexpr int kScrollLock = 145;
}  // namespace keys

// Maps a Qt key (Qt::Key) to the key code of the show's key table; 0 for keys the show ignores.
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
    // as soon as the loading returns.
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
