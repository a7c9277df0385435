#pragma once
// The reservation page window ("ウェブ予約ページ(&P)" in the main window's tool menu): starts and
// stops the page (WebPageProcess, owned by the main window so that the page keeps running while
// this window is closed), and shows its addresses, the QR code of the first one, the operator
// PIN and the number of reservations not yet handed to the show. It warns when the show would not
// take web reservations (no system/setlist.txt).
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace vemo::webpage {

class WebPageProcess;

class frm_webpage : public QWidget {
    Q_OBJECT
public:
    frm_webpage(WebPageProcess& page, QWidget* parent = nullptr);

    // Reads the state of the page, its settings and its journal again (tmr_refresh, every second).
    void refresh();

    QLabel* lbl_state = nullptr;
    QPushButton* cmd_start = nullptr;
    QPushButton* cmd_stop = nullptr;
    QLabel* lbl_setlistwarning = nullptr;
    QLabel* lbl_address = nullptr;
    QLabel* pic_qr = nullptr;
    QLabel* lbl_pin = nullptr;
    QLabel* lbl_waiting = nullptr;
    QPlainTextEdit* txt_output = nullptr;
    QTimer tmr_refresh;

private:
    WebPageProcess& page_;
    QString qrFor_;
};

}  // namespace vemo::webpage
