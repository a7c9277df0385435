// Fair turns: sequences of reservations, starts, cancels, moves to the top and crashes, played
// over the queue and the rotation alone, against the order the queue must stand in.
#include <gtest/gtest.h>

#include <QStringList>
#include <variant>

#include "platform/QueueSnapshot.h"
#include "show/ReservationQueue.h"
#include "show/ShowRecovery.h"
#include "show/TurnRotation.h"

using namespace vemo::show;

namespace {

// A reservation: `who` is a name (and `phone` the phone it came from); no name: typed.
struct Reserve {
    // A title names one song within a case: cancels, moves to the top and the expected order all
    // find songs by it, so titles must not repeat.
    const char* title;
    const char* who = nullptr;
    // Read only when there is a name. Left empty, the name alone tells the reservers apart, so two
    // songs by "A" count as the same guest's.
    const char* phone = "";
};
struct Start {};        // the interval ends: the head starts (and may be skipped on air)
struct Interval {};     // the interval begins: slot 1 is the next song from now on
struct Cancel {
    const char* title;
};
struct Top {
    const char* title;
};
struct Crash {};        // the program dies; the show is rebuilt from its recovery file
using Step = std::variant<Reserve, Start, Interval, Cancel, Top, Crash>;

// One evening played step by step. The queue holds the songs and their rounds, the rotation holds
// what was sung; a placement needs both, so every step must keep them in agreement.
struct Evening {
    ReservationQueue queue;
    TurnRotation rotation;
    bool interval = false;

    // The search begins at slot 1, so the entry in slot 0 is not found. 0 means that no waiting
    // song has the title, which the callers treat as a failed case.
    int slotOf(const char* title) const
    {
        for (int s = 1; s <= queue.count(); ++s)
            if (queue.at(s).title == QString::fromUtf8(title))
                return s;
        return 0;
    }

    // The ASSERT macros return from this function only, so the caller has to look for a fatal
    // failure after each step.
    void run(const Step& step)
    {
        if (const auto* r = std::get_if<Reserve>(&step)) {
            QueueEntry e;
            e.number = 100001;
            e.title = QString::fromUtf8(r->title);
            e.file = e.title + QStringLiteral(".mp4");
            if (r->who) {
                e.note = vemo::platform::reserverNote(QString::fromUtf8(r->who));
                e.guest = QString::fromUtf8(r->phone);
            }
            // A copy, because the insertion below may shift the entries.
            const QueueEntry headBefore = queue.at(ReservationQueue::kHeadSlot);
            const TurnRotation::Placement p = rotation.place(queue, e, interval);
            // Slot 0 is the rotation's refusal, as with a full queue; no case here fills the
            // queue.
            ASSERT_GE(p.slot, 1);
            // The round travels in the entry. It has to be set before the insertion, or the queued
            // song would stand there without a round.
            e.round = p.round;
            queue.insert(p.slot, e);
            ASSERT_EQ(queue.at(p.slot).title, e.title);
            // With nothing waiting the new song itself becomes the head, so there is no earlier
            // choice to protect.
            if (interval && !headBefore.isEmpty()) {
                EXPECT_EQ(queue.at(ReservationQueue::kHeadSlot), headBefore) << "the next song changed";
            }
        } else if (std::holds_alternative<Start>(step)) {
            // The rotation is told first, while the song is still in the head slot; after takeHead
            // that slot would hold the next song or nothing.
            rotation.started(queue.at(ReservationQueue::kHeadSlot));
            queue.takeHead();
            interval = false;
        } else if (std::holds_alternative<Interval>(step)) {
            interval = true;
        } else if (const auto* c = std::get_if<Cancel>(&step)) {
            const int s = slotOf(c->title);
            ASSERT_NE(s, 0) << c->title;
            // The rotation is not told of the cancel. It has to find the freed round from the
            // queue itself: with a2 cancelled, a3 takes its place behind b1 and c1.
            queue.remove(s);
        } else if (const auto* t = std::get_if<Top>(&step)) {
            const int s = slotOf(t->title);
            ASSERT_NE(s, 0) << t->title;
            queue.moveToTop(s);
        } else if (std::holds_alternative<Crash>(step)) {
            RecoveryState saved;
            // Slot 0 is saved too, so that each index in the list equals its slot number when it
            // is read back.
            for (int s = 0; s <= queue.count(); ++s)
                saved.slots.push_back(queue.at(s));
            // Songs already sung are no longer waiting, so the turns and the last round are what
            // carries them over the crash.
            saved.turns = rotation.turns();
            saved.lastRound = rotation.lastRound();
            // The text is encoded and decoded in memory; no file is written. What the format does
            // not keep is lost here, as in a real restart.
            auto read = decodeRecovery(encodeRecovery(saved));
            ASSERT_TRUE(read.ok()) << read.message().toStdString();
            *this = Evening{};
            // The assignment above emptied the queue, the rotation and the interval flag; `read`
            // is a local, so it outlives that.
            for (std::size_t s = 0; s < read.value().slots.size(); ++s)
                queue.put(int(s), read.value().slots[s]);
            rotation.restore(read.value().turns, read.value().lastRound);
        }
    }

