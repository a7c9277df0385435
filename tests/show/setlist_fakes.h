#pragma once
// Fakes for the setlist and web request tests: a player that records its calls, the label, and
// a host with a settable clock and a queue of slots.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <ostream>

#include "player/VideoPlayer.h"
#include "FakePlayer.h"
#include "show/SetlistExecution.h"

namespace vemo::show::test {

using RecordingPlayer = FakePlayer;

class RecordingLabel : public SetlistLabel {
public:
    void setText(const QString& t) override
    {
        text = t;
        ++textsSet;
    }
    void setColour(Colour c) override { colour = c; }
    void setVisible(bool v) override { visible = v; }
    void centre() override { ++centred; }

    QString text;
    int textsSet = 0;
    Colour colour = 0;
    bool visible = false;
    int centred = 0;
};

// Slot 1 is the entry being started, slot 0 the one started last; takeEntryOut moves 1 into 0.
class FakeSetlistHost : public SetlistHost {
public:
    void ShowBarMessage(const QString& text, Colour colour) override
    {
        bar << text;
        barColour = colour;
    }
    void setCycleTimers(bool on) override { cycleOn = on; }
    void takeEntryOut() override
    {
        slot0 = slot1;
        slot1 = {};
        ++takenOut;
    }
    SetlistEntry slotZero() const override { return slot0; }
    QDateTime now() const override { return clock; }

    QStringList bar;
    Colour barColour = 0;
    bool cycleOn = true;
    int takenOut = 0;
    SetlistEntry slot0, slot1;
    QDateTime clock{QDate(2024, 5, 1), QTime(12, 0, 0)};
};

}  // namespace vemo::show::test
