/*
 * Holds the library manager's state and runs its long jobs, pushing the whole state to the view
 * when it changes. A job claims work_ through startWork(), notifies the view and gives job_ two
 * functions: one does the work on the worker thread, the other takes the result on the manager's
 * thread. That second one calls jobEnding() while work_ still names the job, stores the results,
 * sets work_ back to None, and only then notifies and reports the end. A scan fills a catalogue
 * that is swapped out and back in, while export and database build read catalogue_ in place. The
 * media analysis runs beside these jobs and is polled.
 */
#include "library/LibraryManager.h"

#include <QFileInfo>

#include "catalogue/CatalogueDatabase.h"
#include "catalogue/CatalogueScan.h"
#include "library/HtmlExport.h"
#include "library/MusicInfo.h"
#include "platform/AppFolder.h"
#include "platform/Format.h"

namespace vemo::library {

using platform::BackgroundJob;
using platform::ProgressThrottle;

// What a scan's worker owns while it runs: the catalogue it fills (the manager's one is handed
// over at the start and back at the end), and what it works out from the finished catalogue.
struct LibraryManager::ScanJob {
    catalogue::SongCatalogue catalogue;
    QString appFolder;
    int numberingMode = 0;
    int intervalMs = 0;
    Status scanned;
    std::vector<int> numbers;  // the song list, of a complete scan
    // Stays null, with numbers empty, unless the scan succeeded; endScan() uses both only on its
    // success path.
    std::shared_ptr<SearchIndex> index;
};

// With the start mode "1x" the exact test fails, so the database button is off on opening; it
// comes on after the first complete scan, where smartStart() decides.
LibraryManager::LibraryManager(LibraryView& view, LibraryContext context)
    : view_(view), context_(std::move(context))
{
    // On opening, "DB構築" only when startMode is exactly "1"; the setlist copy is read once.
    buildAllowed_ = context_.setting.startModeIsExactlyDatabase();
    (void)setlist_.load(appFolder());  // an unreadable file is reported when a song is added
}

// The wait comes before any member is destroyed, because the worker's functions use this and
// catalogue_. Unlike stopWork(), nothing is pushed to the view.
LibraryManager::~LibraryManager() { job_.stopAndWait(); }

QString LibraryManager::appFolder() const
{
    return context_.appFolder.isEmpty() ? platform::appFolder() : context_.appFolder;
}


int LibraryManager::numberingMode() const { return context_.setting.numberingMode(); }

// After a scan or an export the start mode is read as a number ("1x" counts as 1).
bool LibraryManager::smartStart() const { return context_.setting.startMode() == platform::StartMode::Database; }

// Worked out afresh from work_, scanFailed_, searchShown_ and buildAllowed_. During an export,
// free and rename are false but resultsList stays true, so songs can still be selected. After a
// failed scan work_ is None again, yet loading stays true through scanFailed_.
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

LibraryManager::Shown LibraryManager::shown() const
{
    return Shown{controls(), loadingText_, caption_, windowTitle(), musicInfo_, analysisRunning(), analysisProgressText()};
}

// buildPercent_ is also the flag for a running build: 0 already gives "DB構築...0%", so both the
// build's end and stopWork() must put it back to -1.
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

// Claims the single work slot. Callers test the result before they touch any other state, so a
// refused job leaves the lists and texts as they were.
bool LibraryManager::startWork(Work work)
{
    if (!idle())
        return false;
    work_ = work;
    return true;
}

void LibraryManager::notify() { view_.showState(shown()); }

// Does by hand what the skipped end function would have done for work_, buildPercent_ and the
// catalogue. After a stopped scan the song list stays empty, and the catalogue comes back with
// whatever the worker had put into it.
void LibraryManager::stopWork()
{
    if (!job_.running())
        return;
    job_.stopAndWait();
    // The thread has ended: what the scan's worker owned is the manager's again.
    if (scanJob_)
        std::swap(catalogue_, scanJob_->catalogue);
    scanJob_.reset();
    buildPercent_ = -1;
    work_ = Work::None;
    notify();
}

// ---- scan -----------------------------------------------------------------------------------

bool LibraryManager::scan()
{
    if (!startWork(Work::Scan))
        return false;
    // After a rename the label holds the report and the caller rescans, so the report must survive
    // this point. Other texts belong to the catalogue that is about to be replaced.
    if (!isRenameReport(musicInfo_))
        musicInfo_ = blankMusicInfo();
    songs_.clear();
    searchIndex_ = std::make_shared<SearchIndex>();
    // Pushed before the job starts, so that the loading state and the emptied list reach the view
    // ahead of the first progress report.
    notify();

    // The worker fills a catalogue of its own; the manager keeps an empty one meanwhile.
    auto job = std::make_shared<ScanJob>();
    std::swap(catalogue_, job->catalogue);
    job->appFolder = appFolder();
    // The settings are read here, on the manager's thread; the worker then uses only the copies in
    // job.
    job->numberingMode = numberingMode();
    job->intervalMs = context_.progressIntervalMs;
    // Lets stopWork() reach the worker's catalogue. The two functions below hold references of
    // their own, so the job outlives a reset of this pointer.
    scanJob_ = job;
    job_.start(
        [this, job](const BackgroundJob::Control& control) {
            // Runs on the worker, so it must not write loadingText_ itself; the posted function
            // does that on the manager's thread and owns its text.
            auto show = [this, &control](QString text) {
                control.post([this, text = std::move(text)] {
                    loadingText_ = text;
                    notify();
                });
            };
            catalogue::ScanProgress progress;
            progress.collecting = [&show](int count) {
                show(QStringLiteral("Now Loading...\r\n(1/2) ") + QString::number(count) + QStringLiteral("counts"));
            };
            progress.numbering = [&show](const QString& percent) {
                show(QStringLiteral("Now Loading...\r\n(2/2) ") + percent + u'%');
            };
            progress.stopRequested = [&control] { return control.stopRequested(); };
            progress.intervalMs = job->intervalMs;
            job->scanned = catalogue::load_file(job->catalogue, job->appFolder, job->numberingMode, progress);
            if (job->scanned) {
                // Working out the numbers and the index here keeps that cost off the manager's
                // thread; endScan() just moves them over.
                job->numbers = job->catalogue.occupiedNumbers();
                job->index = std::make_shared<SearchIndex>();
                job->index->build(job->numbers, job->catalogue);
            }
        },
        [this, job] { endScan(*job); });
    return true;
}

void LibraryManager::endScan(ScanJob& job)
{
    view_.jobEnding(Work::Scan);
    std::swap(catalogue_, job.catalogue);
    scanJob_.reset();
    work_ = Work::None;
    const Status& scanned = job.scanned;
    if (!scanned) {
        // A stop closes the window without an error text, a NumberRange failure closes it with its
        // message, and other failures set scanFailed_. Nothing sets that flag back, so idle()
        // stays false from then on.
        const bool stopped = scanned.error().is(catalogue::ScanFailure::Stopped);
        ScanResult result;
        result.error = stopped ? QString() : scanned.message();
        if (scanned.error().is(catalogue::ScanFailure::NumberRange) || stopped) {
            result.end = ScanEnd::Closing;
        } else {
            result.end = ScanEnd::Failed;
            scanFailed_ = true;
        }
        notify();
        view_.scanEnded(result);
        return;
    }

    // Must follow the swap above, because the model is given catalogue_ together with the numbers.
    songs_.setSongs(std::move(job.numbers), catalogue_);
    searchIndex_ = std::move(job.index);
    caption_ = songListCaption(songs_.rowCount());
    buildAllowed_ = smartStart();
    notify();
    view_.scanEnded({ScanEnd::Listed, {}});
}

// ---- search ---------------------------------------------------------------------------------

bool LibraryManager::search(const QString& text, SearchFields fields)
{
    if (!startWork(Work::Search))
        return false;
    // Set before there are results, so the view switches to the emptied results list while the
    // search still runs.
    searchShown_ = true;
    results_.clear();
    notify();

    auto result = std::make_shared<SearchResult>();
    // numbers is a copy and index shares ownership, so the worker does not touch the list models
    // that the view shows.
    job_.start(
        [this, result, text, fields, numbers = songs_.numbers(), index = searchIndex_,
         interval = context_.progressIntervalMs](const BackgroundJob::Control& control) {
            // A search over the whole list takes milliseconds: its caption changes only when it
            // runs longer than one interval.
            ProgressThrottle throttle(interval, ProgressThrottle::First::AfterInterval);
            *result = searchSongList(numbers, *index, text, fields, [&](int percent, int hits) {
                if (throttle.due())
                    control.post([this, caption = searchProgressCaption(text, hits, percent)] {
                        caption_ = caption;
                        notify();
                    });
            });
        },
        [this, result, text] { endSearch(text, *result); });
    return true;
}

void LibraryManager::endSearch(const QString& text, const SearchResult& result)
{
    view_.jobEnding(Work::Search);
    results_.setSongs(result.numbers, catalogue_);
    // Replaces the last progress caption, if the search ran long enough to post one.
    caption_ = searchCaption(text, result.hits);
    // Nothing may rebuild the song list, nor build the database, until the next complete scan.
    buildAllowed_ = false;
    musicInfo_ = blankMusicInfo();
    work_ = Work::None;
    notify();
    view_.searchEnded();
}

// The results keep their rows until the next search clears them; searchShown_ alone decides which
// list counts. buildAllowed_ is not restored here, so the database button stays off.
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
// Both read the catalogue on the worker: nothing changes it while a job runs.

bool LibraryManager::exportSongList()
{
    if (!startWork(Work::Export))
        return false;
    notify();
    auto written = std::make_shared<Status>();
    // Folder, numbers and mode are copied on the manager's thread. The catalogue is read in place,
    // which works because startWork() refuses a scan until the end function has run.
    job_.start(
        [this, written, folder = appFolder(), numbers = songs_.numbers(), mode = numberingMode()](
            const BackgroundJob::Control&) { *written = exportSongListPage(folder, numbers, catalogue_, mode); },
        [this, written] {
            // showSong() still answers during an export, so the label is blanked after this call;
            // otherwise a selection made in it would remain shown.
            view_.jobEnding(Work::Export);
            musicInfo_ = blankMusicInfo();
            // The start mode is read again, so an export can bring back the database button that a
            // search took away.
            buildAllowed_ = smartStart();
            work_ = Work::None;
            notify();
            view_.exportEnded(*written);
        });
    return true;
}

bool LibraryManager::buildDatabase()
{
    if (!startWork(Work::Build))
        return false;
    buildPercent_ = 0;
    notify();
    auto written = std::make_shared<Status>();
    job_.start(
        [this, written, folder = appFolder(), interval = context_.progressIntervalMs](const BackgroundJob::Control& control) {
            ProgressThrottle throttle(interval, ProgressThrottle::First::AtOnce);
            *written = catalogue::writeCatalogueDatabase(catalogue_, folder, [&](int percent) {
                if (throttle.due(percent == 100))
                    control.post([this, percent] {
                        buildPercent_ = percent;
                        notify();
                    });
            });
        },
        [this, written] {
            view_.jobEnding(Work::Build);
            buildPercent_ = -1;
            musicInfo_ = shortBlankMusicInfo();
            work_ = Work::None;
            // The analysis starts only once the database is written, and before notify(), so that
            // one push shows both the finished build and the running analysis.
            if (*written)
                beginAnalysis();
            notify();
            view_.buildEnded(*written);
        });
    return true;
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

// Leaves the push to the caller, which lets the end of a build fold it into its own.
bool LibraryManager::beginAnalysis()
{
    if (analysisState_.running)
        return false;
    if (!analysis_)
        analysis_ = std::make_unique<analysis::BackgroundAnalysis>(appFolder());
    if (!analysis_->start(catalogue_))
        return false;
    // Taken at once because pollAnalysis() returns early while the stored state does not say
    // running.
    analysisState_ = analysis_->snapshot();
    return true;
}

// Leaves analysisState_ alone: the analysis counts as running until a poll has seen its end.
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
        // An error comes before a cancel: when both are set, only the error is reported.
        if (!s.error.isEmpty())
            lines << QStringLiteral("★音量測定: 保存できません") << s.error;
        else if (s.cancelled)
            lines << QStringLiteral("★音量測定: 中止（%1/%2 曲を保存しました）").arg(s.progress.done).arg(s.progress.total);
        else
            lines << QStringLiteral("★音量測定: 完了（測定 %1 曲、変更なし %2 曲）").arg(s.progress.done).arg(s.upToDate);
        if (!s.undecodable.empty()) {
            lines << QStringLiteral("デコードできない曲: %1").arg(s.undecodable.size());
            for (const analysis::UndecodableSong& song : s.undecodable) {
                // Song 42 is listed as "[000042]", followed by its bare file name and the reason.
                const QString number = song.number == analysis::kAdvertisementNumber
                                           ? QStringLiteral("広告")
                                           : QStringLiteral("[%1]").arg(song.number, 6, 10, QLatin1Char('0'));
                lines << number + u' ' + QFileInfo(song.path).fileName() + QStringLiteral(": ") + song.reason;
            }
        }
        // During a scan the label may hold a rename report that must stay, so the summary is not
        // shown then, nor after a failed scan.
        if (work_ != Work::Scan && !scanFailed_)
            musicInfo_ = lines.join(QStringLiteral("\r\n"));
    }
    notify();
}

// ---- one song -------------------------------------------------------------------------------

void LibraryManager::showSong(int number)
{
    // The export and the database build only read the catalogue, so the information follows the
    // operator's clicks while they run; a scan or a search replaces what the lists show.
    if (scanFailed_ || (work_ != Work::None && work_ != Work::Export && work_ != Work::Build))
        return;
    musicInfo_ = songMusicInfo(catalogue_, appFolder(), number);
    notify();
}

RenameRequest LibraryManager::renameRequest(int number) const
{
    return library::renameRequest(catalogue_, appFolder(), number);
}

// The catalogue keeps the old file name until the caller's rescan; scan() recognises the report
// set here and leaves it in the label. Outcomes other than Renamed change nothing in the manager.
RenameOutcome LibraryManager::rename(const RenameRequest& request, const QString& answer)
{
    RenameOutcome outcome = renameSongFile(request, answer);
    if (outcome.kind == RenameOutcome::Renamed) {
        musicInfo_ = outcome.text;
        notify();
    }
    return outcome;
}

// An unoccupied number leaves the setlist untouched and gives a default Status.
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
