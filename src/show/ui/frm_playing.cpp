#include "show/ui/frm_playing.h"

#include <QFont>
#include <QHideEvent>
#include <algorithm>
#include <QFontInfo>
#include <QPainter>
#include <QTime>

#include "platform/ui/Fonts.h"
#include "platform/ui/Twips.h"
#include "show/ShowController.h"

namespace vemo::show {

namespace {
constexpr int kClientWidth = 7185;   // twips
constexpr int kClientHeight = 8490;
constexpr int kLabelWidth = 3570;
constexpr int kLabelHeight = 8445;
constexpr int kLabelLefts[2] = {0, 3600};

// The list window's place of the program's run: its windows come and go with the shows.
std::optional<QPoint>& keptListPlace()
{
    static std::optional<QPoint> place;
    return place;
}
}  // namespace

int ListColumnLabel::linePitch() const { return std::max(1, QFontInfo(font()).pixelSize()); }

QSize ListColumnLabel::sizeHint() const
{
    const int lines = int(text().count(u'\n')) + 1;
    return QSize(width(), lines * linePitch());
}

void ListColumnLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const int pitch = linePitch();
    const int baseline = (pitch * 7 + 4) / 8;  // glyphs of Japanese fonts stand 7/8 of an em above it
    int top = 0;
    for (const QString& line : text().split(u'\n')) {
        if (top >= height())
            break;
        painter.drawText(0, top + baseline, line);
        top += pitch;
    }
}

frm_playing::frm_playing(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral(" lists - vemo"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    resize(platform::twipsSize(kClientWidth, kClientHeight));

    const QFont font = platform::japaneseFont(platform::kFontMsGothic, 8.25);
    for (int i = 0; i < 2; ++i) {
        auto* label = new ListColumnLabel(this);
        label->setObjectName(QStringLiteral("lbl_list%1").arg(i));
        label->setFont(font);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(false);
        label->setGeometry(platform::twipsRect(kLabelLefts[i], 0, kLabelWidth, kLabelHeight));
        lbl_list[i] = label;
    }
    lbl_list[0]->setText(QStringLiteral("Now loading..."));

    tmr_time.setInterval(1000);
    connect(&tmr_time, &QTimer::timeout, this, &frm_playing::onTimeTick);
    tmr_time.start();
}

bool frm_playing::isVisible() const { return QWidget::isVisible(); }

void frm_playing::showWindow()
{
    // Where the operator last had it (a window closed with its button comes back there), else
    // below the marquee bar, clear of the bar's text.
    move(keptListPlace().value_or(home_));
    show();
}

void frm_playing::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        keptListPlace() = pos();
}

std::optional<QPoint> frm_playing::keptPlace() { return keptListPlace(); }

void frm_playing::forgetKeptPlace() { keptListPlace().reset(); }

void frm_playing::setColumns(const QString& left, const QString& right)
{
    const QString texts[2] = {left, right};
    for (int i = 0; i < 2; ++i) {
        QLabel* label = lbl_list[i];
        QString shown = texts[i];
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        label->setText(shown);
        // The label takes the height of its text and keeps its width: long titles are cut at
        // its edge.
        const int height = label->sizeHint().height();
        label->setGeometry(platform::twipsToPixels(kLabelLefts[i]), 0, platform::twipsToPixels(kLabelWidth),
                           height);
    }
}

void frm_playing::onTimeTick() { setWindowTitle(listClockTitle(QTime::currentTime())); }

}  // namespace vemo::show
