#pragma once
// The show's logic tests' rig: a show wired through the assembly onto the shared fakes of its stage
// (tests/support/ShowStageFakes.h). The marquee bar's own logic is the real one.
#include <QDir>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

#include "platform/AppFolder.h"
#include "show/MarqueeBar.h"
#include "show/SetlistExecution.h"
#include "show/ShowAssembly.h"
#include "show/ShowController.h"
#include "support/Printing.h"
#include "support/ShowStageFakes.h"
#include "support/TestSupport.h"

namespace vemo::show::test {

// A show on a temporary application folder, with every fake wired in through the assembly. Songs
// are put straight into the show's catalogue; `settings` holds entries 0 to 5.
struct ShowRig {
    ShowRig()
    {
        platform::setAppFolder(home.path());
        settings = {QStringLiteral("guest"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                    QStringLiteral("0"), home.path(QStringLiteral("web/vemo"))};
        bar = std::make_unique<MarqueeBar>(&surface);
        assemble(false);
        surface.texts.clear();  // the bar's design text
    }

    // Builds the show afresh (a new process on the same folder, the same fakes); withSetlist: with
    // the setlist execution on gomStart.
    void assemble(bool withSetlist)
    {
        assembly.reset();
        show = nullptr;
        keys = nullptr;
        execution = nullptr;
        assembly = std::make_unique<ShowAssembly>(ShowWiring{.gomMain = player,
                                                             .bar = *bar,
                                                             .environment = environment(),
                                                             .stage = &stage,
                                                             .list = &list,
                                                             .gomStart = withSetlist ? &gomStart : nullptr,
                                                             .recovery = recovery});
        show = &assembly->show();
        keys = &assembly->keys();
        execution = assembly->setlist();
        assembly->setUpState().advertPath = home.path(QStringLiteral("system/default.mp4"));
        assembly->setUpState().onlineFolder = home.path(QStringLiteral("web/vemo"));
    }

    ShowEnvironment environment()
    {
        ShowEnvironment env;
        env.settingsEntry = [this](int n) { return n >= 0 && n < settings.size() ? settings.at(n) : QString(); };
        env.random = [this] {
            if (randoms.empty())
                return 0.0;
            const double r = randoms.front();
            randoms.pop_front();
            return r;
        };
        env.now = [this] { return clock.isValid() ? clock : QDateTime::currentDateTime(); };
        env.showCatalogueMessage = [this](const QString& m) { catalogueMessages << m; };
        env.endProgram = [this] { ++programEnds; };
        return env;
    }

    // The show's state to put it into a state for a test (the assembly's test set-up).
    ShowState& st() { return assembly->setUpState(); }
    void addSong(int number, const QString& title, const QString& file = {})
    {
        st().catalogue.store(number, title, QString(), QString(), file.isEmpty() ? title + ".mp4" : file);
    }
    // Types a number and presses Enter the way the input line does.
    void enter(const QString& digits)
    {
        show->setInputText(digits);
        keys->onKeyDown(keys::kEnter);
    }
    // Puts a number into the input line and runs Process_Input, as the setlist and the web do.
    void reserve(const QString& digits)
    {
        show->setInputText(digits);
        show->Process_Input();
    }
    // Puts an entry into slot 0, as if it had been started.
    void putStarted(int number, const QString& title)
    {
        QueueEntry entry;
        entry.number = number;
        entry.title = title;
        st().queue.put(ReservationQueue::kStartedSlot, entry);
    }
    // Gives the entry in `slot` a reserver's note, as a web reservation would have.
    void setNote(int slot, const QString& note)
    {
        QueueEntry entry = st().queue.at(slot);
        entry.note = note;
        st().queue.put(slot, entry);
    }
    // Waits until the show's writer thread has written what the show handed it and its failures
    // are on the bar: before a test reads the show's files.
    void settle() const { show->drainWrites(); }
    QString barText() const { return bar->text(); }
    QStringList queueTitles() const
    {
        QStringList titles;
        for (int s = 1; s <= show->state().queue.count(); ++s)
            titles << show->state().queue.at(s).title;
        return titles;
    }

    vemo::test::TempHome home;
    QStringList settings;
    std::deque<double> randoms;
    QDateTime clock;  // the show's clock; invalid: the real one
    QStringList catalogueMessages;
    int programEnds = 0;
    FakePlayer player;
    FakePlayer gomStart;  // the waiting music of a show with the setlist execution
    FakeBarSurface surface;
    FakeList list;
    FakeStage stage;
    std::unique_ptr<MarqueeBar> bar;
    RecoveryStore* recovery = nullptr;  // the recovery file (none: system/recovery.txt on disk)
    std::unique_ptr<ShowAssembly> assembly;
    ShowController* show = nullptr;        // the assembly's
    ShowKeys* keys = nullptr;              // the assembly's
    SetlistExecution* execution = nullptr;  // the assembly's, with the setlist execution
};

}  // namespace vemo::show::test
