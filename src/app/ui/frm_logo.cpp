/*
 * Lays out a white splash window, centres it and starts a one-shot timer, all in the constructor.
 * The timer's tick closes the window and then emits the signal on which the main window comes
 * forward. Showing the splash is left to whoever creates it.
 */
#include "app/ui/frm_logo.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include "app/Splash.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/WidgetNames.h"

namespace vemo::app {

using platform::japaneseFont;
using platform::kFontMsPGothic;
using platform::place;
using platform::twipsSize;

namespace {

// A label that divides its height evenly among a fixed number of lines. The fallback font has
// much taller lines than the classic one; spaced by the font, the last line would not fit.
class EvenLinesLabel : public QLabel {
public:
    EvenLinesLabel(int lines, QWidget* parent) : QLabel(parent), lines_(lines) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        const QFontMetricsF fm(font());
        // With a height of 97 and 4 lines, each band is 24.25 high; a cap height of 10 then puts
        // the first baseline at 17.125 and the second at 41.375.
        const double step = double(height()) / lines_;
        // Centre the glyphs (cap height and descent) within each line's band.
        const double baseline = (step + fm.capHeight()) / 2.0;
        const QStringList texts = text().split(QLatin1Char('\n'));
        // Lines past lines_ are dropped; missing ones leave their band empty.
        for (int i = 0; i < texts.size() && i < lines_; ++i)
            p.drawText(QPointF(0, i * step + baseline), texts.at(i));
    }

private:
    int lines_;
};

}  // namespace

frm_logo::frm_logo(double r, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frm_logo"));
    // Deletion is deferred to the event loop, so onUnloadTick can still emit after close().
    // Holders need a guarded pointer such as QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setFixedSize(twipsSize(6495, 2895));
    setWindowTitle(QStringLiteral("vemo"));

    img_logo = place(new QLabel(this), "img_logo", 240, 240, 2280, 2400);
    img_logo->setScaledContents(true);
    img_logo->setPixmap(QPixmap(QStringLiteral(":/vemo/logo.png")));

    lbl_appinfo = place(new EvenLinesLabel(4, this), "lbl_appinfo", 3120, 480, 3135, 1455);
    lbl_appinfo->setFont(japaneseFont(kFontMsPGothic, 14.25));
    lbl_appinfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbl_appinfo->setText(appInfoText());

    tipIndex_ = vemo::app::tipIndex(r);
    lbl_tips = place(new QLabel(this), "lbl_tips", 3120, 1920, 3135, 855);
    lbl_tips->setFont(japaneseFont(kFontMsPGothic, 9.75));
    lbl_tips->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbl_tips->setWordWrap(true);
    lbl_tips->setText(tipsText(tipIndex_));

    // Needs the fixed size set above. Without a screen the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    tmr_unload.setSingleShot(true);
    tmr_unload.setInterval(3000);
    connect(&tmr_unload, &QTimer::timeout, this, &frm_logo::onUnloadTick);
    tmr_unload.start();
}

void frm_logo::onUnloadTick()
{
    // Matters when this is called directly before the timer has fired: the tick must not follow a
    // second time.
    tmr_unload.stop();
    close();
    Q_EMIT unloaded();
}

void frm_logo::paintEvent(QPaintEvent*)
{
    // shp_frame: a border around the whole client area.
    QPainter p(this);
    p.setPen(QPen(Qt::black, 1));
    // A 1-pixel pen covers one pixel more than the rectangle's size, so a window 100 wide needs a
    // rectangle 99 wide to keep its right edge visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace vemo::app
