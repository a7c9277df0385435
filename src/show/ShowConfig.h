#pragma once
// The show's own settings, system/show.ini under the application folder (setting.ini keeps its
// fixed entries). One section [show]:
//
//   next_up   1: the interval screen shows the next three waiting songs with their reservers and
//             the time until each starts, and the online folder gets next_up.tsv for the phone
//             page; 0: neither (1)
//   order     arrival: the queue plays in the order the reservations came (arrival);
//             rotation: the reservers take turns (TurnRotation.h)
//
// A missing file is created with the defaults; values other than 0/1 (yes/no, on/off,
// true/false) keep the default.
#include <QString>

#include "show/TurnRotation.h"

namespace vemo::show {

struct ShowConfig {
    bool nextUp = true;
    QueueOrder order = QueueOrder::Arrival;

    static QString filePath(const QString& appFolder);  // <appFolder>/system/show.ini
    static ShowConfig load(const QString& appFolder);
    static ShowConfig parse(const QString& text);
    static QString defaultFileText();
};

}  // namespace vemo::show
