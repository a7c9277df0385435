// Opens the library manager on a library the way the menu does, on Qt's offscreen platform, and
// reports how long it took until the song list was filled; then times the narrowing search over
// all three fields through the window, against a bare loop over the same texts.
//   library_bench --home DIR [--mode N] [--searches N]
// Prints one line per figure:
//   scan <ms>                 (the catalogue scan alone, in this process)
//   open <ms> songs <count>
//   search <text> window <ms> hits <count> floor <ms>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <vector>

#include "catalogue/CatalogueScan.h"
#include "catalogue/SongCatalogue.h"
#include "library/ui/frm_musicmanage.h"
#include "platform/AppFolder.h"

namespace {

struct NoDialogs : vemo::platform::Dialogs {
    QString error;
    void message(const QString&, const QString& text, vemo::platform::MessageIcon) override { error = text; }
    bool askYesNo(const QString&, const QString&, vemo::platform::MessageIcon, vemo::platform::Preselect) override
    {
        return false;
    }
    QString askText(const QString&, const QString&, const QString&) override { return {}; }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The least any search must do: look at every title, tag and detail once.
double floorMs(const vemo::catalogue::SongCatalogue& songs, const std::vector<int>& list, const QString& text,
               int* hits)
{
    QElapsedTimer t;
    t.start();
    int n = 0;
    for (const int number : list) {
        if (songs.title(number).contains(text) || songs.tag(number).contains(text)
            || songs.detail(number).contains(text))
            ++n;
    }
    *hits = n;
    return t.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    QString home;
    QString mode = QStringLiteral("0");
    int searches = 5;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--home") && i + 1 < args.size())
            home = args[++i];
        else if (args[i] == QLatin1String("--mode") && i + 1 < args.size())
            mode = args[++i];
        else if (args[i] == QLatin1String("--searches") && i + 1 < args.size())
            searches = std::max(1, args[++i].toInt());
        else {
            std::fprintf(stderr, "usage: library_bench --home DIR [--mode N] [--searches N]\n");
            return 2;
        }
    }
    if (home.isEmpty()) {
        std::fprintf(stderr, "library_bench: --home DIR is needed\n");
        return 2;
    }
    vemo::platform::setAppFolder(home);

    // The window's long work runs on a worker; this waits on the window's thread for its end.
    auto waitForEnd = [](const vemo::library::LibraryManager& manager) {
        while (manager.work() != vemo::library::LibraryManager::Work::None)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };

    auto dialogs = std::make_shared<NoDialogs>();
    vemo::library::LibraryContext context;
    context.setting = [&mode](int n) { return n == 1 ? mode : QStringLiteral("0"); };
    context.dialogs = dialogs;
    context.preview = [](const QString&, const QString&) {};

    // For information: the scan alone in this process, as the window runs it minus the window.
    {
        vemo::catalogue::SongCatalogue songs;
        QElapsedTimer t;
        t.start();
        if (!vemo::catalogue::load_file(songs, home, static_cast<int>(mode.toDouble())).ok()) {
            std::fprintf(stderr, "library_bench: the scan failed\n");
            return 1;
        }
        std::printf("scan %lld\n", t.elapsed());
    }

    // From the menu's call to the filled list: construction, showing, then the 1 ms timer's scan.
    QElapsedTimer clock;
    clock.start();
    auto* window = new vemo::library::frm_musicmanage(context);
    window->tmr_fileload->stop();
    window->show();
    const vemo::library::LibraryManager& manager = window->manager();
    window->onFileloadTick();
    waitForEnd(manager);
    const qint64 openMs = clock.elapsed();
    if (!dialogs->error.isEmpty() || manager.songList().rowCount() == 0) {
        std::fprintf(stderr, "library_bench: the scan failed: %s\n", qPrintable(dialogs->error));
        return 1;
    }
    std::printf("open %lld songs %lld\n", openMs, static_cast<long long>(manager.songList().rowCount()));
    std::fflush(stdout);

    // A text found nowhere makes every song test all three fields; a common one fills the results.
    for (const QString& text : {QStringLiteral("zzz"), QStringLiteral("夢"), QStringLiteral("a")}) {
        std::vector<double> windowTimes, floorTimes;
        int hits = 0, floorHits = 0;
        for (int i = 0; i < searches; ++i) {
            window->txt_narrow->setFocus();
            window->txt_narrow->setText(text);
            QElapsedTimer t;
            t.start();
            window->search_keyword();
            waitForEnd(manager);
            windowTimes.push_back(t.nsecsElapsed() / 1e6);
            hits = manager.searchResults().rowCount();
            window->closeSearch();
            floorTimes.push_back(floorMs(manager.catalogue(), manager.songList().numbers(), text, &floorHits));
        }
        if (hits != floorHits) {
            std::fprintf(stderr, "library_bench: %d hits, the bare loop found %d\n", hits, floorHits);
            return 1;
        }
        std::printf("search %s window %.1f hits %d floor %.1f\n", qPrintable(text), median(windowTimes), hits,
                    median(floorTimes));
    }
    std::fflush(stdout);
    delete window;
    return 0;
}
