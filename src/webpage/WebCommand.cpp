/*
 * Starts the reservation server from the command line, prints where to reach it, and blocks until
 * a stop signal. Settings, the folder lock, the journal and the song list come first, and a
 * failure in any of them ends the command before a port is opened. Afterwards the calling thread
 * runs the Qt event loop, whose timer moves requests on through the desk, while one thread runs
 * the server and another waits for the signal. All of them share the one WebDesk, so it has to
 * outlive the server and both threads.
 */
#include "webpage/WebCommand.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QTimer>
#include <algorithm>
#include <thread>

#include "webpage/Front.h"
#include "webpage/QrCode.h"
#include "webpage/WebDesk.h"
#include "webpage/WebServer.h"
#include "webpage/WebSettings.h"

namespace vemo::webpage {

QStringList pageAddresses(const QString& host, int port)
{
    // The closing slash matters: the caller appends "admin" straight to the first address.
    const QString suffix = QStringLiteral(":%1/").arg(port);
    if (host != QLatin1String("0.0.0.0") && !host.isEmpty())
        return {QStringLiteral("http://") + host + suffix};
    QStringList outside, loopback;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (ifaddrs* a = list; a; a = a->ifa_next) {
            // An interface can be listed without an address, so the pointer is tested before its
            // family is read.
            if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
                continue;
            char text[INET_ADDRSTRLEN] = {};
            const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
            if (!inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
                continue;
            // The address is stored in network byte order; after ntohl its top byte is the first
            // number of the dotted form, and 127 there means loopback.
            const QString url = QStringLiteral("http://") + QString::fromLatin1(text) + suffix;
            ((ntohl(in->sin_addr.s_addr) >> 24) == 127 ? loopback : outside) << url;
        }
        freeifaddrs(list);
    }
    outside.removeDuplicates();
    loopback.removeDuplicates();
    // Loopback goes last because the caller draws the first address as the QR code, and a phone
    // cannot reach this machine through loopback.
    return outside + loopback;
}

QString qrBlocks(const QString& text)
{
    const QrModules code = qrModules(text);
    if (code.width == 0)
        return {};
    constexpr int quiet = 2;
    // Shifted by the quiet zone, coordinates in the margin fall outside the code, where isDark
    // answers false, so the margin is drawn light.
    const auto dark = [&](int x, int y) { return code.isDark(x - quiet, y - quiet); };
    QString out;
    const int size = code.width + 2 * quiet;
    for (int y = 0; y < size; y += 2) {
        for (int x = 0; x < size; ++x) {
            const bool top = !dark(x, y);
            // With an odd size the last line has no lower row: a code 21 modules wide gives size
            // 25 and 13 lines, the last using upper halves only.
            const bool bottom = y + 1 < size ? !dark(x, y + 1) : false;
            out += top && bottom ? u'█' : top ? u'▀' : bottom ? u'▄' : u' ';
        }
        out += u'\n';
    }
    return out;
}

// Returns 2 for bad arguments, 1 when something fails to start and 0 after a normal stop. A
// QCoreApplication must already exist.
int runWebCommand(const QStringList& args, const WebCommandSetup& setup, QTextStream& out, QTextStream& err)
{
    QString listen;
    for (qsizetype i = 0; i < args.size(); ++i) {
        // A --listen without a value after it falls through to the usage text; when the option is
        // repeated, the last one wins.
        if (args.at(i) == QLatin1String("--listen") && i + 1 < args.size()) {
            listen = args.at(++i);
        } else if (args.at(i).startsWith(QLatin1String("--listen="))) {
            listen = args.at(i).mid(9);
        } else {
            err << "使い方: vemo " << kWebUsage << Qt::endl;
            return 2;
        }
    }

    bool created = false;
    auto settings = WebSettings::loadOrCreate(setup.appFolder, &created);
    if (!settings.ok()) {
        err << "エラー: " << settings.message() << Qt::endl;
        return 1;
    }
    QString host = settings->listenHost;
    int port = settings->listenPort;
    // The option replaces the address for this run only; the settings are not saved with it.
    if (!listen.isEmpty() && !parseListenAddress(listen, host, port)) {
        err << "エラー: --listen の値が正しくありません：" << listen << Qt::endl;
        return 2;
    }
    if (created)
        out << "設定ファイルを作りました：" << WebSettings::filePath(setup.appFolder) << Qt::endl;

    // One page per application folder: two would hand the same journal over twice.
    QDir().mkpath(setup.appFolder + QStringLiteral("/system"));
    // Held until this function returns, so it also covers the final tick after the server has
    // stopped.
    QLockFile running(setup.appFolder + QStringLiteral("/system/web.lock"));
    if (!running.tryLock(0)) {
        err << "エラー: " << setup.appFolder << " ではすでに vemo web が動いています" << Qt::endl;
        return 1;
    }

    WebDesk desk(setup.appFolder, setup.onlineFolder, settings.value());
    if (const Status started = desk.start(); !started.ok()) {
        err << "エラー: " << started.message() << Qt::endl;
        return 1;
    }
    out << "曲リストを読み込んでいます..." << Qt::endl;
    if (const Status loaded = desk.loadCatalogue(setup.numberingMode, setup.startMode); !loaded.ok()) {
        err << "エラー: " << loaded.message() << Qt::endl;
        return 1;
    }

    // SIGINT and SIGTERM are taken by one thread (sigwait); every other thread blocks them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit the mask of the thread that creates them, so this has to come before any
    // thread is started; an unblocked one could let the signal end the process without the orderly
    // stop below.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Room for the server's connections: a desktop's usual 1024 descriptors would stop it short
    // of its own limit.
    rlimit files{};
    // Only the soft limit is raised, never past the hard one: 1024 with a hard limit of 2048
    // becomes 2048. If it fails, the server simply runs with what it has.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 4096 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4096);
        setrlimit(RLIMIT_NOFILE, &files);
    }

