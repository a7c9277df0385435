/*
 * Works out which songs still need measuring, measures them on several threads and lists those
 * whose measurement failed. planAnalysis compares the catalogue with the store, updates the store
 * in memory for renamed and vanished files, and leaves the rest as jobs. AnalysisRunner::run has
 * its workers hand their measurements to the calling thread, which alone changes and saves the
 * store. undecodableSongs measures nothing and reports from the store's entries.
 */
#include "analysis/AnalysisRun.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/FileOps.h"

namespace vemo::analysis {

QString advertisementPath(const QString& appFolder) { return appFolder + QStringLiteral("/system/default.mp4"); }

// hardware_concurrency may return 0 when the count is unknown; that gives one job.
int defaultJobs() { return std::max(1, int(std::thread::hardware_concurrency())); }

AnalysisPlan planAnalysis(const catalogue::SongCatalogue& catalogue, const QString& appFolder, AnalysisStore& store,
                          AudioLayout layout)
{
    AnalysisPlan plan;
    std::vector<AnalysisJob> missing;
    QSet<QByteArray> present;
    // A file without a key is neither counted nor marked present, so an entry it has in the store
    // is dropped below. A present file with an outdated entry keeps it until a new measurement
    // replaces it.
    auto consider = [&](int number, const QString& path) {
        std::optional<FileKey> key = currentFileKey(appFolder, path);
        if (!key)
            return;
        ++plan.files;
        present.insert(key->path);
        if (const AnalysisEntry* e = store.findCurrent(*key); e && measuredFor(e->measurement, layout)) {
            ++plan.upToDate;
            return;
        }
        missing.push_back({number, path, std::move(*key)});
    };
    consider(kAdvertisementNumber, advertisementPath(appFolder));
    for (int number : catalogue.occupiedNumbers())
        consider(number, catalogue.path(appFolder, number));

    // Entries whose file is gone: a renamed file takes its entry over (same size, same time to
    // the nanosecond), the rest are dropped.
    QHash<QPair<qint64, qint64>, QByteArray> vanished;
    QList<QByteArray> gone;
    for (auto it = store.entries().cbegin(); it != store.entries().cend(); ++it) {
        if (!present.contains(it.key())) {
            gone.append(it.key());
            vanished.insert({it->key.size, it->key.mtimeNs}, it.key());
        }
    }
    for (AnalysisJob& job : missing) {
        const auto it = vanished.find({job.key.size, job.key.mtimeNs});
        // Only a path without an entry of its own takes one over. The lookup of the old path
        // relies on the vanished entries still being in the store, so they are removed after this
        // loop.
        if (it != vanished.end() && !store.find(job.key.path) &&
            measuredFor(store.find(it.value())->measurement, layout)) {
            AnalysisEntry moved = *store.find(it.value());
            moved.key = job.key;
            store.put(std::move(moved));
            // One entry serves one rename: a second new file with the same size and time is
            // measured.
            vanished.erase(it);
            ++plan.renamed;
            plan.changedStore = true;
            continue;
        }
        plan.toMeasure.push_back(std::move(job));
    }
    for (const QByteArray& path : gone) {
        store.remove(path);
        ++plan.dropped;
        plan.changedStore = true;
    }
    // Renamed entries were also removed under their old path: with 3 gone and 1 of them renamed,
    // dropped goes from 3 to 2.
    plan.dropped -= plan.renamed;
    return plan;
}

Status AnalysisRunner::run(const AnalysisPlan& plan, int jobs, const std::atomic_bool* cancel,
                           const std::function<void(const AnalysisProgress&)>& progress, double saveEverySeconds)
{
    QElapsedTimer clock;
    clock.start();
    progress_ = AnalysisProgress{};
    progress_.total = int(plan.toMeasure.size());

    std::atomic_bool stop{false};
    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<AnalysisEntry> finished;  // measured, not yet in the store
    // At most one worker per file: 8 jobs for 3 files give 3 workers.
    int running = std::clamp(jobs, 1, std::max(1, progress_.total));

    auto work = [&] {
        for (;;) {
            const size_t i = next.fetch_add(1);
            if (cancel && cancel->load())
                stop.store(true);
            if (i >= plan.toMeasure.size() || stop.load())
                break;
            const AnalysisJob& job = plan.toMeasure[i];
            Measurement m = measure_ ? measure_(platform::fileSystemPath(job.absolutePath), &stop, layout_) : Measurement{};
            std::lock_guard lock(mutex);
            // A cancelled measurement is not stored, so its file is still to be measured in the
            // next plan.
            if (m.outcome != Measurement::Outcome::Cancelled)
                finished.push_back({job.key, std::move(m)});
            wake.notify_one();
        }
        std::lock_guard lock(mutex);
        // Lowered after the worker's last result was pushed, under the same mutex, so whoever
        // reads 0 also finds the remaining results in finished.
        --running;
        wake.notify_one();
    };
    std::vector<std::thread> threads;
    // A copy, because early workers may already lower running while later threads are still being
    // started.
    const int threadCount = running;
    if (progress_.total > 0) {
        for (int t = 0; t < threadCount; ++t)
            threads.emplace_back(work);
    } else {
        running = 0;
    }

    Status saved;
    bool dirty = plan.changedStore;
    qint64 lastSave = 0;
    for (;;) {
        std::vector<AnalysisEntry> batch;
        bool allDone = false;
        {
            std::unique_lock lock(mutex);
            // Woken by every file measured and by the last worker; a tenth of a second at most,
            // for the progress and Ctrl+C. Nothing to wait for when nothing runs.
            wake.wait_for(lock, std::chrono::milliseconds(100), [&] { return !finished.empty() || running == 0; });
            batch.swap(finished);
            allDone = running == 0;
        }
        if (cancel && cancel->load())
            stop.store(true);
        for (AnalysisEntry& e : batch) {
            ++progress_.done;
            if (e.measurement.outcome == Measurement::Outcome::Failed)
                ++progress_.failed;
            store_.put(std::move(e));
            dirty = true;
        }
        progress_.elapsed = clock.elapsed() / 1000.0;
        if (allDone)
            break;
        if (progress)
            progress(progress_);
        // Zero or less turns off the saves in between. A failed save leaves dirty set, so it is
        // tried again after the next interval or at the end.
        if (dirty && saveEverySeconds > 0 && clock.elapsed() - lastSave >= qint64(saveEverySeconds * 1000)) {
            saved = store_.save(appFolder_);
            lastSave = clock.elapsed();
            dirty = !saved.ok();
        }
    }
    for (std::thread& t : threads)
        t.join();
    // Also reached after a cancel, so finished measurements are kept. A missing store file is
    // written even when nothing changed.
    if (dirty || !QFile::exists(AnalysisStore::filePath(appFolder_)))
        saved = store_.save(appFolder_);
    if (progress)
        progress(progress_);
    return saved;
}

}  // namespace vemo::analysis

namespace vemo::analysis {

std::vector<UndecodableSong> undecodableSongs(const catalogue::SongCatalogue& catalogue, const QString& appFolder,
                                              const AnalysisStore& store)
{
    std::vector<UndecodableSong> songs;
    // A file without a key or a current entry is left out, since nothing is known about its
    // present content.
    auto check = [&](int number, const QString& path) {
        const std::optional<FileKey> key = currentFileKey(appFolder, path);
        const AnalysisEntry* e = key ? store.findCurrent(*key) : nullptr;
        if (e && e->measurement.outcome == Measurement::Outcome::Failed)
            songs.push_back({number, path, e->measurement.reason});
    };
    check(kAdvertisementNumber, advertisementPath(appFolder));
    for (int number : catalogue.occupiedNumbers())
        check(number, catalogue.path(appFolder, number));
    return songs;
}

}  // namespace vemo::analysis
