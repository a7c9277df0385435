/*
 * Keeps the queue in a fixed array of slots and shifts entries so that the waiting ones stay
 * contiguous from the head. insert() relies on that, as it takes the count for the last used slot;
 * put() writes a slot directly and can leave a gap. Calls with a slot out of range change nothing.
 */
#include "show/ReservationQueue.h"

#include <algorithm>
#include <utility>

#include "platform/Format.h"

namespace vemo::show {

QString QueueEntry::text() const { return platform::displayNumber(number) + u' ' + title; }

const QueueEntry& ReservationQueue::at(int slot) const
{
    // A shared empty entry lets out-of-range reads return a valid reference.
    static const QueueEntry none;
    return slot >= 0 && slot < kSlots ? slots_[std::size_t(slot)] : none;
}

int ReservationQueue::lowestFreeSlot() const
{
    for (int s = kHeadSlot; s <= kCapacity; ++s)
        if (slots_[std::size_t(s)].isEmpty())
            return s;
    // Zero means full; check it before put(), which accepts slot 0.
    return 0;
}

int ReservationQueue::count() const
{
    return int(std::count_if(slots_.begin() + kHeadSlot, slots_.begin() + kCapacity + 1,
                             [](const QueueEntry& e) { return !e.isEmpty(); }));
}

void ReservationQueue::put(int slot, QueueEntry entry)
{
    if (slot >= 0 && slot < kLastSlot)
        slots_[std::size_t(slot)] = std::move(entry);
}

void ReservationQueue::insert(int slot, QueueEntry entry)
{
    const int count = this->count();
    if (slot < kHeadSlot || slot > count + 1 || count >= kCapacity)
        return;
    // With 3 waiting, an insert at 2 moves slots 2 and 3 to 3 and 4; at 4 nothing moves.
    std::move_backward(slots_.begin() + slot, slots_.begin() + count + 1, slots_.begin() + count + 2);
    slots_[std::size_t(slot)] = std::move(entry);
}

void ReservationQueue::moveToTop(int slot)
{
    if (slot <= kHeadSlot || slot > kCapacity)
        return;
    const auto first = slots_.begin() + kHeadSlot;
    // Slot 3 to the top turns A B C into C A B.
    std::rotate(first, slots_.begin() + slot, slots_.begin() + slot + 1);
}

void ReservationQueue::remove(int slot)
{
    if (slot < kHeadSlot || slot > kCapacity)
        return;
    std::move(slots_.begin() + slot + 1, slots_.end(), slots_.begin() + slot);
    slots_[kLastSlot] = {};
}

void ReservationQueue::takeHead()
{
    // The head lands in kStartedSlot, replacing the entry there.
    std::move(slots_.begin() + kHeadSlot, slots_.end(), slots_.begin() + kStartedSlot);
    slots_[kLastSlot] = {};
}

void ReservationQueue::clear() { slots_.fill({}); }

}  // namespace vemo::show
