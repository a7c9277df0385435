#pragma once
// Which numbers the reservation queue takes in, as a pure rule. Process_Input and the setlist
// check both decide with it, so the check says what the show does.

#include "show/ReservationQueue.h"

namespace vemo::show {

inline constexpr int kQueueCapacity = ReservationQueue::kCapacity;  // waiting reservations

enum class QueueNumberKind {
    Song,          // 100000..899999
    RandomSong,    // 999999
    SetlistPrint,  // 1000..1099
    SetlistStart,  // 1101, 1102
    Ignored,       // anything else: nothing is reserved or shown
};

QueueNumberKind queueNumberKind(long long number);

enum class QueueVerdict {
    Accepted,
    Ignored,        // no accepted kind; the input line keeps its text
    NotRegistered,  // "エラー ＞ 番号が登録されていません"
    Full,           // "エラー ＞ すでに99曲予約されています"
};

// The outcome of a reservation of `number` with `waiting` reservations in the queue. `available`
// says whether the catalogue has a title at the number, or, for a random song, whether there is a
// song to draw (the full queue is checked first for a random song, last for the others).
QueueVerdict queueVerdict(long long number, bool available, int waiting);

}  // namespace vemo::show
