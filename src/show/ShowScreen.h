#pragma once
// Which screen the show goes to, and how large its texts are drawn there. Plain rules over
// screen descriptions (no window system): the show window turns its screens into descriptions,
// asks, and places its windows on the answer.
//
// The choice (system/player.ini, [show] screen=, or vemo --show-screen for one run):
//   empty or 自動 (also "auto"): with two or more screens the first one that does not hold the
//       operator's main window, else the only one;
//   a screen's name (as the window system names it, e.g. HDMI-1): that screen;
//   a number N: the N-th screen in the window system's order, counting from 1.
// A name or number that matches no connected screen falls back to 自動, and says so.
#include <QList>
#include <QRect>
#include <QString>

namespace vemo::show {

struct ScreenDescription {
    QString name;
    QRect geometry;  // in the window system's logical pixels
};

struct ShowScreenChoice {
    int index = -1;              // into the screens given; -1 when there is no screen at all
    bool settingMissing = false;  // the named screen is not connected: 自動 chose instead
    bool ownScreen = false;       // the show does not share the operator's screen
};

// The text of the choice 自動, as the settings dialog shows it.
QString automaticScreenText();
bool isAutomaticScreen(const QString& setting);

// operatorIndex: the screen that holds the main window (-1: unknown, the first screen counts).
ShowScreenChoice chooseShowScreen(const QList<ScreenDescription>& screens, int operatorIndex,
                                  const QString& setting);

// How much larger than on a 1024x768 screen the show's texts and bars are drawn on a screen of
// this size, so that they take the same share of it: the smaller of the two ratios, so a text
// that fits at 1024x768 fits every screen (1024x768 itself gives 1, 1280x720 0.9375).
double showScale(const QSize& screen);

// "HDMI-1 (1920×1080)": a screen as the settings dialog and the bar name it.
QString screenCaption(const ScreenDescription& screen);

// The bar's word to the operator when the show is placed on another screen, or when the screen
// named in the settings is not connected.
QString screenMovedText(const ScreenDescription& screen);
QString screenMissingText(const QString& setting, const ScreenDescription& chosen);

}  // namespace vemo::show
