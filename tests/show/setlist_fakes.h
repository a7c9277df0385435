#pragma once
// Fakes for the setlist and web request tests: a player that records its calls, the label, and
// a host with a settable clock and a queue of slots.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <ostream>

#include "player/VideoPlayer.h"
#include "show/SetlistExecution.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '{';
    for (const QString& s : l)
        *os << " \"" << s.toStdString() << '"';
    *os << " }";
}

namespace vemo::show::test {

class RecordingPlayer : public player::VideoPlayer {
public:
    void setMediaFile(const QString& path) override
    {
        media = path;
        state = player::PlayState::Stopped;
        calls << QStringLiteral("MediaFile ") + path;
    }
    QString mediaFile() const override { return media; }
    void play() override
    {
        state = player::PlayState::Playing;
        calls << QStringLiteral("Play");
    }
    void stop() override
    {
        state = player::PlayState::Stopped;
        calls << QStringLiteral("Stop");
    }
    void pause() override
    {
        if (state == player::PlayState::Playing)
            state = player::PlayState::Paused;
        calls << QStringLiteral("Pause");
    }
    player::PlayState playState() const override { return state; }
    int volume() const override { return 100; }
    void setVolume(double) override {}
    bool isVisible() const override { return visible; }
    void setVisible(bool v) override { visible = v; }

    QString media;
    player::PlayState state = player::PlayState::Stopped;
    bool visible = true;
    QStringList calls;
};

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
