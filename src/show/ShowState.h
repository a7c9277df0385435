#pragma once
// The state of one show: the show's own catalogue, the reservation queue, its counters and
// marks, and the settings the show read when it loaded. A new show starts from a fresh object.
#include <QString>
#include <vector>

#include "catalogue/SongCatalogue.h"
#include "platform/SettingsEntries.h"
#include "show/MarqueeBar.h"
#include "show/ReservationQueue.h"
#include "show/TurnRotation.h"

namespace vemo::show {

// Platform colour values (red in the lowest byte, then green, then blue).
namespace colours {
inline constexpr Colour kWhite = 16777215;
inline constexpr Colour kRed = 255;
inline constexpr Colour kYellow = 65535;
inline constexpr Colour kAqua = 16776960;
inline constexpr Colour kOrange = 33023;
}  // namespace colours

// How the show builds its catalogue (settings entry 3).
using platform::StartMode;

struct ShowState {
    static constexpr int kRandomSongNumber = 999999;

    // The show's own catalogue (songTitles, songTags, songDetails, songFiles, movieFolders).
    catalogue::SongCatalogue catalogue;

    ReservationQueue queue;
    int selectedSlot = 0;      // slot chosen with the keys or by a web change request; 0 = none
    QString pendingReserver;   // web reserver waiting for the next reservation attempt
    QString pendingGuest;      // ... and the phone it came from (vemo's page), emptied with it
    bool jukeboxOn = false;

    // Numbers handed out automatically while loading, in the order given; the random draw's pool.
    std::vector<int> autoNumbers;

    QString advertPath;  // <app>/system/default.mp4

    // The setlist was read: web requests are taken in from now on.
    bool setlistLoaded = false;
    // Setlist steps whose reservation has been made (how far the setlist loading has run).
    int setlistSteps = 0;

    // Settings entries 1, 3 and 5, read once when the show loads.
    int numberingMode = 0;
    StartMode startMode = StartMode::Scan;
    QString onlineFolder;  // resolved folder path, "/" separators

    // system/show.ini, read when the show loads: the queue by arrival or by rotation, and the
    // rotation's rounds so far.
    QueueOrder order = QueueOrder::Arrival;
    TurnRotation rotation;
};

}  // namespace vemo::show
