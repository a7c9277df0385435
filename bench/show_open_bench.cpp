// Opens a show on a library the way the run menu does (normal start, the reservation list
// shown) on Qt's offscreen platform with players that need no display, and reports how long it
// took to reach the ready text "べもあくてぃーぶ！".
//   show_open_bench --home DIR [--smart]
#include <QApplication>
#include <QElapsedTimer>
#include <clocale>
#include <cstdio>

#include "platform/AppFolder.h"
#include "show/ui/frm_run.h"
#include "show/ui/frm_run_top.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    QString home;
    bool smart = false;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--home") && i + 1 < args.size())
            home = args[++i];
        else if (args[i] == QLatin1String("--smart"))
            smart = true;
        else {
            std::fprintf(stderr, "usage: show_open_bench --home DIR [--smart]\n");
            return 2;
        }
    }
    if (home.isEmpty()) {
        std::fprintf(stderr, "show_open_bench: --home DIR is needed\n");
        return 2;
    }
    vemo::platform::setAppFolder(home);

    const QStringList settings{"guest", "0", "0", smart ? "1" : "0", "0", home + QStringLiteral("/web/vemo")};
    QString failure;
    vemo::show::RunOptions options;
    options.settingsEntry = [&settings](int n) { return settings.value(n); };
    options.videoSurface = false;
    options.showCatalogueMessage = [&failure](const QString& message) { failure = message; };
    options.endProgram = [] {};

    const qint64 startMs = clock.elapsed();
    vemo::show::frm_run* window = vemo::show::frm_run::open(options);
    window->controller().onActiveTick();  // the start tick, 1 ms after the window opened
    if (!vemo::show::waitUntilLoaded(window->controller(), 600000)) {
        std::fprintf(stderr, "show_open_bench: the show did not load within ten minutes\n");
        return 1;
    }
    const qint64 readyMs = clock.elapsed();
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "show_open_bench: %s\n", qPrintable(failure));
        return 1;
    }
    if (window->runTop()->bar().text() != QStringLiteral("べもあくてぃーぶ！")) {
        std::fprintf(stderr, "show_open_bench: the bar does not read the ready text\n");
        return 1;
    }
    // The runner takes the time when this line arrives; closing the show follows.
    std::printf("ready after %lld ms (process %lld ms), %d songs\n", readyMs - startMs, readyMs,
                window->controller().state().catalogue.count());
    std::fflush(stdout);
    delete window;
    return 0;
}
