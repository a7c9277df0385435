#pragma once
// The preview of a song: the preview window frm_testplayer, opened without blocking, titled,
// then open-and-play.
#include <QString>

class QWidget;

namespace vemo::library {

void openPreview(QWidget* owner, const QString& title, const QString& path);

}  // namespace vemo::library
