/*
 * Works out a place in the waiting queue and a round for a new entry, so that reservers take
 * turns. place() takes the round from roundFor(), which weighs what the reserver has sung and
 * still waits for against the round now running, then finds the slot; it changes neither the queue
 * nor the rotation. The state moves on in started(), once per started head, and turns(),
 * lastRound() and restore() carry it across a restart.
 */
#include "show/TurnRotation.h"

#include <algorithm>

#include "platform/QueueSnapshot.h"

namespace vemo::show {

bool TurnRotation::reserverOf(const QueueEntry& entry, Reserver* reserver)
{
    if (entry.isEmpty() || entry.note.isEmpty())
        return false;
    const QString name = platform::reserverName(entry.note);
    if (name.isEmpty())
        return false;
    if (reserver)
        *reserver = Reserver{name, entry.guest};
    return true;
}

int TurnRotation::roundFor(const ReservationQueue& queue, const Reserver& reserver) const
{
    // A latecomer has own = 0, so with round 3 the lowest waiting they get max(1, 3) = 3. A
    // reserver who sang in round 2 and waits in round 3 gets 4.
    const auto sung = sung_.find(reserver);
    int own = sung == sung_.end() ? 0 : sung->second;
    int current = 0;  // the lowest round still waiting
    const int count = queue.count();
    for (int slot = ReservationQueue::kHeadSlot; slot <= count; ++slot) {
        const QueueEntry& e = queue.at(slot);
        if (e.round <= 0)
            continue;
        current = current == 0 ? e.round : std::min(current, e.round);
        Reserver r;
        if (reserverOf(e, &r) && r == reserver)
            own = std::max(own, e.round);
    }
    // With no round waiting, the last started one counts as current, so a newcomer after round 5
    // gets 5 and not 1. Before the first start it is 1, since 0 means no round.
    if (current == 0)
        current = std::max(1, lastRound_);
    return std::max(own + 1, current);
}

TurnRotation::Placement TurnRotation::place(const ReservationQueue& queue, const QueueEntry& entry,
                                            bool headLocked) const
{
    const int count = queue.count();
    if (count >= ReservationQueue::kCapacity)
        return {};
    Reserver reserver;
    if (!reserverOf(entry, &reserver))
        return {count + 1, 0};
    const int round = roundFor(queue, reserver);
    // Behind every entry without a round and every entry of this round or an earlier one.
    int slot = ReservationQueue::kHeadSlot;
    // The last match decides, not the first. With rounds 1, 2, 0, 2 waiting, a new entry of round
    // 1 goes to slot 4: behind the entry without a round, before the final 2.
    for (int s = ReservationQueue::kHeadSlot; s <= count; ++s) {
        if (queue.at(s).round <= round)  // also every entry without a round (0)
            slot = s + 1;
    }
    if (headLocked && count >= ReservationQueue::kHeadSlot)
        slot = std::max(slot, ReservationQueue::kHeadSlot + 1);
    return {slot, round};
}

void TurnRotation::started(const QueueEntry& entry)
{
    Reserver reserver;
    if (entry.round <= 0 || !reserverOf(entry, &reserver))
        return;
    // A new reserver starts from 0. The maximum matters when an entry of round 3 is started before
    // one of round 2: the later start must not take the reserver back to 2.
    int& sung = sung_[reserver];
    sung = std::max(sung, entry.round);
    lastRound_ = std::max(lastRound_, entry.round);
}

void TurnRotation::assignMissingRounds(ReservationQueue& queue) const
{
    // Seen as a queue that grows slot by slot: each entry's round as if it came in now, at the end.
    ReservationQueue seen;
    // Rounds are worked out against the entries ahead, not the whole queue. On a fresh rotation,
    // entries of A, A, B get rounds 1, 2, 1; the slots stay as they are.
    const int count = queue.count();
    for (int slot = ReservationQueue::kHeadSlot; slot <= count; ++slot) {
        QueueEntry e = queue.at(slot);
        Reserver reserver;
        if (e.round <= 0 && reserverOf(e, &reserver)) {
            e.round = roundFor(seen, reserver);
            queue.put(slot, e);
        }
        seen.put(slot, std::move(e));
    }
}

std::vector<RotationTurn> TurnRotation::turns() const
{
    std::vector<RotationTurn> out;
    out.reserve(sung_.size());
    for (const auto& [reserver, round] : sung_)
        out.push_back({reserver, round});
    return out;
}

void TurnRotation::restore(const std::vector<RotationTurn>& turns, int lastRound)
{
    clear();
    for (const RotationTurn& t : turns) {
        if (t.round > 0 && !t.reserver.name.isEmpty()) {
            int& sung = sung_[t.reserver];
            sung = std::max(sung, t.round);
            lastRound_ = std::max(lastRound_, t.round);
        }
    }
    // The saved last round may be higher than that of any accepted turn, so the larger one wins.
    lastRound_ = std::max(lastRound_, lastRound);
}

void TurnRotation::clear()
{
    sung_.clear();
    lastRound_ = 0;
}

}  // namespace vemo::show
