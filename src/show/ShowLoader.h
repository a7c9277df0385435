#pragma once
// The slow half of the show's loading: the show's own catalogue, built by the scan of movies/ or
// read from the catalogue database, with its pool of automatic numbers. It runs on a worker
// thread; its progress texts and its end arrive as signals on the thread that started it.
#include <QObject>
#include <QString>
#include <vector>

#include "catalogue/SongCatalogue.h"
#include "platform/BackgroundJob.h"
#include "platform/Result.h"
#include "platform/SettingsEntries.h"

namespace vemo::show {

class ShowController;

// What the loading built (the catalogue and its automatic numbers), or why it failed.
struct LoadedCatalogue {
    catalogue::SongCatalogue catalogue;
    std::vector<int> autoNumbers;
    Status built;
};

class ShowLoader : public QObject {
    Q_OBJECT
public:
    struct Request {
        QString appFolder;
        int numberingMode = 0;
        platform::StartMode startMode = platform::StartMode::Scan;
    };

    explicit ShowLoader(QObject* parent = nullptr);
    // A loading still running is stopped; nothing of it arrives any more.
    ~ShowLoader() override;

    // Starts building the catalogue; a loading still running is stopped first.
    void start(const Request& request);
    // Stops the loading and waits for its thread: nothing of it arrives any more (no progress,
    // no catalogueLoaded, no finished). Nothing happens when none runs.
    void stop();
    // From start() until finished() (or stop()).
    bool running() const { return running_; }
    // What catalogueLoaded() announced; the loader keeps nothing of it.
    LoadedCatalogue takeLoaded();
    // Blocks until the worker has returned or the deadline passed; what it posted is still to be
    // delivered (for waitUntilLoaded).
    bool waitForWorker(QDeadlineTimer deadline) { return job_.waitForWork(deadline); }

Q_SIGNALS:
    // A progress text of the bar: "Now Loading...(1/2) 12counts", "Now Loading...(2/2) 05.3%".
    void progress(const QString& text);
    // The catalogue is built (or failed): takeLoaded() hands it over.
    void catalogueLoaded();
    // One turn of the event loop later: the window has drawn what catalogueLoaded() put up and
    // keys typed meanwhile have arrived; the rest of the loading (the setlist) may follow.
    void finished();

private:
    platform::BackgroundJob job_;
    std::shared_ptr<LoadedCatalogue> loaded_;
    bool running_ = false;
    quint64 run_ = 0;  // counts the loadings started; a turn of a stopped one does nothing
};

// For tests, fuzz targets and benchmarks that need a loaded show before they go on (the show's
// windows never wait for it): sleeps while the loader's worker runs, then delivers what it posted,
// and nothing else (no timer fires), until the loading has ended or `boundMs` of real time have
// passed. False when time ran out.
bool waitUntilLoaded(ShowController& show, int boundMs = 30000);

}  // namespace vemo::show
