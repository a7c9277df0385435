#pragma once
// The windows of vemo live in a module of their own (vemo-gui.so, beside the program file), so
// that the headless commands start with Qt Core alone: no Qt Gui or Widgets, no OpenGL, libmpv
// or libcurl. main.cpp loads the module only when no command is given and calls its entry point.
// Plain C types only: the program and the module share nothing but this call.

// Creates the QApplication, opens the main window and runs the event loop; returns the exit
// status. argc and argv are main's (QApplication keeps a reference to argc). home is the
// --home folder in UTF-8, or null when it was not given; showScreen the --show-screen choice in
// UTF-8, or null.
extern "C" int vemo_gui_main(int* argc, char** argv, const char* home, const char* showScreen);

namespace vemo::app {
using GuiEntry = decltype(&vemo_gui_main);
inline constexpr char kGuiEntryName[] = "vemo_gui_main";
}  // namespace vemo::app
