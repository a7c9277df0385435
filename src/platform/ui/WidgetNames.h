#pragma once
// Building a window's controls: each control carries its design name as its object name (the
// tests and the window's own code find it by that name), and most are placed by the design's
// twips.
#include <QString>

#include "platform/ui/Twips.h"

namespace vemo::platform {

template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Named and placed at left, top, width, height in twips, relative to its parent.
template <typename W>
W* place(W* widget, const char* name, int left, int top, int width, int height)
{
    named(widget, name)->setGeometry(twipsRect(left, top, width, height));
    return widget;
}

}  // namespace vemo::platform
