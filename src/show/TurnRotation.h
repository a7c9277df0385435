#pragma once
// Fair turns: where a new reservation goes when the show orders its queue by rotation
// (system/show.ini, order=rotation) instead of by arrival.
//
// A reserver is the name of a web reservation together with the phone it came from (vemo's own
// page says which phone; another front end gives the name alone). Every entry of a reserver gets
// a round: the reserver's first waiting song is in the current round or later, the next one in
// the round after, and so on. The rules:
//   - a reserver's new entry gets the round after the later of the last round the reserver sang
//     in and the last round the reserver waits in; a latecomer (or a reserver who fell behind)
//     gets the current round, the lowest round still waiting: they catch up by at most one round;
//   - it goes behind the last waiting entry of the same round or an earlier one: within a round
//     the reservers keep the order they came in, and nothing that waits moves;
//   - an entry without a reserver (typed, setlist, jukebox) has no round and keeps its place:
//     it goes to the end, as in arrival order, and no later entry goes before it;
//   - once the interval has begun, slot 1 is the next song and stays it;
//   - moving an entry to the top and cancelling (the operator's keys, the page's operator) are
//     the operator's: the entry keeps its round, a cancelled one frees it.
// The rotation keeps, per reserver, the last round started; that and the rounds of the waiting
// entries are all it needs, and the recovery file keeps both.
#include <QString>
#include <map>
#include <utility>
#include <vector>

#include "show/ReservationQueue.h"

namespace vemo::show {

enum class QueueOrder { Arrival, Rotation };

struct Reserver {
    QString name;
    QString guest;  // the phone (a digest of its cookie) of vemo's page; empty from other front ends
    bool operator<(const Reserver& o) const { return std::tie(name, guest) < std::tie(o.name, o.guest); }
    bool operator==(const Reserver&) const = default;
};

// A reserver's last round started, as the recovery file keeps it.
struct RotationTurn {
    Reserver reserver;
    int round = 0;
    bool operator==(const RotationTurn&) const = default;
};

class TurnRotation {
public:
    // The entry's reserver: the name of its note and its phone; false when it has none.
    static bool reserverOf(const QueueEntry& entry, Reserver* reserver);

    struct Placement {
        int slot = 0;   // where the entry goes (the entries from there on move down one); 0: full
        int round = 0;  // the entry's round; 0 for an entry without a reserver
    };
    // Where a new entry goes. headLocked: the interval has begun (slot 1 stays the next).
    Placement place(const ReservationQueue& queue, const QueueEntry& entry, bool headLocked) const;

    // The head has been started (it is about to become slot 0): its reserver has had its round.
    void started(const QueueEntry& entry);

    // Entries of a reserver without a round (a queue of a show that ordered by arrival, restored
    // under rotation) get rounds in their order, as if they had come in that order.
    void assignMissingRounds(ReservationQueue& queue) const;

    std::vector<RotationTurn> turns() const;
    int lastRound() const { return lastRound_; }
    void restore(const std::vector<RotationTurn>& turns, int lastRound);
    void clear();

private:
    int roundFor(const ReservationQueue& queue, const Reserver& reserver) const;

    std::map<Reserver, int> sung_;  // the last round started, per reserver
    int lastRound_ = 0;             // the round of the last entry with a reserver started
};

}  // namespace vemo::show
