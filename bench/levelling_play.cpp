// Plays one file through vemo's player with the levelling of an application folder (its
// system/player.ini and system/analysis.tsv): the sound written to a WAV file by libmpv's ao=pcm,
// or, with --heard, to the sound server as the show plays it (bench/run-loudness records it
// from a PulseAudio null sink). bench/run-loudness measures the result.
//
//   levelling_play HOME CLIP OUT.wav      prints "gain <dB> track <n>" once the clip has played
//   levelling_play --heard HOME CLIP      the same, the sound to the default sound device
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <clocale>
#include <cstdio>

#include "analysis/Levelling.h"
#include "player/MpvPlayer.h"

using vemo::player::MpvPlayer;
using vemo::player::PlayState;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QStringList args = app.arguments();
    const bool heard = args.size() > 1 && args.at(1) == QLatin1String("--heard");
    if (heard)
        args.removeAt(1);
    if (args.size() != (heard ? 3 : 4)) {
        std::fprintf(stderr, "usage: levelling_play HOME CLIP OUT.wav | levelling_play --heard HOME CLIP\n");
        return 2;
    }
    double gain = 0;
    int track = 0;
    bool started = false;
    {
        MpvPlayer player(heard ? MpvPlayer::Output::AudioOnly : MpvPlayer::Output::PcmFile, nullptr,
                         MpvPlayer::HardwareDecoding::Off, heard ? QString() : args.at(3));
        if (!player.isReady()) {
            std::fprintf(stderr, "levelling_play: %s\n", qPrintable(player.errorText()));
            return 1;
        }
        vemo::analysis::installLevelling(player, args.at(1));
        player.setMediaFile(args.at(2));
        player.play();
        QDeadlineTimer deadline(300000);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (player.position() > 0.1)
                started = true;
            if (started && player.playState() == PlayState::Stopped)
                break;
            QThread::msleep(2);
        }
        gain = player.currentGain();
        track = player.currentLevel().track;
        if (player.loadFailed() || !started) {
            std::fprintf(stderr, "levelling_play: %s did not play\n", qPrintable(args.at(2)));
            return 1;
        }
        // The sound server plays what it was given a little after the player has given it.
        if (heard)
            QThread::msleep(500);
    }  // the WAV file is complete once the player is gone
    std::printf("gain %.2f track %d\n", gain, track);
    return 0;
}
