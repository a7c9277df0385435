#pragma once
// The reservation page window ("ウェブ予約ページ(&P)" in the main window's tool menu): starts and
// stops the page (WebPageProcess, owned by the main window so that the page keeps running while
// this window is closed), and shows its addresses, the QR code of the first one, the operator
// PIN, the QR code of the operator's one-time link and the number of reservations not yet handed
// to the show, and why requests cannot go on to the show while they cannot. It warns when the show would not
// take web reservations (no system/setlist.txt). The texts are PageWindowLogic's; the window
// hands it the process's state and maps what it is told to widgets (PageWindowView).
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "webpage/PageWindowLogic.h"

namespace vemo::webpage {

class WebPageProcess;

class frm_webpage : public QWidget, private PageWindowView {
    Q_OBJECT
public:
    frm_webpage(WebPageProcess& page, QWidget* parent = nullptr);

    // Reads the state of the page, its settings and its journal again (tmr_refresh, every second,
    // and whenever the page's process changes).
    void refresh();

    QLabel* lbl_state = nullptr;
    QPushButton* cmd_start = nullptr;
    QPushButton* cmd_stop = nullptr;
    QLabel* lbl_setlistwarning = nullptr;
    QLabel* lbl_address = nullptr;
    QLabel* pic_qr = nullptr;
    QLabel* lbl_pin = nullptr;
    QLabel* pic_operator = nullptr;  // the QR code of the operator's one-time link
    QLabel* lbl_waiting = nullptr;
    QLabel* lbl_problem = nullptr;  // why requests cannot go on to the show, while they cannot
    QPlainTextEdit* txt_output = nullptr;
    QTimer tmr_refresh;

private:
    void showPage(const PageWindowShown& shown) override;

    WebPageProcess& page_;
    PageWindowLogic logic_;
    QString qrFor_;
    QString operatorQrFor_;
};

}  // namespace vemo::webpage
