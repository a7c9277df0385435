#pragma once
// The rules of the library manager "楽曲管理", without widgets: its own catalogue, the song list
// and the search results as list models, the search index, the setlist copy, and which long work
// runs. The window (frm_musicmanage) implements LibraryView: whenever what it shows changes, the
// manager pushes the whole of it (Shown) there, and a job's end comes there too; the window asks
// the operator, shows errors and maps what it is given to its controls. The same values stay
// readable here (controls(), caption(), ...).
//
// Long work (scan, search, export, database build) runs as a job on a worker thread, one job at a
// time; its progress and its end come back on the manager's thread. The one rule: while a job
// runs, nothing starts another job, nothing changes the catalogue or the song list, and the
// information label does not follow the selection. The job reads what it needs from copies, from
// the search index (shared and never changed once built) and from the catalogue, which only the
// end of a scan replaces; a scan works on a catalogue of its own and hands it over at its end.
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "analysis/AnalysisRun.h"
#include "catalogue/SongCatalogue.h"
#include "platform/BackgroundJob.h"
#include "platform/Dialogs.h"
#include "library/Rename.h"
#include "library/Search.h"
#include "library/SetlistCopy.h"
#include "library/SongList.h"
#include "platform/ProgressThrottle.h"
#include "platform/Result.h"
#include "platform/SettingsEntries.h"

namespace vemo::library {

class LibraryView;

struct LibraryContext {
    // The application folder; empty means platform::appFolder().
    QString appFolder;
    // The settings store's entries (numberingMode, startMode), read whenever needed.
    platform::SettingsEntries setting;
    // Message boxes and the input box; null means Qt's, on the window.
    std::shared_ptr<platform::Dialogs> dialogs;
    // Opens the preview window with a title and plays the file; null means frm_testplayer.
    std::function<void(const QString& title, const QString& path)> preview;
    // Long work reports its progress at most this often (0: every step).
    int progressIntervalMs = platform::ProgressThrottle::kDefaultIntervalMs;
};

class LibraryManager {
public:
    enum class Work { None, Scan, Search, Export, Build };

    // How a scan ended, and the error to show (none when it was stopped).
    enum class ScanEnd {
        Listed,      // the song list is filled
        Failed,      // the manager stays loading: only closing the window remains
        Closing,     // the window closes
    };
    struct ScanResult {
        ScanEnd end = ScanEnd::Listed;
        QString error;
    };

    // What the window's controls show.
    struct Controls {
        bool reload = true;        // "更新"
        bool reloading = false;    // its caption is "更新中"
        bool exportList = true;    // "DB出力"
        bool buildDb = false;      // "DB構築"
        bool rename = true;        // the menu's "ファイル名変更(&E)"
        bool resultsList = true;   // the search results take input
        bool loading = false;      // the loading panel is shown
        bool searchShown = false;  // the results list stands in for the song list
    };

    // Everything the window shows of the manager's state.
    struct Shown {
        Controls controls;
        QString loadingText;
        QString caption;
        QString windowTitle;
        QString musicInfo;
        bool analysisRunning = false;
        QString analysisProgress;  // "12/200" while the analysis runs
    };

    struct PreviewTarget {
        QString title;  // "[nnnnnn] folder/file"
        QString path;
    };

    // view: where what the window shows goes; it must outlive the manager. Nothing is pushed to
    // it during construction.
    LibraryManager(LibraryView& view, LibraryContext context);
    // Stops a running job and waits for its thread.
    ~LibraryManager();
    LibraryManager(const LibraryManager&) = delete;
    LibraryManager& operator=(const LibraryManager&) = delete;


    const LibraryContext& context() const { return context_; }
    QString appFolder() const;

    Work work() const { return work_; }
    // No job runs and the song list is usable: a job may start.
    bool idle() const { return work_ == Work::None && !scanFailed_; }
    // A scan failed on a folder: the window stays loading until it is closed.
    bool scanFailed() const { return scanFailed_; }
    bool searchShown() const { return searchShown_; }
    Controls controls() const;
    Shown shown() const;

    QString musicInfo() const { return musicInfo_; }
    QString loadingText() const { return loadingText_; }
    QString caption() const { return caption_; }
    // The window's title: "楽曲管理", or "DB構築..." and the percentage while the database is built.
    QString windowTitle() const;

