#pragma once
// The library manager window "楽曲管理": scans the library into its own catalogue, lists the
// songs, shows the selected song's information, previews, renames, adds to the setlist, narrows
// the list by a search, writes the HTML song list and builds the catalogue database.
//
// Long work (scan, search, export, database build) lets window events run now and then. While it
// runs, everything that would start another long run or a rescan is switched off or ignored, and
// a close request waits until it ends (a scan stops early for it).
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "catalogue/SongCatalogue.h"
#include "library/EventPump.h"
#include "platform/Dialogs.h"
#include "library/Search.h"
#include "library/SetlistCopy.h"
#include "platform/SettingsEntries.h"

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QStringListModel;
class QTimer;

namespace vemo::library {

struct LibraryContext {
    // The application folder; empty means platform::appFolder().
    QString appFolder;
    // The settings store's entries (numberingMode, startMode), read whenever needed.
    platform::SettingsEntries setting;
    // Message boxes and the input box; null means Qt's, on this window.
    std::shared_ptr<platform::Dialogs> dialogs;
    // Opens the preview window with a title and plays the file; null means frm_testplayer.
    std::function<void(const QString& title, const QString& path)> preview;
    // Long work lets window events run at most this often.
    int eventIntervalMs = EventPump::kDefaultIntervalMs;
};

class frm_musicmanage : public QWidget {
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
    QMenu* m_RightClick = nullptr;
    QAction* m_play = nullptr;        // "再生(&P)"
    QAction* m_rename = nullptr;      // "ファイル名変更(&E)"
    QAction* m_addSetlist = nullptr;  // "セトリに追加(&A)"

    // Handlers (the controls call them; tests may call them directly).
    void onFileloadTick();   // tmr_fileload: the first scan
    void load_file();        // scan with the window ("更新")
    void search_keyword();   // Enter in txt_narrow
    void closeSearch();      // "×"
    void exportSongList();   // "DB出力"
    void buildDatabase();    // "DB構築"
    void previewSelected();  // "再生(&P)"
    void renameSelected();   // "ファイル名変更(&E)"
    void addSelectedToSetlist();  // "セトリに追加(&A)"
    void preview(int number);

    // The texts as the window holds them (lines joined by CR LF).
    QString musicInfo() const { return musicInfo_; }
    QString loadingText() const { return loadingText_; }
    QString frameCaption() const;
    QString setlistCopy() const { return setlist_.text(); }

    const catalogue::SongCatalogue& catalogue() const { return catalogue_; }
    QStringList songList() const { return songList_; }
    QStringList searchResults() const { return searchResults_; }
    bool searchShown() const { return searchShown_; }
    // The search text: the box's text, or empty while it shows its placeholder.
    QString searchText() const;
    // Selected row of a list, -1 when none.
    static int selectedRow(const QListView* list);
    // Selects a row (showing its song's information), or clears the selection for -1.
    void selectRow(QListView* list, int row);

Q_SIGNALS:
    // A scan ended; complete tells whether the song list was filled.
    void scanFinished(bool complete);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Work { None, Scan, Search, Export, Build };

    void buildControls();
    QString appFolder() const;
    int numberingMode() const;
    bool smartStart() const;
    platform::Dialogs& dialogs();
    void setMusicInfo(const QString& text);
    void setLoadingText(const QString& text);
    void showSongInfo(QListView* list);
    QListView* shownList() const;
    int selectedNumber() const;  // of the shown list; 0 when none
    bool startWork(Work work);
    void setIdle();
    void endWork();
    bool idle() const { return work_ == Work::None && !scanFailed_; }
    void setSongList(const QStringList& entries);
    void setSearchResults(const QStringList& entries);
    void showSearchView(bool shown);

    LibraryContext context_;
    std::shared_ptr<platform::Dialogs> ownDialogs_;
    catalogue::SongCatalogue catalogue_;
    SetlistCopy setlist_;
    QStringList songList_;
    QStringList searchResults_;
    SearchIndex searchIndex_;  // built from songList_ by each complete scan
    QStringListModel* songModel_ = nullptr;
    QStringListModel* searchModel_ = nullptr;
    QString musicInfo_;
    QString loadingText_;
    Work work_ = Work::None;
    bool scanFailed_ = false;      // a folder failure left the window loading
    bool closeRequested_ = false;  // a close came while work ran
    bool closing_ = false;
    bool suppressInfo_ = false;    // selections made by a loop's ending show nothing
    bool searchShown_ = false;
    bool placeholderShown_ = true;
};

}  // namespace vemo::library