    // The waiting songs from slot 1 on, parted by single spaces as in the table's expected orders;
    // slot 0 is left out.
    QString order() const
    {
        QStringList titles;
        for (int s = 1; s <= queue.count(); ++s)
            titles << queue.at(s).title;
        return titles.join(u' ');
    }
};

struct Case {
    const char* what;
    std::vector<Step> steps;
    // The titles still waiting after the last step. Songs that were started or cancelled must not
    // appear.
    const char* order;
};

// Reservers: A, B and C are guests; ゆき reserves from two phones (p1, p2).
const Case kCases[] = {
    {"one guest's five songs are spread over five rounds",
     {Reserve{"a1", "A"}, Reserve{"a2", "A"}, Reserve{"a3", "A"}, Reserve{"a4", "A"}, Reserve{"a5", "A"},
      Reserve{"b1", "B"}, Reserve{"c1", "C"}, Reserve{"b2", "B"}, Reserve{"c2", "C"}},
     "a1 b1 c1 a2 b2 c2 a3 a4 a5"},
    {"a latecomer joins the round that is on and then takes one turn a round",
     {Reserve{"a1", "A"}, Reserve{"b1", "B"}, Reserve{"a2", "A"}, Reserve{"b2", "B"}, Reserve{"a3", "A"},
      Reserve{"b3", "B"}, Start{}, Start{}, Reserve{"d1", "D"}, Reserve{"d2", "D"}, Reserve{"d3", "D"}},
     "a2 b2 d1 a3 b3 d2 d3"},
    {"a song without a reserver keeps its place; nothing later goes before it",
     {Reserve{"a1", "A"}, Reserve{"k1"}, Reserve{"b1", "B"}, Reserve{"a2", "A"}, Reserve{"b2", "B"},
      Reserve{"c1", "C"}},
     "a1 k1 b1 c1 a2 b2"},
    {"a song skipped on air was a turn; a cancelled one frees its round",
     {Reserve{"a1", "A"}, Reserve{"b1", "B"}, Reserve{"a2", "A"}, Start{}, Cancel{"a2"}, Reserve{"a3", "A"},
      Reserve{"c1", "C"}},
     "b1 c1 a3"},
    {"the operator's move to the top stands; later reservations go behind it",
     {Reserve{"a1", "A"}, Reserve{"a2", "A"}, Reserve{"a3", "A"}, Reserve{"b1", "B"}, Top{"a3"},
      Reserve{"c1", "C"}},
     "a3 a1 b1 c1 a2"},
    {"the same name on two phones is two reservers",
     {Reserve{"y1", "ゆき", "p1"}, Reserve{"y2", "ゆき", "p1"}, Reserve{"z1", "ゆき", "p2"}},
     "y1 z1 y2"},
    {"once the interval has begun the next song stays the next",
     {Reserve{"a1", "A"}, Start{}, Reserve{"a2", "A"}, Interval{}, Reserve{"b1", "B"}, Reserve{"c1", "C"}},
     "a2 b1 c1"},
    {"a crash in the middle keeps the rounds sung and the phones",
     {Reserve{"a1", "A"}, Reserve{"b1", "B"}, Reserve{"b2", "B"}, Reserve{"y1", "ゆき", "p1"},
      Reserve{"z1", "ゆき", "p2"}, Start{}, Crash{}, Reserve{"a2", "A"}, Reserve{"y2", "ゆき", "p1"}},
     "b1 y1 z1 b2 a2 y2"},
    {"a crash with nothing waiting keeps who has sung: the latecomer's second song comes before theirs",
     {Reserve{"a1", "A"}, Reserve{"b1", "B"}, Start{}, Start{}, Crash{}, Reserve{"c1", "C"}, Reserve{"a2", "A"},
      Reserve{"c2", "C"}, Reserve{"b2", "B"}},
     "c1 a2 c2 b2"},
};

}  // namespace

TEST(TurnRotation, OrdersEachEveningAsTheRoundsSay)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // A new evening for each case, so no turns carry over from the case before.
        Evening evening;
        for (const Step& step : c.steps) {
            evening.run(step);
            // Without this the remaining steps would run on a queue that is already wrong and bury
            // the first failure.
            if (testing::Test::HasFatalFailure())
                return;
        }
        EXPECT_EQ(evening.order().toStdString(), c.order);
    }
}

// A queue restored from a show that ordered by arrival gets its rounds as if it had come in that
// order; a full queue takes nothing.
TEST(TurnRotation, GivesRoundsToAnArrivalQueueAndRefusesAFullOne)
{
    ReservationQueue queue;
    // One entry per slot from slot 1 on; the null stands for a typed song without a reserver.
    const char* who[] = {"A", "A", "A", nullptr, "B"};
    for (int i = 0; i < 5; ++i) {
        QueueEntry e;
        e.number = 100001;
        e.title = QStringLiteral("e%1").arg(i + 1);
        if (who[i])
            e.note = vemo::platform::reserverNote(QString::fromLatin1(who[i]));
        queue.put(i + 1, e);
    }
    TurnRotation rotation;
    // The entries were put in directly, without place(), so none has a round yet.
    rotation.assignMissingRounds(queue);
    std::vector<int> rounds;
    for (int s = 1; s <= queue.count(); ++s)
        rounds.push_back(queue.at(s).round);
    // A's three songs take rounds 1, 2 and 3, and B's first song takes round 1 although it stands
    // last. The typed song keeps 0, no round. The entries are numbered where they stand and not
    // reordered.
    EXPECT_EQ(rounds, (std::vector<int>{1, 2, 3, 0, 1}));

    QueueEntry full;
    full.number = 100001;
    full.title = QStringLiteral("x");
    full.note = vemo::platform::reserverNote(QStringLiteral("C"));
    // Slots 6 up to the capacity are filled, so that no slot is free for the next placement.
    for (int s = queue.count() + 1; s <= ReservationQueue::kCapacity; ++s)
        queue.put(s, full);
    EXPECT_EQ(rotation.place(queue, full, false).slot, 0);
}