    const catalogue::SongCatalogue& catalogue() const { return catalogue_; }
    SongListModel& songList() { return songs_; }
    SongListModel& searchResults() { return results_; }
    const SongListModel& songList() const { return songs_; }
    const SongListModel& searchResults() const { return results_; }
    const SetlistCopy& setlist() const { return setlist_; }

    // The jobs. Each returns false, and changes nothing, while another job runs or after a failed
    // scan; else it starts, and its end comes to the view as jobEnding() and then its own end.
    //
    // Scans the library into the catalogue and fills the song list (scanEnded).
    bool scan();
    // Narrows the song list to the songs holding text in the ticked fields (searchEnded). Leaves
    // the results shown and the information label blank.
    bool search(const QString& text, SearchFields fields);
    // Writes list.html for the song list (exportEnded).
    bool exportSongList();
    // Writes the catalogue database for the catalogue (buildEnded).
    bool buildDatabase();
    // Ends the running job at once (a scan stops at its next report; a file being written is
    // finished first) and waits for its thread; no end comes to the view. For a closing window.
    void stopWork();

    // Shows the song list again; the label shows song `selected` (0: none selected).
    bool closeSearch(int selected);

    // The information label shows song `number` (not while a job runs or after a failed scan).
    void showSong(int number);
    // Renames the song's file with the operator's answer; a renamed file puts the report into the
    // information label, and the caller rescans.
    RenameRequest renameRequest(int number) const;
    RenameOutcome rename(const RenameRequest& request, const QString& answer);
    // Appends the song to the setlist copy and writes it (not while a scan runs or after one
    // failed).
    Status addToSetlist(int number);
    std::optional<PreviewTarget> previewTarget(int number) const;

    // The media analysis (loudness, peak, duration of every song) that a successful "DB構築" starts
    // in the background. While it runs analysisProgressText() says how far it is ("12/200");
    // pollAnalysis(), called by
    // the window a few times a second, takes its end: the information label then says how it
    // went and lists the songs that could not be decoded. The window's other work goes on.
    bool analysisRunning() const;
    QString analysisProgressText() const;
    void pollAnalysis();
    void cancelAnalysis();
    // Starts it for the catalogue as it stands (no-op while it runs); false when not started.
    bool startAnalysis();

private:
    struct ScanJob;
    int numberingMode() const;
    bool smartStart() const;
    bool startWork(Work work);
    void notify();
    bool beginAnalysis();
    void endScan(ScanJob& job);
    void endSearch(const QString& text, const SearchResult& result);

    LibraryView& view_;
    LibraryContext context_;
    catalogue::SongCatalogue catalogue_;
    SetlistCopy setlist_;
    SongListModel songs_;
    SongListModel results_;
    // Built from the song list by each complete scan, then only read (also by a search's worker).
    std::shared_ptr<const SearchIndex> searchIndex_ = std::make_shared<SearchIndex>();
    QString musicInfo_;
    QString loadingText_ = QStringLiteral("Now Loading...");
    QString caption_ = QStringLiteral("保存済み楽曲一覧");
    int buildPercent_ = -1;  // -1: no database build runs
    Work work_ = Work::None;
    bool scanFailed_ = false;
    bool searchShown_ = false;
    bool buildAllowed_ = false;  // "DB構築" when nothing else holds it back
    std::unique_ptr<analysis::BackgroundAnalysis> analysis_;
    analysis::BackgroundAnalysis::Snapshot analysisState_;  // as last polled
    std::shared_ptr<ScanJob> scanJob_;  // while a scan runs: what its worker owns
    platform::BackgroundJob job_;
};

// What the manager tells its window. Every call comes on the manager's thread.
class LibraryView {
public:
    virtual ~LibraryView() = default;
    // What the window shows has changed (texts, controls, lists).
    virtual void showState(const LibraryManager::Shown& shown) = 0;
    // A job has done its work, before the manager shows its end: the job still counts as running,
    // so the window may put the selection where the job leaves it without the label following.
    virtual void jobEnding(LibraryManager::Work work) = 0;
    virtual void scanEnded(const LibraryManager::ScanResult& result) = 0;
    virtual void searchEnded() = 0;
    virtual void exportEnded(const Status& written) = 0;
    virtual void buildEnded(const Status& written) = 0;
};

}  // namespace vemo::library
