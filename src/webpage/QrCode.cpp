/*
 * Encodes a text with libqrencode and copies its modules into a plain grid.
 */
#include "webpage/QrCode.h"

#include <qrencode.h>

namespace vemo::webpage {

QrModules qrModules(const QString& text)
{
    const QByteArray data = text.toUtf8();
    QRcode* code = QRcode_encodeString(data.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    QrModules modules;
    if (!code)
        return modules;
    modules.width = code->width;
    modules.dark.resize(size_t(code->width) * size_t(code->width));
    // The lowest bit of a libqrencode module byte is its colour, 1 for dark; the others tell its
    // role.
    for (size_t i = 0; i < modules.dark.size(); ++i)
        modules.dark[i] = code->data[i] & 1;
    QRcode_free(code);
    return modules;
}

}  // namespace vemo::webpage
