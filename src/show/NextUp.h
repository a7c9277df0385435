#pragma once
// "Next up": when each waiting entry of the queue will start, for the panel on the interval
// screen and the phone page's queue.
//
// The cycle starts the head (slot 1) when the interval timer fires; an interval follows the end
// of every entry (the monitor sees the end within one tick, the interval lasts five seconds). So:
//   head:  the interval's time left, when one is scheduled; else the time left of the file the
//          player is playing (a song, or the opening advertisement) plus the interval, by the
//          analysis's duration or else the player's own; unknown when neither knows it; else
//          (nothing playing) just the interval
//   next:  the entry before it: its start + its duration + the interval
// A song's duration comes from the media analysis; a setlist text lasts the seconds of its tag;
// a setlist start wait (or a song not measured yet) has no known duration, and every entry after
// it has no estimate either.
#include <QDateTime>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "show/ReservationQueue.h"

namespace vemo::show {

inline constexpr double kIntervalSeconds = 5.0;  // tmr_margin
inline constexpr double kNoticeSeconds = 0.5;    // tmr_checker: the end is seen within a tick

// Where the cycle stands now.
struct CycleNow {
    bool intervalScheduled = false;     // the interval mark
    double intervalLeft = 0;            // seconds until tmr_margin fires, while scheduled
    std::optional<double> playingLeft;  // the player plays (or holds paused) a file: seconds to its end
    bool playingUnknown = false;        // ... a file whose length nobody knows
};

// Seconds until the head of the queue starts; unknown while a file of unknown length plays.
std::optional<double> secondsUntilHead(const CycleNow& now);

// The length of an entry in seconds, when known.
using EntryDuration = std::function<std::optional<double>(const QueueEntry& entry)>;
// Songs by `songDuration` (song numbers 100000..899999), setlist texts by their tag's seconds,
// setlist start waits unknown.
std::optional<double> entryDuration(const QueueEntry& entry, const std::function<std::optional<double>(int number)>& songDuration);

struct WaitEstimate {
    int slot = 0;
    QueueEntry entry;
    std::optional<double> startsIn;  // seconds from now
};

// The first `count` waiting entries (slots 1..) with the time until each starts.
std::vector<WaitEstimate> estimateWaits(const ReservationQueue& queue, const CycleNow& now,
                                        const EntryDuration& duration, int count = ReservationQueue::kCapacity);

// "あと約12分"; "まもなく" under a minute; empty when unknown.
QString waitText(std::optional<double> seconds);

// The estimates as the online folder's next_up.tsv carries them to the phone page: a line per
// waiting entry, "slot TAB number TAB start" where start is the estimated start in seconds since
// the epoch (UTC), or "-" when unknown. Lines end LF; UTF-8 (ASCII only).
QByteArray nextUpFileBytes(const std::vector<WaitEstimate>& waits, const QDateTime& now);
// The file's name in the online folder.
inline constexpr char kNextUpFileName[] = "next_up.tsv";

// Where the next-up panel goes on the show window (`stage`, on a screen `screenHeight` high): a
// fifth of the screen high, 45 % of its width, in the bottom-left corner. A window standing over
// the show (the list window on a shared screen; `cover`, in the show window's coordinates, empty
// when none) would hide it there, so then it goes beside that window, on the left or the right,
// narrower if it must (to 3/5 of its width) and never past `rightEnd` (where the QR badge
// begins); else above or below it; only where none of these is free, in its corner after all.
QRect nextUpPlace(const QSize& stage, int screenHeight, const QRect& cover, int rightEnd);

}  // namespace vemo::show
