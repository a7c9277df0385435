#pragma once
// The QR code of a text (libqrencode, error correction M): its dark and light modules, for the
// terminal's block characters and the windows' images alike.
#include <QString>
#include <vector>

namespace vemo::webpage {

struct QrModules {
    int width = 0;           // modules per side; 0 when the text could not be encoded
    std::vector<bool> dark;  // width * width, row by row
    bool isDark(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < width && dark[size_t(y * width + x)]; }
};

QrModules qrModules(const QString& text);

}  // namespace vemo::webpage
