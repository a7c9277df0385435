// The show window as its own process, for the crash test under Xvfb: opens the show as the main
// window's "通常起動(&R)" does (the real video surface, Qt's message boxes, the list window) on
// the application folder given, and reports on stdout what the test cannot see from outside:
//   pos <seconds> <file name>   every 250 ms, the player's position and file
//   list <column>               the reservation list's left column whenever it changes ("|" for
//                               its line breaks)
//   ended                       the show has ended
#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <clocale>
#include <cstdio>

#include "platform/AppFolder.h"
#include "platform/QtTranslations.h"
#include "player/VideoSurface.h"
#include "show/ui/frm_playing.h"
#include "show/ui/frm_run.h"

int main(int argc, char** argv)
{
    vemo::player::VideoSurface::prepareApplication();
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    vemo::platform::installQtTranslations();  // the message boxes' buttons in Japanese, as in vemo
    app.setQuitOnLastWindowClosed(false);
    if (argc < 2)
        return 2;
    vemo::platform::setAppFolder(QString::fromLocal8Bit(argv[1]));
    const QStringList settings{QStringLiteral("guest"), QStringLiteral("0"), QStringLiteral("0"),
                               QStringLiteral("0"),     QStringLiteral("0"), QStringLiteral("web/vemo")};
    vemo::show::RunOptions options;
    options.settingsEntry = [settings](int n) { return settings.value(n); };
    options.onEnded = [] {
        std::printf("ended\n");
        std::fflush(stdout);
        QTimer::singleShot(200, qApp, &QCoreApplication::quit);
    };
    vemo::show::frm_run* window = vemo::show::frm_run::open(options);
    QPointer<vemo::show::frm_run> show(window);
    QString lastList;
    QTimer report;
    report.setInterval(250);
    QObject::connect(&report, &QTimer::timeout, [&] {
        if (!show)
            return;
        vemo::player::VideoPlayer& player = show->gomMain();
        std::printf("pos %.3f %s\n", player.position(), QFileInfo(player.mediaFile()).fileName().toUtf8().constData());
        const QString list =
            show->playing()->lbl_list[0]->text().replace(QLatin1String("\r\n"), QLatin1String("|")).replace(u'\n', u'|');
        if (list != lastList) {
            lastList = list;
            std::printf("list %s\n", list.toUtf8().constData());
        }
        std::fflush(stdout);
    });
    report.start();
    return app.exec();
}
