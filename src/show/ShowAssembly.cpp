#include "show/ShowAssembly.h"

#include "show/SetlistExecution.h"

namespace vemo::show {

ShowAssembly::ShowAssembly(ShowWiring wiring)
    : show_(std::make_unique<ShowController>(wiring.gomMain, wiring.bar, std::move(wiring.environment))),
      keys_(std::make_unique<ShowKeys>(*show_, wiring.bar, wiring.gomMain))
{
    show_->setStage(wiring.stage);
    show_->setListWindow(wiring.list);
    if (wiring.recovery)
        show_->setRecoveryStore(wiring.recovery);
    if (wiring.stage && wiring.gomStart) {
        setlist_ = std::make_unique<SetlistExecution>(*show_, *wiring.stage, wiring.gomMain, *wiring.gomStart);
        show_->setSetlistRunner(setlist_.get());
    }
}

ShowAssembly::~ShowAssembly()
{
    show_->setSetlistRunner(nullptr);
    setlist_.reset();
    keys_.reset();
    show_.reset();
}

}  // namespace vemo::show
