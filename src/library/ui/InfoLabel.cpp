/*
 * Draws the label's text line by line at a pitch of its own, and reports a size from that same
 * pitch so that layout and painting agree.
 */
#include "library/ui/InfoLabel.h"

#include <QFontMetrics>
#include <QPainter>

namespace vemo::library {

int InfoLabel::linePitch() const
{
    // A font set in points reports -1 as its pixel size; three quarters of its line height then
    // stands in.
    const int pixels = font().pixelSize() > 0 ? font().pixelSize() : QFontMetrics(font()).height() * 3 / 4;
    return pixels + 1;
}

QSize InfoLabel::sizeHint() const
{
    const QStringList lines = text().split(u'\n');
    const QFontMetrics metrics(font());
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    // Six lines of a 12-pixel font need 6 * 13 + 2 = 80 pixels, one spare at each edge.
    return {width + 2, static_cast<int>(lines.size()) * linePitch() + 2};
}

void InfoLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics(font());
    const int pitch = linePitch();
    // Centre the glyphs' body on each line: the font's ascent is taller than its ideographs.
    const int baseline = pitch - std::max(1, (pitch - metrics.capHeight()) / 2) + 1;
    const QStringList lines = text().split(u'\n');
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(1, 1 + i * pitch + baseline, lines.at(i));
}

}  // namespace vemo::library
