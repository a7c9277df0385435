#include "show/ShowLoader.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <utility>

#include "catalogue/CatalogueDatabase.h"
#include "catalogue/CatalogueScan.h"
#include "show/ShowController.h"

namespace vemo::show {

ShowLoader::ShowLoader(QObject* parent) : QObject(parent) {}

ShowLoader::~ShowLoader() { stop(); }

void ShowLoader::start(const Request& request)
{
    stop();
    running_ = true;
    const quint64 run = ++run_;
    auto loaded = std::make_shared<LoadedCatalogue>();
    job_.start(
        [this, loaded, request](const platform::BackgroundJob::Control& control) {
            // Only what the work owns is touched here; the texts go to the show's thread.
            auto report = [this, &control](QString text) {
                control.post([this, text = std::move(text)] { Q_EMIT progress(text); });
            };
            catalogue::ScanProgress progress;
            progress.intervalMs = 30;
            progress.collecting = [&report](int count) {
                report(QStringLiteral("Now Loading...(1/2) ") + QString::number(count) + QStringLiteral("counts"));
            };
            progress.numbering = [&report](const QString& percent) {
                report(QStringLiteral("Now Loading...(2/2) ") + percent + u'%');
            };
            progress.stopRequested = [&control] { return control.stopRequested(); };

            // Both loads fill the folder slots themselves; without one the slots are all the
            // catalogue holds.
            catalogue::SongCatalogue& cat = loaded->catalogue;
            switch (platform::catalogueSource(request.startMode,
                                              catalogue::catalogueDatabaseExists(request.appFolder))) {
            case platform::CatalogueSource::Database:
                loaded->built = catalogue::load_database(cat, request.appFolder, request.numberingMode, progress);
                break;
            case platform::CatalogueSource::Scan:
                loaded->built = catalogue::load_file(cat, request.appFolder, request.numberingMode, progress);
                break;
            case platform::CatalogueSource::None:
                catalogue::fillMovieFolders(cat, request.appFolder);
                break;
            }
            // The pool of the random draw.
            if (loaded->built.ok())
                loaded->autoNumbers = cat.autoNumbers();
        },
        [this, loaded, run] {
            loaded_ = loaded;
            Q_EMIT catalogueLoaded();
            if (run != run_)
                return;  // stopped from a handler of catalogueLoaded
            // A queued call, not a timer: drivers that deliver posted events only still see it.
            QMetaObject::invokeMethod(
                this,
                [this, run] {
                    if (run != run_)
                        return;
                    running_ = false;
                    Q_EMIT finished();
                },
                Qt::QueuedConnection);
        });
}

void ShowLoader::stop()
{
    job_.stopAndWait();
    loaded_.reset();
    running_ = false;
    ++run_;
}

LoadedCatalogue ShowLoader::takeLoaded()
{
    LoadedCatalogue taken;
    if (loaded_)
        taken = std::move(*std::exchange(loaded_, nullptr));
    return taken;
}

bool waitUntilLoaded(ShowController& show, int boundMs)
{
    const QDeadlineTimer deadline(boundMs);
    while (show.loading()) {
        if (deadline.hasExpired())
            return false;
        // Sleeping until the worker ends, not polling: on a busy machine every wake-up of a
        // polling loop waits for its turn on a core.
        show.loader_.waitForWorker(deadline);
        QCoreApplication::sendPostedEvents();
    }
    return true;
}

}  // namespace vemo::show
