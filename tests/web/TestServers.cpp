/*
 * Runs Python scripts as child processes and exchanges data with them through a pipe and files. A
 * child prints its port once on standard output, and the constructor waits for that line. From
 * then on ServiceServer sets the answers by rewriting replies.json in its temporary folder and
 * learns what was asked from requests.log there, while FtpServer shares a served folder and a log
 * with its child. Log contents are not cached, so a query reads the file as it stands at that
 * moment.
 */
#include "web/TestServers.h"

#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vemo::test {

namespace {

// VEMO_SOURCE_DIR has to hold the root of the source tree; when it is unset the path starts at
// /tests/web/.
QString scriptPath(const QString& script)
{
    return qEnvironmentVariable("VEMO_SOURCE_DIR") + QStringLiteral("/tests/web/") + script;
}

}  // namespace

int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname then reads the choice back into addr.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    // Still 0 when bind or getsockname failed.
    return port;
}

ServerProcess::ServerProcess(const QString& script, const QStringList& args)
{
    process_.setProgram(QStringLiteral("/usr/bin/python3"));
    process_.setArguments(QStringList{scriptPath(script)} + args);
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.start();
    if (!process_.waitForStarted(10000))
        return;
    QByteArray out;
    QDeadlineTimer deadline(15000);
    // The line can arrive in pieces, so output is collected until a newline is there, the process
    // has ended or the time is up.
    while (!deadline.hasExpired() && !out.contains('\n')) {
        if (process_.state() != QProcess::Running)
            break;
        // The time can run out between the loop's test and this call, hence the minimum of 1 ms.
        process_.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        out += process_.readAllStandardOutput();
    }
    // "PORT 8123\n" is cut to "PORT 8123", and mid(5) leaves "8123".
    const QByteArray line = out.left(out.indexOf('\n')).trimmed();
    if (line.startsWith("PORT "))
        port_ = line.mid(5).toInt();
}

ServerProcess::~ServerProcess()
{
    stop();
}

void ServerProcess::stop() { vemo::test::endProcess(process_); }

ServiceServer::ServiceServer()
{
    // control_ is declared before process_, so on destruction the server ends before its folder is
    // removed.
    process_ = std::make_unique<ServerProcess>(QStringLiteral("service_server.py"),
                                               QStringList{control_.path()});
}

QString ServiceServer::base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(process_->port());
}

void ServiceServer::reply(const QString& mode, const QByteArray& body, int status,
                          const QByteArray& contentType, double delaySeconds,
                          const QString& location)
{
    QJsonObject r;
    r[QStringLiteral("status")] = status;
    // Hex carries any bytes through JSON unchanged, an empty body included.
    r[QStringLiteral("body_hex")] = QString::fromLatin1(body.toHex());
    r[QStringLiteral("content_type")] = QString::fromLatin1(contentType);
    r[QStringLiteral("delay")] = delaySeconds;
    r[QStringLiteral("location")] = location;
    replies_[mode] = r;
    // The whole set is written each time, so answers given earlier for other modes stay in force.
    QFile f(control_.filePath(QStringLiteral("replies.json")));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(QJsonDocument(replies_).toJson());
}

QList<QJsonObject> ServiceServer::requests() const
{
    QList<QJsonObject> out;
    QFile f(control_.filePath(QStringLiteral("requests.log")));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    // The log holds one JSON object per line; the empty piece after the last newline is skipped.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            out.append(QJsonDocument::fromJson(line).object());
    return out;
}

QStringList ServiceServer::modes() const
{
    QStringList out;
    // A request without a mode gives an empty string, so positions match those in requests().
    for (const QJsonObject& r : requests())
        out.append(
            r.value(QStringLiteral("params")).toObject().value(QStringLiteral("mode")).toString());
    return out;
}

void ServiceServer::clearRequests()
{
    QFile::remove(control_.filePath(QStringLiteral("requests.log")));
}

FtpServer::FtpServer(const QString& user, const QString& password, const QString& permissions)
{
    // The folder has to exist before the server that serves it starts.
    QDir().mkpath(dir_.filePath(QStringLiteral("root")));
    process_ = std::make_unique<ServerProcess>(
        QStringLiteral("ftp_server.py"),
        QStringList{dir_.filePath(QStringLiteral("root")), user, password,
                    dir_.filePath(QStringLiteral("ftp.log")), permissions});
}

QString FtpServer::root(const QString& relative) const
{
    const QString r = dir_.filePath(QStringLiteral("root"));
    return relative.isEmpty() ? r : r + u'/' + relative;
}

QString FtpServer::log() const
{
    QFile f(dir_.filePath(QStringLiteral("ftp.log")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

}  // namespace vemo::test
