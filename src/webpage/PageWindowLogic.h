#pragma once
// The reservation page window's rules without widgets: from the state of the page's process, its
// settings and its journal, every text the window shows and which buttons take clicks. The
// window (frm_webpage) implements PageWindowView and hands over the process's state whenever it
// changes and once a second.
#include <QString>
#include <QStringList>

namespace vemo::webpage {

// The page's process as the window sees it.
struct PageProcessState {
    bool alive = false;    // the process runs (it may still be loading the song list)
    bool serving = false;  // it answers on its addresses
    QStringList addresses;
    QString operatorLink;  // the operator's one-time link
    QString problem;       // why requests cannot go on to the show, while they cannot
    QString output;        // what the page printed, the last lines
};

// Everything the window shows.
struct PageWindowShown {
    QString state;  // "公開中", "起動中..." or "停止中"
    bool startEnabled = false;
    bool stopEnabled = false;
    bool setlistWarning = false;  // the show would take no web reservations
    QString address;
    QString qrText;  // the first address, for the QR code; empty: none
    QString pin;
    QString operatorQrText;  // the operator's one-time link; empty: none
    QString waiting;
    QString problem;  // empty: the line is hidden
    QString output;
};

class PageWindowView {
public:
    virtual ~PageWindowView() = default;
    virtual void showPage(const PageWindowShown& shown) = 0;
};

class PageWindowLogic {
public:
    // appFolder: where the page's settings, its journal and the setlist are.
    PageWindowLogic(PageWindowView& view, QString appFolder);

    // Reads the settings and the journal again and shows the page as it stands.
    void refresh(const PageProcessState& page);

    const PageWindowShown& shown() const { return shown_; }

private:
    PageWindowView& view_;
    QString appFolder_;
    PageWindowShown shown_;
};

}  // namespace vemo::webpage
