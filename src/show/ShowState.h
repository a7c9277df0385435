#pragma once
// The state of one show: the show's own catalogue, the reservation queue, its counters and
// marks, and the settings the show read when it loaded. A new show starts from a fresh object.
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

#include "catalogue/SongCatalogue.h"

namespace vemo::show {

// Platform colour values (red in the lowest byte, then green, then blue).
namespace colours {
inline constexpr quint32 kWhite = 16777215;
inline constexpr quint32 kRed = 255;
inline constexpr quint32 kYellow = 65535;
inline constexpr quint32 kAqua = 16776960;
inline constexpr quint32 kOrange = 33023;
}  // namespace colours

struct ShowState {
    // Queue slots 0..101: slot 0 holds the entry started last, 1..99 the waiting reservations,
    // slot 100 always stays empty, slot 101 is never used.
    static constexpr int kQueueSlots = 102;
    static constexpr int kQueueCapacity = 99;
    static constexpr int kRandomSongNumber = 999999;

    // The show's own catalogue (songTitles, songTags, songDetails, songFiles, movieFolders).
    catalogue::SongCatalogue catalogue;

    std::array<int, kQueueSlots> queueNumbers{};
    std::array<QString, kQueueSlots> queueTitles;
    std::array<QString, kQueueSlots> queueTags;
    std::array<QString, kQueueSlots> queueDetails;
    std::array<QString, kQueueSlots> queueFiles;
    std::array<QString, kQueueSlots> queueNotes;

    int reservationCount = 0;  // waiting reservations = last used queue slot
    int selectedSlot = 0;      // slot chosen with the keys or by a web change request; 0 = none
    QString pendingReserver;   // web reserver waiting for the next reservation attempt
    int jukeboxOn = 0;

    // Numbers handed out automatically while loading, in the order given; the random draw's pool.
    std::vector<int> autoNumbers;
    int autoNumberCount = 0;

    QString advertPath;  // <app>/system/default.mp4

    QStringList setlistLines;    // lines 0..100 of system/setlist.txt
    QStringList setlistColours;  // colours 0..9 as decimal texts
    int setlistLoaded = 0;

    // Settings entries 1, 3 and 5, read once when the show loads.
    int numberingMode = 0;
    int startMode = 0;
    QString onlineFolder;  // resolved folder path, "/" separators

    bool slotFree(int slot) const { return slot < 0 || slot >= kQueueSlots || queueTitles[slot].isEmpty(); }
    void clearSlot(int slot);
    void copySlot(int from, int to);
    void clearQueue();
};

inline void ShowState::clearSlot(int slot)
{
    queueNumbers[slot] = 0;
    queueTitles[slot].clear();
    queueTags[slot].clear();
    queueDetails[slot].clear();
    queueFiles[slot].clear();
    queueNotes[slot].clear();
}

inline void ShowState::copySlot(int from, int to)
{
    queueNumbers[to] = queueNumbers[from];
    queueTitles[to] = queueTitles[from];
    queueTags[to] = queueTags[from];
    queueDetails[to] = queueDetails[from];
    queueFiles[to] = queueFiles[from];
    queueNotes[to] = queueNotes[from];
}

inline void ShowState::clearQueue()
{
    for (int i = 0; i < kQueueSlots; ++i)
        clearSlot(i);
}

}  // namespace vemo::show
