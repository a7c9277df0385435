#pragma once
// The headless song list export ("vemo export-html"): scans the library and writes list.html
// exactly as the library manager's "DB出力" does after a scan.
#include <QString>

#include "platform/Result.h"

namespace vemo::library {

Status exportHtml(const QString& appFolder, int numberingMode);

}  // namespace vemo::library
