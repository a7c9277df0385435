// The next-up estimate: the time until each waiting entry starts, from where the cycle stands,
// fake durations and a fake clock.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "platform/QueueSnapshot.h"
#include "show/NextUp.h"

using namespace vemo::show;

namespace {

// The number decides the length the fake clock sees, because fakeSongLength looks it up. The note
// carries the reserver, and left empty it stands for an entry without one.
QueueEntry song(int number, const QString& note = {})
{
    QueueEntry e;
    e.number = number;
    e.title = QStringLiteral("song %1").arg(number);
    e.file = QStringLiteral("%1.mp4").arg(number);
    e.note = note;
    return e;
}

// The seconds travel as text in the tag, so a duration for this entry has to be parsed from there
// and not looked up by number.
QueueEntry setlistText(int seconds)
{
    QueueEntry e;
    e.number = 1000;
    e.title = QStringLiteral("print");
    e.tag = QString::number(seconds);
    e.file = QStringLiteral("ようこそ");
    return e;
}

// An entry with no length of its own to add up: the entry itself can still get a start, but those
// behind it cannot.
QueueEntry startWait()
{
    QueueEntry e;
    e.number = 1101;
    e.title = QStringLiteral("start");
    e.tag = QStringLiteral("19");
    e.detail = QStringLiteral("30");
    return e;
}

// Fake durations by song number: 100001 lasts 3 minutes, 100002 four, 100003 is not measured.
std::optional<double> fakeSongLength(int number)
{
    // Any number not listed counts as unmeasured, so 100009 has no length either.
    switch (number) {
    case 100001:
        return 180.0;
    case 100002:
        return 240.0;
    default:
        return std::nullopt;
    }
}

// Only the song lookup is faked; entryDuration itself runs, so setlist texts and waits are judged
// by the real rules.
const EntryDuration fakeDuration = [](const QueueEntry& e) { return entryDuration(e, &fakeSongLength); };

constexpr double kGap = kNoticeSeconds + kIntervalSeconds;

// Reduces the estimates to their start times, in queue order; an empty optional is an entry whose
// start cannot be told.
std::vector<std::optional<double>> starts(const ReservationQueue& q, const CycleNow& now, int count = 3)
{
    std::vector<std::optional<double>> out;
    for (const WaitEstimate& w : estimateWaits(q, now, fakeDuration, count))
        out.push_back(w.startsIn);
    return out;
}

TEST(NextUp, TheHeadStartsWhenTheIntervalEndsOrAfterWhatPlaysAndAnInterval)
{
    struct Case {
        const char* what;
        CycleNow now;
        std::optional<double> head;
    };
    // The values of now are: interval scheduled, its seconds left, the seconds left of what plays,
    // and whether something of unknown length plays. An overdue timer counts as 0 and not as -0.4.
    // In the last row the scheduled interval outweighs the unknown length, so the head is known
    // again.
    const Case cases[] = {
        {"interval scheduled, 3.2 s left", {true, 3.2, std::nullopt}, 3.2},
        {"interval timer overdue", {true, -0.4, std::nullopt}, 0},
        {"a song plays, 75 s left", {false, 0, 75.0}, 75 + kGap},
        {"the opening advertisement, 12 s left", {false, 0, 12.0}, 12 + kGap},
        {"nothing plays: the monitor schedules the interval", {false, 0, std::nullopt}, kGap},
        {"a song of unknown length plays", {false, 0, std::nullopt, true}, std::nullopt},
        {"... and the interval after it has begun", {true, 4.0, std::nullopt, true}, 4.0},
    };
    for (const Case& c : cases) {
        const std::optional<double> head = secondsUntilHead(c.now);
        // Both sides must agree on having a value before either is dereferenced below.
        ASSERT_EQ(head.has_value(), c.head.has_value()) << c.what;
        if (head) {
            EXPECT_DOUBLE_EQ(*head, *c.head) << c.what;
        }
    }
}

TEST(NextUp, EachEntryStartsAfterThePreviousOneAndAnInterval)
{
    ReservationQueue q;
    // Slot 0 must add nothing: 100009 has no fake length, so counting it would leave all the later
    // starts empty.
    q.put(0, song(100009));  // playing now: not waiting
    q.put(1, song(100001, QStringLiteral(" (予約：たろう)")));
    q.put(2, song(100002));
    q.put(3, setlistText(10));
    q.put(4, song(100001));
    const CycleNow interval{true, 2.0, std::nullopt};

    const auto waits = estimateWaits(q, interval, fakeDuration, 3);
    ASSERT_EQ(waits.size(), 3u);  // three of four asked for
    EXPECT_EQ(waits[0].slot, 1);
    EXPECT_EQ(vemo::platform::reserverName(waits[0].entry.note), QStringLiteral("たろう"));
    EXPECT_EQ(vemo::platform::reserverName(waits[1].entry.note), QString());
    EXPECT_DOUBLE_EQ(*waits[0].startsIn, 2.0);
    EXPECT_DOUBLE_EQ(*waits[1].startsIn, 2.0 + 180 + kGap);
    EXPECT_DOUBLE_EQ(*waits[2].startsIn, 2.0 + 180 + 240 + 2 * kGap);
    // The setlist text lasts its ten seconds.
    EXPECT_DOUBLE_EQ(*starts(q, interval, 4)[3], 2.0 + 180 + 240 + 10 + 3 * kGap);

    // During a song: everything moves by the song's time left.
    const CycleNow playing{false, 0, 100.0};
    // Index 1 is slot 2: the 100 s left and a gap bring slot 1, then its 180 s and another gap
    // come before slot 2.
    EXPECT_DOUBLE_EQ(*starts(q, playing)[1], 100 + kGap + 180 + kGap);
}

TEST(NextUp, AnUnknownLengthLeavesEveryLaterEntryWithoutAnEstimate)
{
    ReservationQueue q;
    q.put(1, song(100003));  // not measured
    q.put(2, song(100001));
    q.put(3, song(100002));
    // An unknown length spreads forward only: slot 1 starts at 4.0, slot 2 would need its length,
    // and slot 3 stays empty although 100001 before it is measured.
    auto s = starts(q, {true, 4.0, std::nullopt});
    ASSERT_EQ(s.size(), 3u);
    EXPECT_DOUBLE_EQ(*s[0], 4.0);  // its own start is known
    EXPECT_FALSE(s[1]);
    EXPECT_FALSE(s[2]);

    ReservationQueue wait;
    wait.put(1, startWait());  // waits until a clock time
    wait.put(2, song(100001));
    s = starts(wait, {true, 1.0, std::nullopt});
    EXPECT_TRUE(s[0]);
    EXPECT_FALSE(s[1]);

    EXPECT_TRUE(estimateWaits(ReservationQueue{}, {true, 1.0, std::nullopt}, fakeDuration, 3).empty());
}

TEST(NextUp, TextsAndTheFileForThePhonePage)
{
    // Under a minute reads as soon, and from 60 s on the time is rounded to the nearest minute:
    // 749 s is 12.48 minutes and gives 12, 751 s is 12.52 and gives 13.
    EXPECT_EQ(waitText(std::nullopt), QString());
    EXPECT_EQ(waitText(0.0), QStringLiteral("まもなく"));
    EXPECT_EQ(waitText(59.0), QStringLiteral("まもなく"));
    EXPECT_EQ(waitText(60.0), QStringLiteral("あと約1分"));
    EXPECT_EQ(waitText(12 * 60 + 29.0), QStringLiteral("あと約12分"));
    EXPECT_EQ(waitText(12 * 60 + 31.0), QStringLiteral("あと約13分"));

    ReservationQueue q;
    q.put(1, song(100001));
    q.put(2, song(100003));
    q.put(3, song(100002));
    // A fake clock: 2026-12-16 20:00:00 UTC.
    const QDateTime now = QDateTime(QDate(2026, 12, 16), QTime(20, 0), QTimeZone::utc());
    const QByteArray bytes = nextUpFileBytes(estimateWaits(q, {true, 3.0, std::nullopt}, fakeDuration), now);
    const qint64 t = now.toSecsSinceEpoch();
    // Each row holds slot, song number and start in epoch seconds. The gap is written out as 6
    // here, so row 2 is t + 189. Song 100003 is unmeasured, which turns the start in row 3 into a
    // dash.
    EXPECT_EQ(bytes, QByteArray::number(1) + "\t100001\t" + QByteArray::number(t + 3) + "\n" +
                         "2\t100003\t" + QByteArray::number(t + 3 + 180 + 6) + "\n" + "3\t100002\t-\n");
}

}  // namespace

