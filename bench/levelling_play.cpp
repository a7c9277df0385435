// Plays one file through vemo's player with the levelling of an application folder (its
// system/player.ini and system/analysis.tsv), the sound written to a WAV file by libmpv's ao=pcm.
// bench/run-loudness measures that file.
//
//   levelling_play HOME CLIP OUT.wav      prints "gain <dB>" once the clip has played to its end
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
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: levelling_play HOME CLIP OUT.wav\n");
        return 2;
    }
    double gain = 0;
    bool started = false;
    {
        MpvPlayer player(MpvPlayer::Output::PcmFile, nullptr, MpvPlayer::HardwareDecoding::Off, args.at(3));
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
        if (player.loadFailed() || !started) {
            std::fprintf(stderr, "levelling_play: %s did not play\n", qPrintable(args.at(2)));
            return 1;
        }
    }  // the WAV file is complete once the player is gone
    std::printf("gain %.2f\n", gain);
    return 0;
}
