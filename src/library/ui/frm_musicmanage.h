#pragma once
// The library manager window "楽曲管理": scans the library into its own catalogue, lists the
// songs, shows the selected song's information, previews, renames, adds to the setlist, narrows
// the list by a search, writes the HTML song list and builds the catalogue database. The rules
// live in LibraryManager; the window is its LibraryView: it asks the operator, shows errors and
// maps the state the manager pushes to its controls (showState). Long work runs on the manager's
// worker; the window stays responsive, and the jobs' ends bring the selection, the messages and
// the close.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <memory>

#include "library/LibraryManager.h"

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QTimer;

namespace vemo::library {

class frm_musicmanage : public QWidget, private LibraryView {
    Q_OBJECT
public:
    explicit frm_musicmanage(LibraryContext context, QWidget* parent = nullptr);
    ~frm_musicmanage() override;

    // Controls, named as in the window's layout (each also carries its name as objectName).
    QGroupBox* frame_allfile = nullptr;
    QListView* lst_allfile = nullptr;
    QListView* lst_allfile_search = nullptr;
    QLabel* lbl_musicinfo = nullptr;
    QPushButton* cmd_reload = nullptr;
    QPushButton* cmd_dbput = nullptr;
    QPushButton* cmd_run = nullptr;
    QGroupBox* Frame1 = nullptr;
    std::array<QCheckBox*, 3> chk_allfile{};
    QLineEdit* txt_narrow = nullptr;
    QPushButton* cmd_search_close = nullptr;
    QFrame* frame_loading = nullptr;
    QLabel* lbl_loading = nullptr;
    QTimer* tmr_fileload = nullptr;
    // The media analysis that "DB構築" starts: its cancel button (shown while it runs) and the
    // timer that reads its progress.
    QPushButton* cmd_analysis_cancel = nullptr;
    QTimer* tmr_analysis = nullptr;
    QMenu* m_RightClick = nullptr;
    QAction* m_play = nullptr;        // "再生(&P)"
    QAction* m_rename = nullptr;      // "ファイル名変更(&E)"
    QAction* m_addSetlist = nullptr;  // "セトリに追加(&A)"

    // Handlers (the controls call them; tests may call them directly). The scan, the search, the
    // export and the database build only start here; they end later (scanFinished and the
    // jobs' ends the manager tells the window).
    void onFileloadTick();   // tmr_fileload: the first scan
    void load_file();        // scan with the window ("更新")
    void search_keyword();   // Enter in txt_narrow
    void closeSearch();      // "×"
    void exportSongList();   // "DB出力"
    void buildDatabase();    // "DB構築"
    void onAnalysisTick();   // tmr_analysis
    void previewSelected();  // "再生(&P)"
    void renameSelected();   // "ファイル名変更(&E)"
    void addSelectedToSetlist();  // "セトリに追加(&A)"
    void preview(int number);

    // The texts as the window holds them (lines joined by CR LF).
    QString musicInfo() const { return manager_.musicInfo(); }
    QString loadingText() const { return manager_.loadingText(); }
    QString frameCaption() const;
    QString setlistCopy() const { return manager_.setlist().text(); }

    const LibraryManager& manager() const { return manager_; }
    const catalogue::SongCatalogue& catalogue() const { return manager_.catalogue(); }
    // The shown texts of the song list and of the search results.
    QStringList songList() const;
    QStringList searchResults() const;
    bool searchShown() const { return manager_.searchShown(); }
    // The search text: the box's text, or empty while it shows its placeholder.
    QString searchText() const;
    // Selected row of a list, -1 when none.
    static int selectedRow(const QListView* list);
    // Selects a row (showing its song's information), or clears the selection for -1.
    void selectRow(QListView* list, int row);

Q_SIGNALS:
    // A scan ended; complete tells whether the song list was filled.
    void scanFinished(bool complete);
    // The window has shown a change of the manager's state (the steps of long work among them).
    void stateShown();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    platform::Dialogs& dialogs();
    // LibraryView. showState puts the manager's state into the controls: the one place that
    // enables and disables them.
    void showState(const LibraryManager::Shown& shown) override;
    void jobEnding(LibraryManager::Work work) override;
    void scanEnded(const LibraryManager::ScanResult& result) override;
    void searchEnded() override {}
    void exportEnded(const Status& written) override;
    void buildEnded(const Status& written) override;
    void showSongInfo(QListView* list);
    QListView* shownList() const;
    SongListModel& modelOf(const QListView* list);
    int selectedNumber();  // of the shown list; 0 when none
    SearchFields searchFields() const;

    std::shared_ptr<platform::Dialogs> ownDialogs_;
    LibraryManager manager_;
    bool placeholderShown_ = true;
    int rowBeforeSearch_ = -1;  // the song list's selection when the search started
    // A rename made from the results runs the search again once its rescan has listed the songs.
    bool searchAfterScan_ = false;
};

}  // namespace vemo::library
