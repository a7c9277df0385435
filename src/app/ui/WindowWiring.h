#pragma once
// The one place where the windows of the other parts of the program are attached to the main
// window's menus (WindowWiring.cpp).
namespace vemo::app {

class SettingsStore;
class frm_main;

void wireWindows(frm_main& main, SettingsStore& settings);

}  // namespace vemo::app
