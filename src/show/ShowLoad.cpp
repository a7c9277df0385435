// Process_Load: the show's own catalogue, built by the scan or read from the catalogue database on
// the loader's thread (ShowLoader), with its progress on the marquee bar; then the setlist.
#include <QDir>
#include <utility>

#include "platform/AppFolder.h"
#include "platform/FileOps.h"
#include "show/ShowConfig.h"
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
    state_.order = ShowConfig::load(platform::appFolder()).order;
}

void ShowController::Process_Load()
{
    loader_.stop();
    loading_ = true;

    // 1. Nothing of an earlier show survives.
    state_.catalogue.clear();
    state_.autoNumbers.clear();
    state_.queue.clear();
    state_.jukeboxOn = false;
    state_.setlistSteps = 0;
    state_.rotation.clear();

    // 2. Settings, read once. A snapshot left half-written by a killed show goes.
    readSettings();
    platform::removeLeftoverTemporaryFiles(state_.onlineFolder);

    // 3. and 4. The folder slots and the catalogue, on the loader's thread (catalogueLoaded).
    // Until it arrives the show's catalogue is empty: a number typed meanwhile is unknown.
    loader_.start(ShowLoader::Request{platform::appFolder(), state_.numberingMode, state_.startMode});
}

void ShowController::onCatalogueLoaded()
{
    LoadedCatalogue loaded = loader_.takeLoaded();
    if (!loaded.built.ok()) {
        loader_.stop();
        loading_ = false;
        tmr_active.stop();
        playback_.stop();
        env_.showCatalogueMessage(loaded.built.message());
        env_.endProgram();
        return;
    }
    state_.catalogue = std::move(loaded.catalogue);
    // 5. The pool of the random draw.
    state_.autoNumbers = std::move(loaded.autoNumbers);
    // 6. Ready. The loader lets the event loop turn once before the rest (onLoadFinished).
    bar_.ShowBarNotice(QStringLiteral("べもあくてぃーぶ！"), colours::kWhite);
}

void ShowController::onLoadFinished()
{
    // A show that a crash ended goes on: its queue first, then the setlist's steps not yet
    // reserved. From here on the recovery file is this show's.
    const std::optional<RecoveryState> restore = std::exchange(restore_, std::nullopt);
    if (restore)
        applyRestore(*restore);
    recovery_.beginKeeping();
    log_.showStarted();

    // 7. The setlist.
    setlist_->loadSetlist(*this);

    if (restore) {
        resumeRestored(*restore);
        Process_List();
    }
    saveRecovery();
    recovery_.startTicking();

    loading_ = false;
    playback_.tellHeldAdvertFailure();
    if (!heldLogFailure_.isEmpty())
        tellLogFailure(std::exchange(heldLogFailure_, QString()));
}

}  // namespace vemo::show
