// Process_Load: the show's own catalogue, built by the scan or read from the catalogue database,
// with its progress on the marquee bar; then the setlist.
#include <QCoreApplication>
#include <QDir>
#include <utility>

#include "catalogue/CatalogueDatabase.h"
#include "catalogue/CatalogueScan.h"
#include "platform/AppFolder.h"
#include "platform/FileOps.h"
#include "show/ShowController.h"

namespace vemo::show {

QString resolveOnlineFolder(const QString& setting)
{
    QString folder = setting.trimmed();
    folder.replace(u'\\', u'/');
    if (folder.isEmpty())
        return platform::appPath(QStringLiteral("web/vemo"));
    if (QDir::isRelativePath(folder))
        folder = platform::appPath(folder);
    return QDir::cleanPath(folder);
}

void ShowController::readSettings()
{
    state_.numberingMode = env_.settingsEntry.numberingMode();
    state_.startMode = env_.settingsEntry.startMode();
    state_.onlineFolder = resolveOnlineFolder(env_.settingsEntry.onlineFolder());
    webRequests_.setOnlineFolder(state_.onlineFolder);
}

void ShowController::Process_Load()
{
    loading_ = true;

    // 1. Nothing of an earlier show survives.
    state_.catalogue.clear();
    state_.autoNumbers.clear();
    state_.queue.clear();
    state_.jukeboxOn = false;
    state_.setlistSteps = 0;

    // 2. Settings, read once. A snapshot left half-written by a killed show goes.
    readSettings();
    platform::removeLeftoverTemporaryFiles(state_.onlineFolder);

    // 3. Folder slots.
    const QString app = platform::appFolder();
    catalogue::fillMovieFolders(state_.catalogue, app);

    // 4. The catalogue.
    catalogue::ScanProgress progress;
    progress.intervalMs = 30;
    progress.collecting = [this](int count) {
        bar_.ShowBarNotice(QStringLiteral("Now Loading...(1/2) ") + QString::number(count) + QStringLiteral("counts"),
                           colours::kOrange);
        QCoreApplication::processEvents();
    };
    progress.numbering = [this](const QString& percent) {
        bar_.ShowBarNotice(QStringLiteral("Now Loading...(2/2) ") + percent + u'%', colours::kOrange);
        QCoreApplication::processEvents();
    };
    progress.stopRequested = [this] { return endPending_; };

    Status built;
    switch (platform::catalogueSource(state_.startMode, catalogue::catalogueDatabaseExists(app))) {
    case platform::CatalogueSource::Database:
        built = catalogue::load_database(state_.catalogue, app, state_.numberingMode, progress);
        break;
    case platform::CatalogueSource::Scan:
        built = catalogue::load_file(state_.catalogue, app, state_.numberingMode, progress);
        break;
    case platform::CatalogueSource::None: break;
    }

    if (!built.ok() && !built.error().is(catalogue::ScanFailure::Stopped)) {
        loading_ = false;
        tmr_active.stop();
        playback_.stop();
        env_.showCatalogueMessage(built.message());
        env_.endProgram();
        return;
    }

    if (!endPending_) {
        // 5. The pool of the random draw.
        state_.autoNumbers = state_.catalogue.autoNumbers();

        // 6. Ready.
        bar_.ShowBarNotice(QStringLiteral("べもあくてぃーぶ！"), colours::kWhite);
        QCoreApplication::processEvents();
    }

    // A show that a crash ended goes on: its queue first, then the setlist's steps not yet
    // reserved. From here on the recovery file is this show's.
    const std::optional<RecoveryState> restore = std::exchange(restore_, std::nullopt);
    if (!endPending_) {
        if (restore)
            applyRestore(*restore);
        recovery_.beginKeeping();
        log_.showStarted();
    }

    // 7. The setlist.
    if (!endPending_)
        setlist_->loadSetlist(*this);

    if (!endPending_) {
        if (restore) {
            resumeRestored(*restore);
            Process_List();
        }
        saveRecovery();
        recovery_.startTicking();
    }

    loading_ = false;
    if (endPending_) {
        finishEnd();
        return;
    }
    playback_.tellHeldAdvertFailure();
}

}  // namespace vemo::show