    // Lets the server reload the song list while running; an empty string means success.
    WebServer server(desk, [&desk, &setup] {
        const Status loaded = desk.loadCatalogue(setup.numberingMode, setup.startMode);
        return loaded.ok() ? QString() : loaded.message();
    });
    const int bound = server.bind(host, port);
    if (bound < 0) {
        err << "エラー: " << host << ":" << port << " で待ち受けられません（ほかのプログラムが使っていませんか）" << Qt::endl;
        return 1;
    }

    // Behind a proxy the guests' address is the public one: it alone is printed and drawn.
    const auto front = Front::make(desk.settings().trustedProxies, desk.settings().publicUrl, nullptr);
    const QStringList addresses =
        front && front->publicUrl ? QStringList{front->publicUrl->url()} : pageAddresses(host, bound);
    out << "予約ページ（" << desk.songs()->size() << "曲）：" << Qt::endl;
    for (const QString& a : addresses)
        out << "  " << a << Qt::endl;
    if (!addresses.isEmpty())
        out << qrBlocks(addresses.first());
    const QString operatorPage = (addresses.isEmpty() ? QString() : addresses.first()) + QStringLiteral("admin");
    out << "運営ページ：" << operatorPage << "  暗証番号：" << desk.settings().pin << Qt::endl;
    QString operatorKey = desk.operatorKey();
    const auto operatorLink = [&operatorPage](const QString& key) { return operatorPage + QStringLiteral("/key?k=") + key; };
    out << kOperatorLinkLine << operatorLink(operatorKey) << Qt::endl;
    if (!desk.showTakesRequests())
        out << "注意：system/setlist.txt がないため、ショーはWebからの予約を受け付けません。"
               "お客さまのページには「受付停止」と表示します。"
            << Qt::endl;
    if (!desk.switchedOpen())
        out << "予約の受付は止まっています（運営ページで始められます）。" << Qt::endl;
    out << "Ctrl+C で終了します。" << Qt::endl;

    std::thread serving([&server] { server.run(); });
    std::thread signalWaiter([&stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        // Queued, so quit runs on the event loop's own thread, and a signal that arrives before
        // exec() still ends the loop once it starts.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    });

    QTimer handOver;
    handOver.setInterval(250);
    // A hand-over that cannot go on is said once when it starts and once when it ends.
    QString problem;
    QObject::connect(&handOver, &QTimer::timeout, [&desk, &problem, &out, &operatorKey, &operatorLink] {
        desk.tick();
        // A used link is replaced: the next one is given at once.
        if (const QString key = desk.operatorKey(); key != operatorKey) {
            operatorKey = key;
            out << kOperatorLinkLine << operatorLink(key) << Qt::endl;
        }
        const QString now = desk.handOverProblem();
        // Texts are compared, so a change from one problem to another is printed too.
        if (now == problem)
            return;
        if (!now.isEmpty())
            out << kStalledLine << now << Qt::endl;
        else
            out << kFlowingLine << Qt::endl;
        problem = now;
    });
    handOver.start();
    QCoreApplication::exec();

    handOver.stop();
    // run() may not have started listening yet, and stop() only ends a running server.
    for (int i = 0; i < 500 && !server.isRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The wait above lasts at most 500 × 10 ms, five seconds. Stopping comes before the join,
    // which returns only once run() has ended.
    server.stop();
    serving.join();
    signalWaiter.join();
    desk.tick();  // one last step, so that nothing half done waits for the next start
    out << "予約ページを終了しました。" << Qt::endl;
    return 0;
}

}  // namespace vemo::webpage
