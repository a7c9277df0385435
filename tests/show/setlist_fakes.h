#pragma once
// Fakes for the setlist and web request tests: a player that records its calls, the label, and
// a playback cycle with a settable clock and a queue of slots.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <ostream>

#include "player/VideoPlayer.h"
#include "FakePlayer.h"
#include "show/SetlistExecution.h"

namespace vemo::show::test {

using RecordingPlayer = FakePlayer;

// The show window as far as lbl_setlistinfo goes.
class RecordingLabel : public RunStage {
public:
    void setSetlistInfoText(const QString& t) override
    {
        text = t;
        ++textsSet;
    }
    void setSetlistInfoColour(Colour c) override { colour = c; }
    void setSetlistInfoVisible(bool v) override { visible = v; }
    void centreSetlistInfo() override { ++centred; }
    void placeShowWindow() override {}
    void showBarAndFocus() override {}
    void setInputText(const QString&) override {}
    void setLoadingText(const QString&) override {}
    void closeShow() override {}

    QString text;
    int textsSet = 0;
    Colour colour = 0;
    bool visible = false;
    int centred = 0;
};

// Slot 1 is the entry being started, slot 0 the one started last; takeHead moves 1 into 0.
class FakeSetlistHost : public PlaybackCycle {
public:
    void ShowBarMessage(const QString& text, Colour colour) override
    {
        bar << text;
        barColour = colour;
    }
    void setCycleTimers(bool on) override { cycleOn = on; }
    void takeHead() override
    {
        slot0 = slot1;
        slot1 = {};
        ++takenOut;
    }
    const QueueEntry& slotZero() const override { return slot0; }
    QDateTime now() const override { return clock; }

    QStringList bar;
    Colour barColour = 0;
    bool cycleOn = true;
    int takenOut = 0;
    QueueEntry slot0, slot1;
    QDateTime clock{QDate(2024, 5, 1), QTime(12, 0, 0)};
};

}  // namespace vemo::show::test
