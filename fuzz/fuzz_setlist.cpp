// The setlist file: any system/setlist.txt is loaded by the real show loading, its entries go
// through the queue, and the first entries are then played through the playback cycle and the
// setlist execution (a few ticks each), the queue rules checked after every step.
#include <QDir>

#include "FuzzShow.h"
#include "platform/TextCodec.h"
#include "show/Setlist.h"
#include "show/SetlistTexts.h"

using namespace vemo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApplication();
    if (size > 16384)
        return 0;
    static fuzz::FuzzShow s(fuzz::scratch(QStringLiteral("setlist")));
    const QByteArray bytes = fuzz::bytesOf(data, size);

    // The parser on its own: every line, also beyond the 101 the loading reads.
    const show::SetlistPlan plan = show::planSetlist(platform::splitLines(platform::decodeText(bytes)));
    for (const show::SetlistStep& step : plan.steps) {
        if (step.command.kind == show::SetlistCommandKind::Print) {
            show::printCaption(step.file, 0);
            show::printCaption(step.file, 3599);
        }
        if (step.reserveText.size() > 6)
            fuzz::fail(QStringLiteral("a setlist step types \"%1\"").arg(step.reserveText));
    }

    QDir(s.app + QStringLiteral("/web/vemo")).removeRecursively();
    fuzz::writeFile(show::setlistPath(s.app), bytes);
    s.controller->Process_Load();
    if (!show::waitUntilLoaded(*s.controller))
        fuzz::fail(QStringLiteral("the show did not load"));
    s.check("after loading");
    if (!s.st().setlistLoaded)
        fuzz::fail(QStringLiteral("an existing setlist was not taken as loaded"));

    // The first entries through the cycle: the player stops, the monitor schedules the interval,
    // the interval ends and starts the entry; a setlist entry gets three ticks.
    for (int entry = 0; entry < 3 && s.st().queue.count() > 0; ++entry) {
        s.gomMain.stop();
        s.controller->playback().onCheckerTick();
        s.check("after the monitor");
        s.controller->playback().onMarginTick();
        s.check("after the interval");
        for (int tick = 0; tick < 3 && s.execution->entryRunning(); ++tick) {
            s.execution->onSetlistTick();
            s.execution->onStartTick();
            s.check("after a setlist tick");
        }
    }
    s.stopTimers();
    return 0;
}
