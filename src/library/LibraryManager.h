#pragma once
// The rules of the library manager "楽曲管理", without widgets: its own catalogue, the song list
// and the search results as list models, the search index, the setlist copy, and which long work
// runs. The window asks the operator, shows errors and maps state() to its controls; whenever the
// state changes, `changed` is called (also from inside long work, before events are let in).
//
// Long work (scan, search, export, database build) lets window events run now and then. While it
// runs, everything that would start another long run or a rescan is refused, and a close request
// is kept until it ends (a scan stops early for it).
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "analysis/AnalysisRun.h"
#include "catalogue/SongCatalogue.h"
#include "platform/Dialogs.h"
#include "library/Rename.h"
#include "library/Search.h"
#include "library/SetlistCopy.h"
#include "library/SongList.h"
#include "platform/ProgressThrottle.h"
#include "platform/Result.h"
#include "platform/SettingsEntries.h"

namespace vemo::library {

struct LibraryContext {
    // The application folder; empty means platform::appFolder().
    QString appFolder;
    // The settings store's entries (numberingMode, startMode), read whenever needed.
    platform::SettingsEntries setting;
    // Message boxes and the input box; null means Qt's, on the window.
    std::shared_ptr<platform::Dialogs> dialogs;
    // Opens the preview window with a title and plays the file; null means frm_testplayer.
    std::function<void(const QString& title, const QString& path)> preview;
    // Long work lets window events run at most this often.
    int eventIntervalMs = platform::ProgressThrottle::kDefaultIntervalMs;
};

class LibraryManager {
public:
    enum class Work { None, Scan, Search, Export, Build };

    // How a scan ended, and the error to show (none when it was stopped for a close).
    enum class ScanEnd {
        NotStarted,  // other work runs, or a failed scan left the manager loading
        Listed,      // the song list is filled
        Failed,      // the manager stays loading: only closing the window remains
        Closing,     // the window closes
    };
    struct ScanResult {
        ScanEnd end = ScanEnd::NotStarted;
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

    struct PreviewTarget {
        QString title;  // "[nnnnnn] folder/file"
        QString path;
    };

    explicit LibraryManager(LibraryContext context);

    // Called whenever what the window shows has changed.
    std::function<void()> changed;
    // Lets pending window events run; QCoreApplication::processEvents() unless replaced.
    std::function<void()> letEventsRun;

    const LibraryContext& context() const { return context_; }
    QString appFolder() const;

    Work work() const { return work_; }
    bool idle() const { return work_ == Work::None && !scanFailed_; }
    bool scanFailed() const { return scanFailed_; }
    bool searchShown() const { return searchShown_; }
    bool closeRequested() const { return closeRequested_; }
    Controls controls() const;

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

    // Scans the library into the catalogue and fills the song list.
    ScanResult scan();
    // Narrows the song list to the songs holding text in the ticked fields; false when it did not
    // start. Leaves the results shown and the information label blank.
    bool search(const QString& text, SearchFields fields);
    // Shows the song list again; the label shows song `selected` (0: none selected).
    bool closeSearch(int selected);
    // Writes list.html for the song list; nothing when it did not start.
    std::optional<Status> exportSongList();
    // Writes the catalogue database for the catalogue; nothing when it did not start.
    std::optional<Status> buildDatabase();

    // The information label shows song `number` (not while a scan runs or after one failed).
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

    // A close request while work runs: the work ends first (a scan stops at its next report).
    void requestClose() { closeRequested_ = true; }

private:
    int numberingMode() const;
    bool smartStart() const;
    bool startWork(Work work);
    void notify();
    void runEvents(platform::ProgressThrottle& throttle);
    bool beginAnalysis();

    LibraryContext context_;
    catalogue::SongCatalogue catalogue_;
    SetlistCopy setlist_;
    SongListModel songs_;
    SongListModel results_;
    SearchIndex searchIndex_;  // built from the song list by each complete scan
    QString musicInfo_;
    QString loadingText_ = QStringLiteral("Now Loading...");
    QString caption_ = QStringLiteral("保存済み楽曲一覧");
    int buildPercent_ = -1;  // -1: no database build runs
    Work work_ = Work::None;
    bool scanFailed_ = false;
    bool closeRequested_ = false;
    bool searchShown_ = false;
    bool buildAllowed_ = false;  // "DB構築" when nothing else holds it back
    std::unique_ptr<analysis::BackgroundAnalysis> analysis_;
    analysis::BackgroundAnalysis::Snapshot analysisState_;  // as last polled
};

}  // namespace vemo::library
