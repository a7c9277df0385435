#pragma once
// The reservation page (vemo web) lives in a module of its own (vemo-web.so, beside the program
// file), like the windows (GuiModule.h): its HTTP library brings TLS, compression and thread
// libraries that no other command needs, so only `vemo web` loads them. Plain C types only.

// Runs `vemo web` with its arguments (UTF-8, after the command name) on the application folder
// and the resolved online folder, with the settings entries numberingMode and startMode as
// numbers; returns the exit status. Needs the program's QCoreApplication.
extern "C" int vemo_web_main(int argc, const char* const* args, const char* appFolder, const char* onlineFolder,
                             int numberingMode, int startMode);

namespace vemo::app {
using WebEntry = decltype(&vemo_web_main);
inline constexpr char kWebEntryName[] = "vemo_web_main";
}  // namespace vemo::app
