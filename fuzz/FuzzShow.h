#pragma once
// A show for the targets that feed outside input into it: the real show logic, setlist execution and
// web-request poller on a small library in the scratch folder, with the stage fakes of the
// reliability tests and a fixed clock.
#include <QDateTime>
#include <memory>

#include "FuzzSupport.h"
#include "platform/AppFolder.h"
#include "reliability/ShowInvariants.h"
#include "show/SetlistExecution.h"
#include "show/ShowController.h"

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
        bar = std::make_unique<show::MarqueeBar>(&surface);
        controller = std::make_unique<show::ShowController>(gomMain, *bar, env);
        controller->setStage(&stage);
        controller->setListWindow(&list);
        execution = std::make_unique<show::SetlistExecution>(*controller, stage, gomMain, gomStart);
        controller->setSetlistRunner(execution.get());
        controller->state().advertPath = app + QStringLiteral("/system/default.mp4");
        controller->setRecoveryStore(&recovery);
    }

    show::ShowState& st() { return controller->state(); }
    QString snapshot() const { return controller->snapshotPath(); }

    void check(const char* when)
    {
        const QString broken = reliability::checkShowInvariants(controller->state(), snapshot());
        if (!broken.isEmpty())
            fail(QString::fromLatin1(when) + QStringLiteral(": ") + broken);
    }

    // Nothing of one input runs on into the next: the loading lets events run, and a timer left
    // running would fire there.
    void stopTimers()
    {
        // A scheduled interval ends as it would after its five seconds, which clears its mark.
        if (controller->tmr_margin.isActive())
            controller->onMarginTick();
        controller->tmr_checker.stop();
        controller->tmr_margin.stop();
        controller->tmr_recovery.stop();
        bar->tmr_marquee.stop();
        bar->tmr_quit.stop();
        execution->tmr_setlist.stop();
        execution->tmr_start.stop();
        controller->webRequests().tmr_online_checker.stop();
    }

    QString app;
    reliability::StagePlayer gomMain;
    reliability::StagePlayer gomStart;
    reliability::StageBar surface;
    reliability::StageList list;
    reliability::StageWindow stage;
    reliability::MemoryRecoveryFiles recoveryFiles;
    show::RecoveryStore recovery{recoveryFiles};
    std::unique_ptr<show::MarqueeBar> bar;
    std::unique_ptr<show::ShowController> controller;
    std::unique_ptr<show::SetlistExecution> execution;
};

}  // namespace vemo::fuzz
