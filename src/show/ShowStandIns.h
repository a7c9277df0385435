#pragma once
// What a show has in place of a part it runs without: a show without a window (the benchmarks, a
// driver of the rules) has no stage and no list window, and one without the setlist execution
// skips the setlist's entries. Each does nothing, so the show calls its parts without asking
// whether they are there.
#include "show/ShowStage.h"

namespace vemo::show {

class NoRunStage final : public RunStage {
public:
    void placeShowWindow() override {}
    void showBarAndFocus() override {}
    void setInputText(const QString&) override {}
    void setLoadingText(const QString&) override {}
    void setSetlistInfoText(const QString&) override {}
    void setSetlistInfoColour(Colour) override {}
    void setSetlistInfoVisible(bool) override {}
    void centreSetlistInfo() override {}
    void closeShow() override {}
};

// The list is only the snapshot file.
class NoListWindow final : public ListWindow {
public:
    bool isVisible() const override { return false; }
    void showWindow() override {}
    void setColumns(const QString&, const QString&) override {}
};

// No setlist is loaded; a setlist entry that reaches the head of the queue is taken out of it and
// skipped; no entry ever runs.
class NoSetlistRunner final : public SetlistRunner {
public:
    void loadSetlist(SetlistHost&) override {}
    void startEntry(SetlistHost& show) override { show.takeHead(); }
    bool entryRunning() const override { return false; }
    void stop() override {}
};

}  // namespace vemo::show
