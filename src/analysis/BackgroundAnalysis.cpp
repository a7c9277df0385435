/*
 * Runs loading, planning, measuring and saving on one worker thread and publishes the state for
 * another thread to poll. start() launches work(), which has its own store; the two sides
 * communicate through state_, guarded by mutex_, and the atomic cancel_ flag.
 */
#include "analysis/AnalysisRun.h"

namespace vemo::analysis {

BackgroundAnalysis::BackgroundAnalysis(QString appFolder, int jobs) : appFolder_(std::move(appFolder)), jobs_(jobs) {}

BackgroundAnalysis::~BackgroundAnalysis()
{
    cancel();
    if (thread_.joinable())
        thread_.join();
}

bool BackgroundAnalysis::start(const catalogue::SongCatalogue& catalogue)
{
    {
        std::lock_guard lock(mutex_);
        if (state_.running)
            return false;
        state_ = Snapshot{};
        state_.running = true;
    }
    // A finished run leaves its thread joinable, and assigning to a joinable std::thread would
    // terminate the program.
    if (thread_.joinable())
        thread_.join();
    cancel_.store(false);
    thread_ = std::thread([this, copy = catalogue]() mutable { work(std::move(copy)); });
    return true;
}

BackgroundAnalysis::Snapshot BackgroundAnalysis::snapshot() const
{
    std::lock_guard lock(mutex_);
    return state_;
}

void BackgroundAnalysis::work(catalogue::SongCatalogue catalogue)
{
    // All the closing fields change under one lock, so a snapshot cannot show a finished run
    // without its error and list.
    auto finish = [&](QString error, std::vector<UndecodableSong> undecodable) {
        std::lock_guard lock(mutex_);
        state_.running = false;
        state_.finished = true;
        state_.cancelled = cancel_.load();
        state_.error = std::move(error);
        state_.undecodable = std::move(undecodable);
    };
    auto loaded = AnalysisStore::load(appFolder_);
    if (!loaded) {
        finish(loaded.message(), {});
        return;
    }
    AnalysisStore store = std::move(loaded).value();
    const player::AudioLayout layout = player::PlayerConfig::peek(appFolder_).audioLayout;
    const AnalysisPlan plan = planAnalysis(catalogue, appFolder_, store, layout);
    {
        std::lock_guard lock(mutex_);
        state_.upToDate = plan.upToDate;
        state_.progress.total = int(plan.toMeasure.size());
    }
    AnalysisRunner runner(appFolder_, store, layout);
    runner.setMeasureFunction(&measureMediaFile);
    const Status saved = runner.run(plan, jobs_, &cancel_, [&](const AnalysisProgress& p) {
        std::lock_guard lock(mutex_);
        state_.progress = p;
    });
    {
        std::lock_guard lock(mutex_);
        state_.progress = runner.lastProgress();
    }
    // The list is built before finish() takes the lock, so snapshot() is not held up meanwhile,
    // and running stays true until the list is ready.
    finish(saved ? QString() : saved.message(), undecodableSongs(catalogue, appFolder_, store));
}

}  // namespace vemo::analysis
