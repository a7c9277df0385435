#pragma once
// Shared by the show's logic tests: a player that records what it is told, and readable texts
// in test failures.
#include <QString>
#include <QStringList>
#include <ostream>

#include "player/VideoPlayer.h"

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[' << list.join(QStringLiteral("|")).toStdString() << ']';
}

namespace vemo::show::test {

class FakePlayer : public player::VideoPlayer {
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
    int volume() const override { return vol; }
    void setVolume(double value) override { vol = qBound(0, int(value), 100); }
    bool isVisible() const override { return visible; }
    void setVisible(bool v) override { visible = v; }
    void setFailureHandler(player::FailureHandler handler) override { failureHandler = std::move(handler); }
    double position() const override { return pos; }
    void playFrom(double seconds) override
    {
        state = player::PlayState::Playing;
        pos = seconds;
        calls << QStringLiteral("PlayFrom ") + QString::number(seconds);
    }

    // The file played to its end.
    void finish() { state = player::PlayState::Stopped; }
    // The file set last could not be played: the player reads Stopped, then reports it.
    void fail(player::PlaybackFailure reason)
    {
        state = player::PlayState::Stopped;
        if (failureHandler)
            failureHandler(media, reason);
    }

    QString media;
    player::PlayState state = player::PlayState::Stopped;
    int vol = 100;
    double pos = 0;  // seconds
    bool visible = true;
    QStringList calls;
    player::FailureHandler failureHandler;
};

}  // namespace vemo::show::test
