#pragma once
// The media analysis (vemo analyze) lives in a module of its own (vemo-analyze.so, beside the
// program file), like the reservation page (WebModule.h): FFmpeg's libraries bring a hundred
// codec libraries with them, which would make every other command start several times slower.
// Plain C types only.

// Runs `vemo analyze` with its arguments (UTF-8, after the command name) on the application
// folder; `interrupted` is set by the program's Ctrl+C handler. Returns the exit status. Needs the
// program's QCoreApplication.
extern "C" int vemo_analyze_main(int argc, const char* const* args, const char* appFolder, int numberingMode,
                                 int progressLine, const volatile int* interrupted);

namespace vemo::app {
using AnalyzeEntry = decltype(&vemo_analyze_main);
inline constexpr char kAnalyzeEntryName[] = "vemo_analyze_main";
}  // namespace vemo::app
