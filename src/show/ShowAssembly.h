#pragma once
// The one place where a show is put together from its parts: the show's logic (ShowController),
// its keyboard (ShowKeys) and, when the show has a window and a waiting-music player, the setlist execution that runs the
// setlist's entries. The players, the bar, the windows (or their fakes) and the recovery file
// come from outside. The show window, the tests, the fuzz targets and the benchmarks all build
// their show here, so the parts are wired the same way everywhere.
#include <memory>

#include "player/VideoPlayer.h"
#include "show/MarqueeBar.h"
#include "show/ShowController.h"
#include "show/ShowKeys.h"
#include "show/ShowRecovery.h"
#include "show/ShowStage.h"
#include "show/ShowStandIns.h"

namespace vemo::show {

class SetlistExecution;

struct ShowWiring {
    player::VideoPlayer& gomMain;
    MarqueeBar& bar;
    ShowEnvironment environment;
    // The show window frm_run (none: a show without a window, as in the benchmarks).
    RunStage* stage = nullptr;
    // The reservation list frm_playing (none: the list is only the snapshot file).
    ListWindow* list = nullptr;
    // The waiting-music player gom_start. With a stage, the setlist execution runs the setlist's
    // entries; without one, setlist entries are taken out of the queue and skipped.
    player::VideoPlayer* gomStart = nullptr;
    // The recovery file (none: system/recovery.txt on disk).
    RecoveryStore* recovery = nullptr;
};

class ShowAssembly {
public:
    explicit ShowAssembly(ShowWiring wiring);
    // The setlist execution goes first: it refers to the show.
    ~ShowAssembly();
    ShowAssembly(const ShowAssembly&) = delete;
    ShowAssembly& operator=(const ShowAssembly&) = delete;

    ShowController& show() { return *show_; }
    const ShowController& show() const { return *show_; }
    ShowKeys& keys() { return *keys_; }

    // Test set-up only: the show's state, for a test, fuzz target or benchmark that puts the show
    // where no operation takes it (songs in the catalogue without a library folder, a reserver
    // waiting, a random pool, an entry standing in slot 0). The program never writes it this way.
    ShowState& setUpState() { return show_->state_; }
    // The setlist execution; null when the show was built without a stage or waiting-music player.
    SetlistExecution* setlist() { return setlist_.get(); }

private:
    // What the show has in place of a window, a list window or a recovery file it was built
    // without.
    NoRunStage noStage_;
    NoListWindow noList_;
    RecoveryStore defaultRecovery_;
    std::unique_ptr<ShowController> show_;
    std::unique_ptr<ShowKeys> keys_;
    std::unique_ptr<SetlistExecution> setlist_;
};

}  // namespace vemo::show
