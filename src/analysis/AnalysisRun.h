#pragma once
// Bringing system/analysis.tsv up to date with the library: which files need measuring, and
// measuring them on worker threads.
//
// Usage:
//   AnalysisStore store = AnalysisStore::load(home).value();
//   AnalysisPlan plan = planAnalysis(catalogue, home, store, layout);  // store loses vanished files
//   AnalysisRunner runner(home, store, layout);
//   runner.setMeasureFunction(&measureMediaFile);
//   runner.run(plan, jobs, &cancel, [](const AnalysisProgress& p) { ... });  // saves the store
//
// The plan holds every song of the catalogue and the advertisement (system/default.mp4) whose
// measurement is missing, was made for another size or modification time, or for other
// speakers than the show plays to (player.ini's audio_channels; the first version of the file
// recorded none). A file that was
// renamed (same size and time as an entry whose path is gone) takes that entry over instead of
// being measured again. Entries of files no longer in the library are dropped.
#include <QString>
#include <atomic>
#include <functional>
#include <vector>

#include "analysis/AnalysisStore.h"
#include "catalogue/SongCatalogue.h"

namespace vemo::analysis {

inline constexpr int kAdvertisementNumber = 0;

struct AnalysisJob {
    int number = kAdvertisementNumber;  // song number, or 0 for the advertisement
    QString absolutePath;
    FileKey key;
};

struct AnalysisPlan {
    std::vector<AnalysisJob> toMeasure;
    int files = 0;      // songs and advertisement found
    int upToDate = 0;   // measured before, unchanged
    int renamed = 0;    // taken over from a vanished path
    int dropped = 0;    // entries of files that are gone
    bool changedStore = false;
};

// <appFolder>/system/default.mp4
QString advertisementPath(const QString& appFolder);

AnalysisPlan planAnalysis(const catalogue::SongCatalogue& catalogue, const QString& appFolder, AnalysisStore& store,
                          AudioLayout layout = AudioLayout::Stereo);

struct AnalysisProgress {
    int done = 0;        // measured (or failed) so far in this run
    int total = 0;       // to measure in this run
    int failed = 0;      // of done, files that could not be decoded
    double elapsed = 0;  // seconds since the run began
    double songsPerSecond() const { return elapsed > 0 ? done / elapsed : 0; }
    // Seconds left at the pace so far; negative while unknown.
    double secondsLeft() const { return done > 0 && elapsed > 0 ? (total - done) * elapsed / done : -1; }
};

class AnalysisRunner {
public:
    AnalysisRunner(QString appFolder, AnalysisStore& store, AudioLayout layout = AudioLayout::Stereo)
        : appFolder_(std::move(appFolder)), store_(store), layout_(layout) {}

    // Measures the plan's files on `jobs` threads (at least 1). `progress` is called on the
    // calling thread about ten times a second and once at the end. The store is saved every
    // `saveEverySeconds`, and at the end also when cancelled: what was measured is kept.
    // Returns the save's status (a save that failed keeps the measurements in `store`).
    Status run(const AnalysisPlan& plan, int jobs, const std::atomic_bool* cancel,
               const std::function<void(const AnalysisProgress&)>& progress, double saveEverySeconds = 30);

    const AnalysisProgress& lastProgress() const { return progress_; }

    // What measures one file: measureMediaFile (analysis_media), or what tests give. Set it
    // before run(); without one every file reads as failed.
    using MeasureFunction =
        std::function<Measurement(const QByteArray& path, const std::atomic_bool* cancel, AudioLayout layout)>;
    void setMeasureFunction(MeasureFunction measure) { measure_ = std::move(measure); }

private:
    MeasureFunction measure_;
    QString appFolder_;
    AnalysisStore& store_;
    AudioLayout layout_;
    AnalysisProgress progress_;
};

// Threads to use by default: the machine's cores.
int defaultJobs();

}  // namespace vemo::analysis

#include <memory>
#include <mutex>
#include <thread>

namespace vemo::analysis {

// A song whose file could not be decoded, as the library manager lists it.
struct UndecodableSong {
    int number = 0;  // 0: the advertisement
    QString path;
    QString reason;
};

// The analysis of a library on a thread of its own, for windows (in analysis_media, with the
// decoder): start it, read snapshot() now
// and then, cancel() it; the destructor cancels and waits. What was measured is saved in any case.
class BackgroundAnalysis {
public:
    struct Snapshot {
        bool running = false;
        bool finished = false;   // ran to its end or was cancelled
        bool cancelled = false;
        AnalysisProgress progress;
        int upToDate = 0;
        QString error;           // loading or saving the analysis file failed
        std::vector<UndecodableSong> undecodable;  // of the whole library, after the end
    };

    explicit BackgroundAnalysis(QString appFolder, int jobs = defaultJobs());
    ~BackgroundAnalysis();
    BackgroundAnalysis(const BackgroundAnalysis&) = delete;
    BackgroundAnalysis& operator=(const BackgroundAnalysis&) = delete;

    // Starts measuring what the catalogue's songs and the advertisement lack; false while a run
    // is still going.
    bool start(const catalogue::SongCatalogue& catalogue);
    void cancel() { cancel_.store(true); }
    Snapshot snapshot() const;

private:
    void work(catalogue::SongCatalogue catalogue);

    QString appFolder_;
    int jobs_;
    std::thread thread_;
    std::atomic_bool cancel_{false};
    mutable std::mutex mutex_;
    Snapshot state_;
};

// The songs (and the advertisement) of the catalogue whose current file the store records as
// undecodable, in song-number order.
std::vector<UndecodableSong> undecodableSongs(const catalogue::SongCatalogue& catalogue, const QString& appFolder,
                                              const AnalysisStore& store);

}  // namespace vemo::analysis
