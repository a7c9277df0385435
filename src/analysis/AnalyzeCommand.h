#pragma once
// vemo analyze [--jobs N]   measures the songs and the advertisement not measured yet
// vemo analyze --list       prints the measurements, one line per song
// `args` are the arguments after the command name (--home already taken off). Exit status:
// 0 ok, 1 a reported failure (or interrupted by Ctrl+C, with what was measured kept), 2 usage.
#include <QStringList>
#include <QTextStream>
#include <atomic>
#include <functional>

#include "analysis/AnalysisRun.h"

namespace vemo::analysis {

struct AnalyzeOptions {
    QString appFolder;
    int numberingMode = 0;
    bool progressLine = false;                 // a terminal: redraw one progress line
    const std::atomic_bool* cancel = nullptr;  // set by the caller's Ctrl+C handler
    // Gives the function that measures a file, asked only when there is something to measure
    // (the program loads the decoder then); an empty function with *error set when it cannot.
    std::function<AnalysisRunner::MeasureFunction(QString* error)> measurer;
};

int runAnalyzeCommand(const QStringList& args, const AnalyzeOptions& options, QTextStream& out, QTextStream& err);

// Formats for the listing and the progress line.
QString formatDuration(double seconds);  // m:ss, or h:mm:ss from an hour
QString formatGain(double dB);           // +3.20 / -4.10 / 0.00

inline constexpr char kAnalyzeUsage[] = "analyze [--jobs N] [--list]  曲と広告の音量（EBU R128）と長さを測定します"
                                        "（--list: 測定結果の一覧）";

}  // namespace vemo::analysis
