#pragma once
// A show for the targets that feed outside input into it: the real show logic, setlist execution and
// web-request poller on a small library in the scratch folder, on the show's fakes
// (tests/support) and a fixed clock.
#include <QDateTime>
#include <memory>

#include "FuzzSupport.h"
#include "platform/AppFolder.h"
#include "reliability/ShowInvariants.h"
#include "show/SetlistExecution.h"
#include "show/ShowAssembly.h"
#include "show/ShowController.h"
#include "support/ShowStageFakes.h"

namespace vemo::fuzz {

struct FuzzShow {
    explicit FuzzShow(const QString& folder) : app(folder)
    {
        resetFolder(app);
        writeFile(app + QStringLiteral("/movies/Anime/[100005]Opening.mp4"), "v");
        writeFile(app + QStringLiteral("/movies/Anime/Ending.mp4"), "v");
        writeFile(app + QStringLiteral("/movies/Pops/Song【Live】.mp4"), "v");
        writeFile(app + QStringLiteral("/system/default.mp4"), "v");
        platform::setAppFolder(app);

        show::ShowEnvironment env;
        env.settingsEntry = [this](int n) {
            return n == 5 ? app + QStringLiteral("/web/vemo") : QStringLiteral("0");
        };
        env.random = [] { return 0.5; };
        env.now = [] { return QDateTime(QDate(2024, 5, 1), QTime(18, 0, 0)); };
        env.showCatalogueMessage = [](const QString& m) { fail(QStringLiteral("catalogue message: ") + m); };
        // One show lives for every input of the run: the fakes record nothing.
        gomMain.recording = false;
        gomStart.recording = false;
        surface.recording = false;
        bar = std::make_unique<show::MarqueeBar>(&surface);
        assembly = std::make_unique<show::ShowAssembly>(show::ShowWiring{.gomMain = gomMain,
                                                                          .bar = *bar,
                                                                          .environment = env,
                                                                          .stage = &stage,
                                                                          .list = &list,
                                                                          .gomStart = &gomStart,
                                                                          .recovery = &recovery});
        controller = &assembly->show();
        execution = assembly->setlist();
        assembly->setUpState().advertPath = app + QStringLiteral("/system/default.mp4");
    }

    show::ShowState& st() { return assembly->setUpState(); }
    QString snapshot() const { return controller->snapshotPath(); }

    void check(const char* when)
    {
        // The show's writer has written what the input handed it before the files are read.
        controller->drainWrites();
        const QString broken = reliability::checkShowInvariants(controller->state(), snapshot());
        if (!broken.isEmpty())
            fail(QString::fromLatin1(when) + QStringLiteral(": ") + broken);
    }

    // Nothing of one input runs on into the next: a timer left running would fire while a later
    // input runs.
    void stopTimers()
    {
        // A scheduled interval ends as it would after its five seconds, which clears its mark.
        if (controller->playback().intervalRunning())
            controller->playback().onMarginTick();
        controller->stopTimers();
        bar->stopTimers();
        execution->stop();
        controller->webRequests().stopPolling();
        controller->drainWrites();
    }

    QString app;
    show::test::FakePlayer gomMain;
    show::test::FakePlayer gomStart;
    show::test::FakeBarSurface surface = show::test::FakeBarSurface::screenSized();
    show::test::FakeList list;
    show::test::FakeStage stage;
    show::test::MemoryRecoveryFiles recoveryFiles;
    show::RecoveryStore recovery{recoveryFiles};
    std::unique_ptr<show::MarqueeBar> bar;
    std::unique_ptr<show::ShowAssembly> assembly;
    show::ShowController* controller = nullptr;    // the assembly's
    show::SetlistExecution* execution = nullptr;  // the assembly's
};

}  // namespace vemo::fuzz
