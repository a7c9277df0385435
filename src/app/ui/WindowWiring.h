#pragma once
// The one place where the windows of the other parts of the program are attached to the main
// window's menus (WindowWiring.cpp).
#include <QString>

namespace vemo::app {

class SettingsStore;
class frm_main;

// showScreen: the show's screen for the whole run (vemo --show-screen); empty: each show reads
// system/player.ini, which the settings dialog writes.
void wireWindows(frm_main& main, SettingsStore& settings, const QString& showScreen = {});

}  // namespace vemo::app
