#pragma once
// The reservation queue of a show: slot 0 holds the entry started last, slots 1..99 the waiting
// reservations in the order they play, and slot 100 always stays empty (an entry moving up the
// queue leaves it behind).
#include <QByteArray>
#include <QString>
#include <array>

#include "platform/QueueSnapshot.h"

namespace vemo::show {

// One reservation: the catalogue's fields of its number, taken when it was reserved, and the
// reserver's note (" (予約：" + name + ")" for a reservation from the web, else empty).
struct QueueEntry {
    int number = 0;
    QString title;
    QString tag;     // setlist print: seconds; setlist start: hh
    QString detail;  // setlist print: colour digit; setlist start: mm
    QString file;    // song: file name; setlist print: text; setlist start: waiting-music path
    QString note;
    QByteArray fileBytes;  // song: the file name's bytes on disk (empty: the UTF-8 of file)
    // The reserver's phone, from vemo's own page (a digest of its cookie); empty otherwise.
    QString guest;
    // The entry's round when the queue is ordered by rotation (TurnRotation.h); 0: none.
    int round = 0;

    bool operator==(const QueueEntry&) const = default;
    // A slot without a title is free.
    bool isEmpty() const { return title.isEmpty(); }
    // Number and title as the bar shows them: "10-0001 Title".
    QString text() const;
};

class ReservationQueue {
public:
    static constexpr int kStartedSlot = 0;   // the entry started last
    static constexpr int kHeadSlot = 1;      // the next entry to start
    static constexpr int kCapacity = platform::kQueueCapacity;  // waiting reservations, slots 1..99
    static constexpr int kLastSlot = 100;    // always empty
    static constexpr int kSlots = kLastSlot + 1;

    // The entry in a slot; an empty entry for a slot outside 0..100.
    const QueueEntry& at(int slot) const;
    bool isFree(int slot) const { return at(slot).isEmpty(); }
    // The lowest free waiting slot (1..99); 0 when all are taken.
    int lowestFreeSlot() const;
    // Waiting reservations: the occupied slots among 1..99. The operations keep them together
    // from slot 1 on, so this is also the last occupied slot.
    int count() const;

    void put(int slot, QueueEntry entry);
    // Puts the entry into `slot` (1..count + 1) of a queue that is not full; the entries from
    // there on move down one.
    void insert(int slot, QueueEntry entry);
    // Moves the entry in `slot` (2..99) to slot 1; the entries before it move down one.
    void moveToTop(int slot);
    // Removes the entry in `slot` (1..99); the entries after it move up one.
    void remove(int slot);
    // The head (slot 1) becomes slot 0, every waiting entry moves up one.
    void takeHead();
    void clear();

private:
    std::array<QueueEntry, kSlots> slots_;
};

}  // namespace vemo::show
