/*
 * Builds the window's widgets once and from then on only refills them. Each refresh copies the
 * process's state into a plain struct for the logic, and the finished texts and switches come back
 * through showPage, which sets them on the widgets. The one-second timer and the process's changed
 * signal lead to that same refresh. The QR pictures are the costly part, so they are made anew
 * only when their text differs from the last one shown.
 */
#include "webpage/ui/frm_webpage.h"

#include <QHBoxLayout>
#include <QPixmap>
#include <QVBoxLayout>

#include "webpage/ui/QrImage.h"
#include "webpage/ui/WebPageProcess.h"

namespace vemo::webpage {

namespace {
constexpr int kQrSide = 220;
constexpr int kOperatorQrSide = 120;

QPixmap qrPixmap(const QString& text, int sideWanted)
{
    const QImage qr = text.isEmpty() ? QImage() : qrImage(text);
    // Also keeps the division below from meeting a width of zero, which a null image has.
    if (qr.isNull())
        return {};
    // Whole pixels per module, so that every module is drawn alike.
    const int side = std::max(1, sideWanted / qr.width()) * qr.width();
    // A 33 pixel image wanted at 220 is drawn at 6 times its size, 198 pixels, and the label
    // centres it. An image wider than the wanted side keeps a factor of 1 instead of 0.
    return QPixmap::fromImage(qr.scaled(side, side, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}
}  // namespace

// The logic is handed this window as its view while the widget pointers are still null, so
// showPage can work only once the body below has created them. The refresh at the end comes after
// that.
frm_webpage::frm_webpage(WebPageProcess& page, QWidget* parent)
    : QWidget(parent, Qt::Window), page_(page), logic_(*this, page.appFolder())
{
    setObjectName(QStringLiteral("frm_webpage"));
    setWindowTitle(QStringLiteral("ウェブ予約ページ"));

    lbl_state = new QLabel(this);
    lbl_state->setObjectName(QStringLiteral("lbl_state"));
    cmd_start = new QPushButton(QStringLiteral("公開する(&S)"), this);
    cmd_start->setObjectName(QStringLiteral("cmd_start"));
    cmd_stop = new QPushButton(QStringLiteral("停止する(&T)"), this);
    cmd_stop->setObjectName(QStringLiteral("cmd_stop"));
    lbl_setlistwarning = new QLabel(
        QStringLiteral("注意：system/setlist.txt がないため、ショーはWebからの予約を受け付けません。\n"
                       "セットリスト管理でセットリストを保存してください（空のものでかまいません）。"),
        this);
    lbl_setlistwarning->setObjectName(QStringLiteral("lbl_setlistwarning"));
    lbl_setlistwarning->setStyleSheet(QStringLiteral("color: #c00000;"));
    lbl_setlistwarning->setWordWrap(true);
    lbl_address = new QLabel(this);
    lbl_address->setObjectName(QStringLiteral("lbl_address"));
    lbl_address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pic_qr = new QLabel(this);
    pic_qr->setObjectName(QStringLiteral("pic_qr"));
    pic_qr->setFixedSize(kQrSide, kQrSide);
    pic_qr->setAlignment(Qt::AlignCenter);
    lbl_pin = new QLabel(this);
    lbl_pin->setObjectName(QStringLiteral("lbl_pin"));
    lbl_pin->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pic_operator = new QLabel(this);
    pic_operator->setObjectName(QStringLiteral("pic_operator"));
    pic_operator->setFixedSize(kOperatorQrSide, kOperatorQrSide);
    pic_operator->setAlignment(Qt::AlignCenter);
    pic_operator->setToolTip(QStringLiteral("運営ページ（1回だけ使えるリンク）：スマートフォンで読み取ると暗証番号なしで入れます"));
    lbl_waiting = new QLabel(this);
    lbl_waiting->setObjectName(QStringLiteral("lbl_waiting"));
    lbl_problem = new QLabel(this);
    lbl_problem->setObjectName(QStringLiteral("lbl_problem"));
    lbl_problem->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    lbl_problem->setWordWrap(true);
    txt_output = new QPlainTextEdit(this);
    txt_output->setObjectName(QStringLiteral("txt_output"));
    txt_output->setReadOnly(true);
    txt_output->setMaximumHeight(110);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lbl_state, 1);
    buttons->addWidget(cmd_start);
    buttons->addWidget(cmd_stop);
    auto* details = new QVBoxLayout;
    details->addWidget(lbl_address);
    details->addWidget(lbl_pin);
    details->addWidget(pic_operator);
    details->addWidget(lbl_waiting);
    details->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(pic_qr);
    middle->addLayout(details, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(lbl_setlistwarning);
    layout->addWidget(lbl_problem);
    layout->addLayout(middle);
    layout->addWidget(txt_output);

    connect(cmd_start, &QPushButton::clicked, &page_, &WebPageProcess::start);
    connect(cmd_stop, &QPushButton::clicked, &page_, &WebPageProcess::stop);
    // The page can outlive the window. With the window as receiver, Qt drops the connection when
    // the window is deleted.
    connect(&page_, &WebPageProcess::changed, this, &frm_webpage::refresh);
    // Plain output lines raise no changed signal, so without the timer they would not appear until
    // the next state change.
    tmr_refresh.setInterval(1000);
    connect(&tmr_refresh, &QTimer::timeout, this, &frm_webpage::refresh);
    tmr_refresh.start();
    refresh();
    resize(640, 520);
}

void frm_webpage::refresh()
{
    PageProcessState state;
    state.alive = page_.alive();
    state.serving = page_.serving();
    state.addresses = page_.addresses();
    state.operatorLink = page_.operatorLink();
    state.problem = page_.problem();
    state.output = page_.output();
    logic_.refresh(state);
}

void frm_webpage::showPage(const PageWindowShown& shown)
{
    lbl_state->setText(shown.state);
    cmd_start->setEnabled(shown.startEnabled);
    cmd_stop->setEnabled(shown.stopEnabled);
    lbl_setlistwarning->setVisible(shown.setlistWarning);
    lbl_address->setText(shown.address);
    // Both remembered texts start empty, matching labels without a picture. When a text becomes
    // empty again, qrPixmap returns a null pixmap and the old code disappears.
    if (shown.qrText != qrFor_) {
        qrFor_ = shown.qrText;
        pic_qr->setPixmap(qrPixmap(shown.qrText, kQrSide));
    }
    if (shown.operatorQrText != operatorQrFor_) {
        operatorQrFor_ = shown.operatorQrText;
        pic_operator->setPixmap(qrPixmap(shown.operatorQrText, kOperatorQrSide));
    }
    lbl_pin->setText(shown.pin);
    lbl_waiting->setText(shown.waiting);
    lbl_problem->setText(shown.problem);
    lbl_problem->setVisible(!shown.problem.isEmpty());
    // Setting the same text again every second would throw away the operator's selection and
    // scroll position.
    if (txt_output->toPlainText() != shown.output)
        txt_output->setPlainText(shown.output);
}

}  // namespace vemo::webpage
