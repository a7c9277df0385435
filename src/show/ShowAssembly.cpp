/*
 * Builds the show, its keys and, where possible, the setlist execution, putting the assembly's own
 * stage, list and recovery store in place of those the wiring leaves null, and takes them down in
 * reverse order.
 */
#include "show/ShowAssembly.h"

#include "show/SetlistExecution.h"

namespace vemo::show {

ShowAssembly::ShowAssembly(ShowWiring wiring)
    : show_(std::make_unique<ShowController>(wiring.gomMain, wiring.bar, std::move(wiring.environment),
                                             wiring.stage ? *wiring.stage : static_cast<RunStage&>(noStage_),
                                             wiring.list ? *wiring.list : static_cast<ListWindow&>(noList_),
                                             wiring.recovery ? *wiring.recovery : defaultRecovery_)),
      keys_(std::make_unique<ShowKeys>(*show_, wiring.bar, wiring.gomMain))
{
    // With only one of the two present, setlist_ stays null and no runner is registered here.
    if (wiring.stage && wiring.gomStart) {
        setlist_ = std::make_unique<SetlistExecution>(show_->playback(), *wiring.stage, wiring.gomMain,
                                                      *wiring.gomStart);
        show_->setSetlistRunner(*setlist_);
    }
}

ShowAssembly::~ShowAssembly()
{
    // The setlist execution goes first (it holds the show's playback cycle); nothing of the show
    // runs in between.
    setlist_.reset();
    keys_.reset();
    show_.reset();
}

}  // namespace vemo::show