// On a 1280x720 screen the panel takes the bottom-left corner unless a window stands over it;
// then it goes where that window and the QR badge (from x 1122) leave it room.
TEST(NextUp, ThePanelStaysClearOfAWindowOverTheShow)
{
    const QSize stage(1280, 720);
    // The margin is 14 pixels at the left and at the bottom: 562 + 144 + 14 = 720.
    const QRect corner(14, 562, 576, 144);
    struct Case {
        const char* what;
        QRect cover;
        int rightEnd;
        QRect place;
    };
    // The same 14 pixels separate the panel from window and badge. Beside a window ending at 600
    // it starts at 614 and is cut to 494, ending 14 short of 1122. Left of a window at 400 it gets
    // 400 - 28 = 372. With the window at 300 to 780 only 272 or 314 would remain, so it moves up
    // to 400 - 14 - 144 = 242.
    const Case cases[] = {
        {"no window", QRect(), 1122, corner},
        {"a window clear of the corner", QRect(700, 45, 487, 597), 1122, corner},
        {"the list window at its place below the bar: on its right", QRect(0, 45, 487, 597), 1122,
         QRect(501, 562, 576, 144)},
        {"a wider window: narrower on its right, short of the badge", QRect(0, 45, 600, 597), 1122,
         QRect(614, 562, 494, 144)},
        {"a window from the middle of the corner: on its left", QRect(400, 500, 480, 220), 1122,
         QRect(14, 562, 372, 144)},
        {"no room beside it: above it", QRect(300, 400, 480, 320), 1122, QRect(14, 242, 576, 144)},
        {"a window over the whole screen: the corner after all", QRect(0, 0, 1280, 720), 1280, corner},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect place = nextUpPlace(stage, 720, c.cover, c.rightEnd);
        EXPECT_EQ(place, c.place);
        // The corner is also the last resort under a window that covers everything, so overlap is
        // ruled out only for the other places.
        if (place != corner) {
            EXPECT_FALSE(place.intersects(c.cover));
        }
        EXPECT_LE(place.right(), c.rightEnd);
    }
}

