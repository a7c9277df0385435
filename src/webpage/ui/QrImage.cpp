/*
 * Paints each dark module of a QR code as one black pixel on a white square.
 */
#include "webpage/ui/QrImage.h"

#include "webpage/QrCode.h"

namespace vemo::webpage {

QImage qrImage(const QString& text)
{
    const QrModules code = qrModules(text);
    if (code.width == 0)
        return {};
    constexpr int quiet = 4;
    // A code 21 modules wide, for example, gives an image 29 pixels wide.
    QImage image(code.width + 2 * quiet, code.width + 2 * quiet, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < code.width; ++y)
        for (int x = 0; x < code.width; ++x)
            if (code.isDark(x, y))
                image.setPixel(x + quiet, y + quiet, qRgb(0, 0, 0));
    return image;
}

}  // namespace vemo::webpage
