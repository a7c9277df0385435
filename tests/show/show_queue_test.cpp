// The reservation queue: Process_Input, Process_Song_Top, Process_Song_Del and the random draw.
#include <gtest/gtest.h>

#include "ShowFakes.h"

using namespace vemo::show;
using namespace vemo::show::test;

namespace {

// Shared by the table and the single tests below. It is the answer both to a number missing from
// the catalogue and to a random draw with nothing to draw from.
const QString kUnregistered = QStringLiteral("エラー ＞ 番号が登録されていません");
const QString kFull = QStringLiteral("エラー ＞ すでに99曲予約されています");

// One row of the table: a number typed into a fresh show and what must be true after
// Process_Input. The rows cover three outcomes: accepted, refused with a message, and ignored.
struct InputCase {
    const char* name;
    QString input;
    QString barText;     // empty: nothing shown
    int count;           // reservationCount afterwards
    QString inputAfter;  // the input line afterwards
};

// GoogleTest finds this by argument lookup and prints the row's name in a failure instead of the
// raw bytes of the struct.
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

class ReservationTable : public ::testing::TestWithParam<InputCase> {};

// Each row runs against the same small catalogue: one song and the setlist numbers 1000 and 1101.
// The number 1050 is left out on purpose, so a number in the setlist range can also be
// unregistered.
TEST_P(ReservationTable, HandlesEachKindOfNumber)
{
    const InputCase& c = GetParam();
    ShowRig rig;
    rig.addSong(123456, QStringLiteral("ソング"));
    rig.st().catalogue.store(1000, QStringLiteral("SETLIST-PRINT"), QStringLiteral("3"), QStringLiteral("1"),
                             QStringLiteral("Hello"));
    rig.st().catalogue.store(1101, QStringLiteral("SETLIST-START"), QStringLiteral("18"), QStringLiteral("30"),
                             QString());
    // With a single number to draw from, 999999 must give this song whatever the random value is.
    rig.st().autoNumbers = {123456};
    rig.show->setInputText(c.input);
    // Taken after setInputText, because typing changes the bar as well. A row with an empty
    // barText then means that Process_Input left the bar exactly as it was.
    const QString before = rig.barText();  // the typing echo
    rig.show->Process_Input();

    EXPECT_EQ(rig.barText(), c.barText.isEmpty() ? before : c.barText);
    EXPECT_EQ(rig.st().queue.count(), c.count);
    EXPECT_EQ(rig.show->inputText(), c.inputAfter);
    // An accepted reservation starts the monitor; a refused or ignored number must leave it
    // stopped.
    EXPECT_EQ(rig.show->playback().monitorRunning(), c.count > 0);
    if (c.count > 0) {
        EXPECT_EQ(rig.surface.colour, colours::kWhite);
    }
}

// Refused numbers empty the input line, but ignored six-digit ones stay in it. The rows sit on the
// edges: 001100 is ignored while 001101 is accepted, 099999 lies just under the song range, and
// 950000 is ignored although the higher 999999 asks for a draw. The lambda makes each name part of
// the test's name, so names must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Queue, ReservationTable,
    ::testing::Values(
        InputCase{"Song", "123456", QStringLiteral("受付(01) ＞ 12-3456 ソング"), 1, ""},
        InputCase{"SetlistText", "001000", QStringLiteral("受付(01) ＞ 00-1000 SETLIST-PRINT"), 1, ""},
        InputCase{"SetlistStart", "001101", QStringLiteral("受付(01) ＞ 00-1101 SETLIST-START"), 1, ""},
        InputCase{"RandomSong", "999999", QStringLiteral("受付(01) ＞ 12-3456 ソング"), 1, ""},
        InputCase{"Unregistered", "123457", kUnregistered, 0, ""},
        InputCase{"UnregisteredSetlistNumber", "001050", kUnregistered, 0, ""},
        InputCase{"IgnoredAboveSongs", "950000", "", 0, "950000"},
        InputCase{"IgnoredPrintBeyond1099", "001100", "", 0, "001100"},
        InputCase{"IgnoredBelowSongs", "099999", "", 0, "099999"},
        InputCase{"IgnoredEmpty", "", "", 0, ""},
        // A longer text can only come from another part of the program: ignored, line emptied.
        InputCase{"IgnoredSevenCharacters", "1234567", "", 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Queue, FillsSlotsInOrderAndRefusesTheHundredth)
{
    ShowRig rig;
    rig.addSong(123456, QStringLiteral("A"));
    rig.enter(QStringLiteral("123456"));
    rig.enter(QStringLiteral("123456"));
    EXPECT_EQ(rig.queueTitles(), (QStringList{"A", "A"}));  // the same song twice
    EXPECT_EQ(rig.barText(), QStringLiteral("受付(02) ＞ 12-3456 A"));

    rig.enter(QStringLiteral("123450"));  // refused: nothing moves
    EXPECT_EQ(rig.st().queue.count(), 2);
    rig.enter(QStringLiteral("123456"));
    // The refused 123450 used up no slot, so this third accepted song lands in slot 3 and not in
    // slot 4.
    EXPECT_EQ(rig.st().queue.at(3).number, 123456);

    // Three entries already wait, so i = 3 to 98 adds 96 more and reaches the limit of 99.
    for (int i = 3; i < 99; ++i)
        rig.enter(QStringLiteral("123456"));
    EXPECT_EQ(rig.st().queue.count(), 99);
    EXPECT_EQ(rig.barText(), QStringLiteral("受付(99) ＞ 12-3456 A"));
    rig.enter(QStringLiteral("123456"));
    EXPECT_EQ(rig.barText(), kFull);
    EXPECT_EQ(rig.st().queue.count(), 99);
    EXPECT_TRUE(rig.st().queue.at(100).title.isEmpty());
    rig.show->setInputText(QStringLiteral("999999"));
    // Gives the draw a valid candidate, so that the refusal can only come from the full queue and
    // not from an empty list of drawable songs.
    rig.st().autoNumbers = {123456};
    rig.show->Process_Input();
    EXPECT_EQ(rig.barText(), kFull);
    EXPECT_EQ(rig.st().queue.count(), 99);
}

// The name in pendingReserver is good for one Process_Input call, whatever its outcome. If it
// survived a refusal, the next guest's song would carry the wrong name.
TEST(Queue, ReserverNoteComesOnlyWithItsOwnReservation)
{
    ShowRig rig;
    rig.addSong(123456, QStringLiteral("A"));
    rig.st().catalogue.store(1000, QStringLiteral("SETLIST-PRINT"), "3", "0", "x");

    rig.st().pendingReserver = QStringLiteral("太郎");
    rig.show->setInputText(QStringLiteral("123456"));
    rig.show->Process_Input();
    // The note brings its own leading space, because the bar text puts it directly behind the
    // title.
    EXPECT_EQ(rig.st().queue.at(1).note, QStringLiteral(" (予約：太郎)"));
    EXPECT_EQ(rig.barText(), QStringLiteral("受付(01) ＞ 12-3456 A (予約：太郎)"));
    EXPECT_TRUE(rig.st().pendingReserver.isEmpty());

    // A refused reservation drops the name; the next one has no note.
    rig.st().pendingReserver = QStringLiteral("花子");
    rig.show->setInputText(QStringLiteral("654321"));
    rig.show->Process_Input();
    EXPECT_EQ(rig.barText(), kUnregistered);
    EXPECT_TRUE(rig.st().pendingReserver.isEmpty());
    rig.enter(QStringLiteral("123456"));
    // Slot 2, since the refused 654321 took none.
    EXPECT_TRUE(rig.st().queue.at(2).note.isEmpty());

    // An ignored number drops it too, and a setlist entry never carries one.
    rig.st().pendingReserver = QStringLiteral("次郎");
    rig.show->setInputText(QStringLiteral("950000"));
    rig.show->Process_Input();
    EXPECT_TRUE(rig.st().pendingReserver.isEmpty());
    rig.st().pendingReserver = QStringLiteral("次郎");
    rig.show->setInputText(QStringLiteral("001000"));
    rig.show->Process_Input();
    EXPECT_TRUE(rig.st().queue.at(3).note.isEmpty());
}

// Four waiting entries A B C D with distinct numbers.
void fillAbcd(ShowRig& rig, int entries = 4)
{
    const char* titles[] = {"A", "B", "C", "D"};
    // Entry i goes into slot i + 1 with number 100001 + i, so in an empty queue slot 3 holds
    // 100003, "C". There are four titles, so entries must not exceed 4.
    for (int i = 0; i < entries; ++i) {
        rig.addSong(100001 + i, QString::fromLatin1(titles[i]));
        rig.enter(QString::number(100001 + i));
    }
}

TEST(Queue, InterruptMovesTheSelectedEntryToTheHead)
{
    ShowRig rig;
    fillAbcd(rig);
    rig.setNote(3, QStringLiteral(" (予約：太郎)"));
    // A move to the head reads the texts afresh from the catalogue, keeping the note.
    rig.st().catalogue.store(100003, QStringLiteral("C2"), QStringLiteral("tag"), QString(), "c.mp4");
    rig.show->selectSlot(3);
    rig.show->Process_Song_Top();
    EXPECT_EQ(rig.queueTitles(), (QStringList{"C2", "A", "B", "D"}));
    EXPECT_EQ(rig.st().queue.at(1).tag, QStringLiteral("tag"));
    EXPECT_EQ(rig.st().queue.at(1).note, QStringLiteral(" (予約：太郎)"));
    EXPECT_TRUE(rig.st().queue.at(2).note.isEmpty());
    EXPECT_EQ(rig.barText(), QStringLiteral("予約割込(01) ＞ 10-0003 C2 (予約：太郎)"));
    EXPECT_EQ(rig.surface.colour, colours::kYellow);
    EXPECT_EQ(rig.st().queue.count(), 4);
    // A finished operation drops the selection, so a repeated key press cannot act on whichever
    // entry has moved into that slot.
    EXPECT_EQ(rig.st().selectedSlot, 0);

    // The head itself is a valid choice: the order stays the same, and the announcement is still
    // made.
    rig.show->selectSlot(1);
    rig.show->Process_Song_Top();
    EXPECT_EQ(rig.queueTitles(), (QStringList{"C2", "A", "B", "D"}));
    EXPECT_EQ(rig.barText(), QStringLiteral("予約割込(01) ＞ 10-0003 C2 (予約：太郎)"));
}

TEST(Queue, CancelClosesTheGap)
{
    ShowRig rig;
    fillAbcd(rig, 3);
    rig.show->selectSlot(2);
    rig.show->Process_Song_Del();
    EXPECT_EQ(rig.queueTitles(), (QStringList{"A", "C"}));
    EXPECT_EQ(rig.st().queue.count(), 2);
    // C moved from slot 3 to slot 2, and the slot it left must be blank, not a second copy of C.
    EXPECT_TRUE(rig.st().queue.at(3).title.isEmpty());
    EXPECT_EQ(rig.st().queue.at(3).number, 0);
    EXPECT_EQ(rig.barText(), QStringLiteral("予約取消 ＞ 10-0002 B"));
    EXPECT_EQ(rig.surface.colour, colours::kRed);
    EXPECT_EQ(rig.st().selectedSlot, 0);
    // The next reservation goes right behind the last one.
    rig.enter(QStringLiteral("100001"));
    EXPECT_EQ(rig.st().queue.count(), 3);
}

TEST(Queue, SelectionOutsideTheQueueIsRefusedAtBothEnds)
{
    // With three entries waiting, 4 is the first slot past the end, 0 is the started song's slot
    // and also the value for no selection, and -1 and 500 lie outside the table altogether.
    for (int slot : {4, 0, -1, 500}) {
        SCOPED_TRACE(slot);
        ShowRig rig;
        fillAbcd(rig, 3);
        rig.show->selectSlot(slot);
        rig.show->Process_Song_Top();
        EXPECT_EQ(rig.barText(), QStringLiteral("ER-05"));
        EXPECT_EQ(rig.surface.colour, colours::kRed);
        EXPECT_EQ(rig.st().selectedSlot, 0);
        // The refused Process_Song_Top has reset the selection to 0, so without selecting again
        // the cancel would be tested with slot 0 in every round.
        rig.show->selectSlot(slot);
        rig.show->Process_Song_Del();
        EXPECT_EQ(rig.barText(), QStringLiteral("ER-06"));
        EXPECT_EQ(rig.st().selectedSlot, 0);
        EXPECT_EQ(rig.queueTitles(), (QStringList{"A", "B", "C"}));
        EXPECT_EQ(rig.st().queue.count(), 3);
    }
}

TEST(RandomDraw, RefusesWithoutAutomaticallyNumberedSongs)
{
    ShowRig rig;
    // The song is in the catalogue, but autoNumbers stays empty, and the draw picks from that
    // list.
    rig.addSong(123456, QStringLiteral("fixed"));  // a fixed number is never drawn
    rig.show->setInputText(QStringLiteral("999999"));
    rig.show->Process_Input();
    EXPECT_EQ(rig.barText(), kUnregistered);
    EXPECT_EQ(rig.st().queue.count(), 0);
    EXPECT_TRUE(rig.st().queue.at(1).title.isEmpty());
    EXPECT_TRUE(rig.show->inputText().isEmpty());
}

TEST(RandomDraw, PrefersSongsNeitherWaitingNorPlaying)
{
    ShowRig rig;
    rig.addSong(100000, QStringLiteral("P"));
    rig.addSong(100001, QStringLiteral("W"));
    rig.addSong(100002, QStringLiteral("F"));
    rig.st().autoNumbers = {100000, 100001, 100002};
    // P plays (slot 0), W waits.
    rig.putStarted(100000, QStringLiteral("P"));
    rig.enter(QStringLiteral("100001"));

    // The first draw hits P, the second (among the free songs) takes the only one, F.
    rig.randoms = {0.0, 0.99};
    rig.keys->onKeyDown(keys::kSpace);
    EXPECT_EQ(rig.st().queue.at(2).number, 100002);
    EXPECT_EQ(rig.barText(), QStringLiteral("受付(02) ＞ 10-0002 F"));
    EXPECT_TRUE(rig.st().queue.at(2).note.isEmpty());

    // Now every drawable song waits or plays: the draw repeats one and ends.
    rig.randoms = {0.5, 0.5};
    rig.keys->onKeyDown(keys::kSpace);
    EXPECT_EQ(rig.st().queue.count(), 3);
    // 0.5 falls on the middle one of three, 100001, which is already waiting. A repeat is accepted
    // here because the draw must not search forever.
    EXPECT_EQ(rig.st().queue.at(3).number, 100001);
}

TEST(RandomDraw, TakesTheFirstDrawWhenItIsFreeAndSkipsLostSongs)
{
    ShowRig rig;
    rig.addSong(100001, QStringLiteral("B"));
    rig.addSong(100002, QStringLiteral("C"));
    // 100000 was handed out but its slot has no song any more.
    rig.st().autoNumbers = {100000, 100001, 100002};
    // 0.7 falls on the last number, 100002, which is free, so one random value is enough.
    rig.randoms = {0.7};
    rig.keys->onKeyDown(keys::kSpace);
    EXPECT_EQ(rig.st().queue.at(1).number, 100002);
    rig.randoms = {0.1, 0.0};
    rig.keys->onKeyDown(keys::kSpace);
    // 100000 has no song and 100002 already waits from the draw before, which leaves only 100001.
    EXPECT_EQ(rig.st().queue.at(2).number, 100001);
}

}  // namespace

// Works on a bare ReservationQueue without a show. The count covers waiting entries only, so slot
// 0 must never change it, and it has to stay right through every shift of the slots.
TEST(Queue, CountsItsWaitingEntriesThroughEveryOperation)
{
    auto entry = [](int number) {
        QueueEntry e;
        e.number = number;
        e.title = QString::number(number);
        return e;
    };
    ReservationQueue q;
    EXPECT_EQ(q.count(), 0);
    q.put(ReservationQueue::kStartedSlot, entry(1));  // started: waits no more
    EXPECT_EQ(q.count(), 0);
    for (int slot = 1; slot <= 3; ++slot)
        q.put(slot, entry(10 + slot));
    EXPECT_EQ(q.count(), 3);
    // The waiting numbers go from 11, 12, 13 to 13, 11, 12; removing slot 2 then leaves 13, 12.
    q.moveToTop(3);
    EXPECT_EQ(q.count(), 3);
    q.remove(2);
    EXPECT_EQ(q.count(), 2);
    // The head, 13, moves into slot 0 in place of entry 1, and 12 moves up to slot 1.
    q.takeHead();
    EXPECT_EQ(q.count(), 1);
    EXPECT_EQ(q.at(ReservationQueue::kStartedSlot).number, 13);
    q.put(ReservationQueue::kStartedSlot, QueueEntry{});  // a failed song leaves slot 0
    EXPECT_EQ(q.count(), 1);
    // lowestFreeSlot returns 0 when no waiting slot is free, which ends the loop. Slot 1 is taken,
    // so this fills slots 2 to 99.
    for (int slot = q.lowestFreeSlot(); slot != 0; slot = q.lowestFreeSlot())
        q.put(slot, entry(100 + slot));
    EXPECT_EQ(q.count(), ReservationQueue::kCapacity);
    q.put(ReservationQueue::kLastSlot, entry(7));  // slot 100 stays empty
    EXPECT_EQ(q.count(), ReservationQueue::kCapacity);
    // The last usable slot has no entry behind it to move up, so this checks the end of the shift.
    q.remove(ReservationQueue::kCapacity);
    EXPECT_EQ(q.count(), ReservationQueue::kCapacity - 1);
    q.clear();
    EXPECT_EQ(q.count(), 0);
}
