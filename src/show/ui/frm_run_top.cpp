/*
 * Draws the marquee strip for the bar rules, which call it through BarSurface. Positions and
 * widths cross that interface in design twips, and this code converts them to pixels and back with
 * the current scale, so the rules give the same results on a screen of another size. The last Left
 * is kept in twips, so a scale change can place the label again without asking the rules.
 */
#include "show/ui/frm_run_top.h"

#include <QColor>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <algorithm>
#include <QPalette>
#include <cmath>

#include "platform/ui/Fonts.h"
#include "platform/ui/Twips.h"

namespace vemo::show {

using platform::pixelsToScaledTwips;
using platform::scaledTwipsToPixels;
using platform::twipsToPixels;

namespace {

QColor toQColor(Colour colour)
{
    // The lowest byte is red, then green, then blue: 255 gives pure red and 16777215 gives white.
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

}  // namespace

QFont frm_run_top::labelFont(double scale)
{
    QFont font = platform::japaneseFont(platform::kFontMeiryo, 27.75 * scale);
    font.setBold(true);
    return font;
}

frm_run_top::frm_run_top(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus),
      label_(new QLabel(this))
{
    setObjectName(QStringLiteral("frm_run_top"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    resize(twipsToPixels(kDesignWidth), twipsToPixels(kDesignHeight));

    label_->setObjectName(QStringLiteral("lbl_str"));
    label_->setFont(labelFont());
    label_->setTextFormat(Qt::PlainText);
    label_->setFocusPolicy(Qt::NoFocus);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->setContentsMargins(0, 0, 0, 0);
    label_->setMargin(0);
    label_->setIndent(0);
    setLabelColour(16777215);
    setLabelLeft(MarqueeBar::kLabelLeft);

    // Stays last: attaching the surface calls back into the label setters, which need label_ built
    // and styled.
    bar_.setSurface(this);  // draws the design text
}

void frm_run_top::placeAcross(const QRect& area)
{
    setGeometry(area.x(), area.y(), area.width(), barHeightPixels());
}

int frm_run_top::barHeightPixels() const
{
    return int(std::lround(twipsToPixels(kDesignHeight) * scale_));
}

void frm_run_top::setScale(double scale)
{
    if (scale <= 0 || scale == scale_)
        return;
    // Set before the steps below, since the font, the bar height and the label's place are all
    // worked out from it. The width stays as it is until placeAcross.
    scale_ = scale;
    label_->setFont(labelFont(scale_));
    label_->adjustSize();
    resize(width(), barHeightPixels());
    setLabelLeft(labelTwips_);
}

void frm_run_top::showBar()
{
    if (!isVisible())
        show();
    raise();
}

void frm_run_top::hideBar() { hide(); }

void frm_run_top::setLabelText(const QString& text)
{
    label_->setText(text);
    label_->adjustSize();
}

void frm_run_top::setLabelColour(Colour colour)
{
    QPalette pal = label_->palette();
    pal.setColor(QPalette::WindowText, toQColor(colour));
    label_->setPalette(pal);
}

int frm_run_top::labelTopPixels() const
{
    // The design's Top leaves room for Meiryo; a font with a taller line (the fallback Noto Sans
    // CJK JP) moves up so its full height, ascent and descent, stays inside the bar. A font
    // taller than the bar is centred on it.
    const int barHeight = barHeightPixels();
    const int fontHeight = QFontMetrics(label_->font()).height();
    const int top = std::min(int(std::lround(twipsToPixels(kLabelTop) * scale_)), barHeight - fontHeight);
    // A negative top means the font is taller than the bar: with a bar of 54 pixels and a font of
    // 60, top is -6 and the result -3, so both edges lose the same amount.
    return top >= 0 ? top : (barHeight - fontHeight) / 2;
}

void frm_run_top::setLabelLeft(int twips)
{
    labelTwips_ = twips;
    label_->move(scaledTwipsToPixels(twips, scale_), labelTopPixels());
}

int frm_run_top::labelWidth() const
{
    // Measures the text itself with fractional advances, not the label widget, whose size is in
    // whole pixels.
    const QFontMetricsF metrics(label_->font());
    return pixelsToScaledTwips(metrics.horizontalAdvance(label_->text()), scale_);
}

int frm_run_top::barWidth() const { return pixelsToScaledTwips(width(), scale_); }

void frm_run_top::setTitle(const QString& title) { setWindowTitle(title); }

}  // namespace vemo::show
