#pragma once
// The QR code of a text as an image: one pixel per module, black on white, with the standard
// quiet zone of four modules. Scale it without smoothing (Qt::FastTransformation) to draw it.
#include <QImage>
#include <QString>

namespace vemo::webpage {

// A null image when the text cannot be encoded.
QImage qrImage(const QString& text);

}  // namespace vemo::webpage
