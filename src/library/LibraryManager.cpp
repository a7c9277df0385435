#include "library/LibraryManager.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "catalogue/CatalogueDatabase.h"
#include "catalogue/CatalogueScan.h"
#include "library/HtmlExport.h"
#include "library/MusicInfo.h"
#include "platform/AppFolder.h"
#include "platform/Format.h"

namespace vemo::library {

using platform::ProgressThrottle;

LibraryManager::LibraryManager(LibraryContext context)
    : letEventsRun([] { QCoreApplication::processEvents(); }), context_(std::move(context))
{
    // On opening, "DB構築" only when startMode is exactly "1"; the setlist copy is read once.
    buildAllowed_ = context_.setting.startModeIsExactlyDatabase();
    (void)setlist_.load(appFolder());  // an unreadable file is reported when a song is added
}

QString LibraryManager::appFolder() const
{
    return context_.appFolder.isEmpty() ? platform::appFolder() : context_.appFolder;
}


int LibraryManager::numberingMode() const { return context_.setting.numberingMode(); }

// After a scan or an export the start mode is read as a number ("1x" counts as 1).
bool LibraryManager::smartStart() const { return context_.setting.startMode() == platform::StartMode::Database; }

LibraryManager::Controls LibraryManager::controls() const
{
    Controls c;
    c.loading = work_ == Work::Scan || scanFailed_;
    c.reloading = c.loading;
    // The buttons would rebuild the song list (or write from it) while the search results stand
    // for it or while other work runs.
    const bool free = work_ == Work::None && !scanFailed_ && !searchShown_;
    c.reload = free;
    c.exportList = free;
    c.buildDb = free && buildAllowed_;
    c.rename = idle();  // a rename rescans
    c.resultsList = !c.loading;  // they read the catalogue being rebuilt
    c.searchShown = searchShown_;
    return c;
}

QString LibraryManager::windowTitle() const
{
    return buildPercent_ < 0 ? QStringLiteral("楽曲管理")
                             : QStringLiteral("DB構築...") + QString::number(buildPercent_) + u'%';
}

QString LibraryManager::analysisProgressText() const
{
    if (!analysisState_.running)
        return {};
    return QStringLiteral("%1/%2").arg(analysisState_.progress.done).arg(analysisState_.progress.total);
}

bool LibraryManager::startWork(Work work)
{
    if (!idle())
        return false;
    work_ = work;
    return true;
}

void LibraryManager::notify()
{
    if (changed)
        changed();
}

void LibraryManager::runEvents(ProgressThrottle& throttle)
{
    if (throttle.due() && letEventsRun)
        letEventsRun();
}

// ---- scan -----------------------------------------------------------------------------------

LibraryManager::ScanResult LibraryManager::scan()
{
    if (!startWork(Work::Scan))
        return {};
    if (!isRenameReport(musicInfo_))
        musicInfo_ = blankMusicInfo();
    songs_.clear();
    searchIndex_.clear();
    notify();

    catalogue::ScanProgress progress;
    progress.collecting = [this](int count) {
        loadingText_ = QStringLiteral("Now Loading...\r\n(1/2) ") + QString::number(count) + QStringLiteral("counts");
        notify();
        if (letEventsRun)
            letEventsRun();
    };
    progress.numbering = [this](const QString& percent) {
        loadingText_ = QStringLiteral("Now Loading...\r\n(2/2) ") + percent + u'%';
        notify();
        if (letEventsRun)
            letEventsRun();
    };
    progress.stopRequested = [this] { return closeRequested_; };
    progress.intervalMs = context_.eventIntervalMs;

    const Status scanned = catalogue::load_file(catalogue_, appFolder(), numberingMode(), progress);
    work_ = Work::None;
    if (!scanned) {
        const bool stopped = scanned.error().is(catalogue::ScanFailure::Stopped);
        ScanResult result;
        result.error = stopped ? QString() : scanned.message();
        if (scanned.error().is(catalogue::ScanFailure::NumberRange) || stopped || closeRequested_) {
            result.end = ScanEnd::Closing;
        } else {
            result.end = ScanEnd::Failed;
            scanFailed_ = true;
        }
        return result;
    }

    songs_.setSongs(catalogue_.occupiedNumbers(), catalogue_);
    searchIndex_.build(songs_.numbers(), catalogue_);
    caption_ = songListCaption(songs_.rowCount());
    buildAllowed_ = smartStart();
    notify();
    return {ScanEnd::Listed, {}};
}

// ---- search ---------------------------------------------------------------------------------

bool LibraryManager::search(const QString& text, SearchFields fields)
{
    if (!startWork(Work::Search))
        return false;
    searchShown_ = true;
    results_.clear();
    notify();

    ProgressThrottle events(context_.eventIntervalMs, ProgressThrottle::First::AfterInterval);
    const SearchResult result = searchSongList(songs_.numbers(), searchIndex_, text, fields, [&](int percent, int hits) {
        caption_ = searchProgressCaption(text, hits, percent);
        notify();
        runEvents(events);
    });
    results_.setSongs(result.numbers, catalogue_);
    caption_ = searchCaption(text, result.hits);
    // Nothing may rebuild the song list, nor build the database, until the next complete scan.
    buildAllowed_ = false;
    musicInfo_ = blankMusicInfo();
    work_ = Work::None;
    notify();
    return true;
}

bool LibraryManager::closeSearch(int selected)
{
    if (!idle())
        return false;
    searchShown_ = false;
    caption_ = songListCaption(songs_.rowCount());
    if (selected > 0)
        musicInfo_ = songMusicInfo(catalogue_, appFolder(), selected);
    else
        musicInfo_ = shortBlankMusicInfo();
    notify();
    return true;
}

// ---- HTML song list and catalogue database --------------------------------------------------

std::optional<Status> LibraryManager::exportSongList()
{
    if (!startWork(Work::Export))
        return std::nullopt;
    notify();
    ProgressThrottle events(context_.eventIntervalMs, ProgressThrottle::First::AfterInterval);
    Status written = exportSongListPage(appFolder(), songs_.numbers(), catalogue_, numberingMode(),
                                        [&] { runEvents(events); });
    musicInfo_ = blankMusicInfo();
    buildAllowed_ = smartStart();
    work_ = Work::None;
    notify();
    return written;
}

std::optional<Status> LibraryManager::buildDatabase()
{
    if (!startWork(Work::Build))
        return std::nullopt;
    buildPercent_ = 0;
    notify();
    ProgressThrottle events(context_.eventIntervalMs, ProgressThrottle::First::AfterInterval);
    Status written = catalogue::writeCatalogueDatabase(catalogue_, appFolder(), [&](int percent) {
        buildPercent_ = percent;
        notify();
        runEvents(events);
    });
    buildPercent_ = -1;
    musicInfo_ = shortBlankMusicInfo();
    work_ = Work::None;
    if (written)
        beginAnalysis();
    notify();
    return written;
}

// ---- media analysis -------------------------------------------------------------------------

bool LibraryManager::analysisRunning() const { return analysisState_.running; }

bool LibraryManager::startAnalysis()
{
    if (!beginAnalysis())
        return false;
    notify();
    return true;
}

bool LibraryManager::beginAnalysis()
{
    if (analysisState_.running)
        return false;
    if (!analysis_)
        analysis_ = std::make_unique<analysis::BackgroundAnalysis>(appFolder());
    if (!analysis_->start(catalogue_))
        return false;
    analysisState_ = analysis_->snapshot();
    return true;
}

void LibraryManager::cancelAnalysis()
{
    if (analysis_)
        analysis_->cancel();
}

void LibraryManager::pollAnalysis()
{
    if (!analysis_ || !analysisState_.running)
        return;
    analysisState_ = analysis_->snapshot();
    if (analysisState_.finished) {
        const analysis::BackgroundAnalysis::Snapshot& s = analysisState_;
        QStringList lines;
        if (!s.error.isEmpty())
            lines << QStringLiteral("★音量測定: 保存できません") << s.error;
        else if (s.cancelled)
            lines << QStringLiteral("★音量測定: 中止（%1/%2 曲を保存しました）").arg(s.progress.done).arg(s.progress.total);
        else
            lines << QStringLiteral("★音量測定: 完了（測定 %1 曲、変更なし %2 曲）").arg(s.progress.done).arg(s.upToDate);
        if (!s.undecodable.empty()) {
            lines << QStringLiteral("デコードできない曲: %1").arg(s.undecodable.size());
            for (const analysis::UndecodableSong& song : s.undecodable) {
                const QString number = song.number == analysis::kAdvertisementNumber
                                           ? QStringLiteral("広告")
                                           : QStringLiteral("[%1]").arg(song.number, 6, 10, QLatin1Char('0'));
                lines << number + u' ' + QFileInfo(song.path).fileName() + QStringLiteral(": ") + song.reason;
            }
        }
        if (work_ != Work::Scan && !scanFailed_)
            musicInfo_ = lines.join(QStringLiteral("\r\n"));
    }
    notify();
}

// ---- one song -------------------------------------------------------------------------------

void LibraryManager::showSong(int number)
{
    if (work_ == Work::Scan || scanFailed_)
        return;
    musicInfo_ = songMusicInfo(catalogue_, appFolder(), number);
    notify();
}

RenameRequest LibraryManager::renameRequest(int number) const
{
    return library::renameRequest(catalogue_, appFolder(), number);
}

RenameOutcome LibraryManager::rename(const RenameRequest& request, const QString& answer)
{
    RenameOutcome outcome = renameSongFile(request, answer);
    if (outcome.kind == RenameOutcome::Renamed) {
        musicInfo_ = outcome.text;
        notify();
    }
    return outcome;
}

Status LibraryManager::addToSetlist(int number)
{
    if (!catalogue_.occupied(number) || work_ == Work::Scan || scanFailed_)
        return {};
    return setlist_.add(number, catalogue_.title(number));
}

std::optional<LibraryManager::PreviewTarget> LibraryManager::previewTarget(int number) const
{
    if (!catalogue_.occupied(number))
        return std::nullopt;
    return PreviewTarget{u'[' + platform::sixDigits(number) + QStringLiteral("] ")
                             + shownSongPath(catalogue_.folder(number), catalogue_.fileName(number)),
                         catalogue_.path(appFolder(), number)};
}

}  // namespace vemo::library
