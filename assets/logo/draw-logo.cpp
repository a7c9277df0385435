// The vemo logo, drawn with QPainter (assets/logo/vemo.png is its output):
//   g++ -std=c++20 -fPIC draw-logo.cpp -o draw-logo $(pkg-config --cflags --libs Qt6Gui)
//   QT_QPA_PLATFORM=offscreen ./draw-logo vemo.png
// With a size, the same drawing centred on a transparent square of that many pixels (the
// desktop icons of the package; the build runs it, cmake/Package.cmake):
//   QT_QPA_PLATFORM=offscreen ./draw-logo vemo-48.png 48
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QLinearGradient>
#include <QRadialGradient>
#include <QFont>
#include <cstdlib>
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const int W = 152, H = 160;
    const int side = argc > 2 ? std::atoi(argv[2]) : 0;
    QImage img = side > 0 ? QImage(side, side, QImage::Format_ARGB32_Premultiplied)
                          : QImage(W, H, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (side > 0) {
        const double scale = double(side) / H;
        p.translate((side - W * scale) / 2, 0);
        p.scale(scale, scale);
    }
    // Screen: a rounded panel with a night-stage gradient.
    QRectF panel(4, 4, W - 8, H - 8);
    QLinearGradient bg(panel.topLeft(), panel.bottomRight());
    bg.setColorAt(0, QColor(0x2b, 0x1a, 0x6e));
    bg.setColorAt(0.55, QColor(0x8a, 0x1f, 0x8f));
    bg.setColorAt(1, QColor(0xf0, 0x4e, 0x74));
    p.setPen(QPen(QColor(0x1a, 0x10, 0x40), 3));
    p.setBrush(bg);
    p.drawRoundedRect(panel, 22, 22);
    // Spotlight from the top.
    QRadialGradient spot(QPointF(W / 2.0, 10), 110);
    spot.setColorAt(0, QColor(255, 255, 255, 110));
    spot.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(spot);
    QPainterPath beam;
    beam.moveTo(W / 2.0 - 14, 6);
    beam.lineTo(W / 2.0 + 14, 6);
    beam.lineTo(W - 14, 112);
    beam.lineTo(14, 112);
    beam.closeSubpath();
    p.drawPath(beam);
    // Disc with a play triangle.
    const QPointF c(W / 2.0, 66);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawEllipse(c, 38, 38);
    p.setBrush(QColor(0xf0, 0x4e, 0x74));
    p.drawEllipse(c, 30, 30);
    QPainterPath tri;
    tri.moveTo(c.x() - 10, c.y() - 17);
    tri.lineTo(c.x() + 18, c.y());
    tri.lineTo(c.x() - 10, c.y() + 17);
    tri.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(tri);
    // Two eighth notes beside the disc.
    auto note = [&](QPointF head, double s) {
        p.setBrush(QColor(0xff, 0xe0, 0x66));
        p.save();
        p.translate(head);
        p.rotate(-20);
        p.drawEllipse(QPointF(0, 0), 6 * s, 4.5 * s);
        p.restore();
        p.setPen(QPen(QColor(0xff, 0xe0, 0x66), 2.2 * s));
        p.drawLine(head + QPointF(5.2 * s, -1 * s), head + QPointF(5.2 * s, -24 * s));
        p.drawLine(head + QPointF(5.2 * s, -24 * s), head + QPointF(12 * s, -16 * s));
        p.setPen(Qt::NoPen);
    };
    note(QPointF(24, 58), 1.0);
    note(QPointF(122, 88), 0.85);
    // Name.
    QFont f;
    f.setFamilies({"DejaVu Sans", "Noto Sans CJK JP"});
    f.setBold(true);
    f.setPixelSize(34);
    p.setFont(f);
    p.setPen(QColor(0, 0, 0, 90));
    p.drawText(QRectF(2, 110, W, 40), Qt::AlignCenter, "vemo");
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 108, W, 40), Qt::AlignCenter, "vemo");
    p.end();
    img.save(argv[1]);
}
