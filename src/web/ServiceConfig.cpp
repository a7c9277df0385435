/*
 * Turns the [service] section of an INI file into a ServiceConfig whose members start at their
 * defaults, so an absent or rejected entry leaves its default standing. load finds the path,
 * writes the default text when there is no file, and otherwise hands the file's text to parse. The
 * address checks and webUrl then work on the loaded values alone. Nothing is cached: load goes to
 * the disk each time, so an edited file counts from the next call.
 */
#include "web/ServiceConfig.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/IniText.h"
#include "platform/TextCodec.h"
#include "platform/TextFile.h"

namespace vemo::web {

namespace {

// A host that names a real server: not empty and not under the reserved ".invalid" domain.
bool isRealHost(QString host)
{
    // Trailing dots go first: "vemo-service.invalid." is the same host in fully qualified form and
    // would otherwise pass the suffix test.
    while (host.endsWith(u'.'))
        host.chop(1);
    host = host.toLower();
    return !host.isEmpty() && host != u"invalid" && !host.endsWith(QStringLiteral(".invalid"));
}

bool readNumber(const QString& value, int min, int max, int* out)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    // *out is written only after this test, so "abc" or a port of 70000 leaves the caller's
    // default untouched.
    if (!ok || n < min || n > max)
        return false;
    *out = n;
    return true;
}

// Creates the file only if it does not exist, with owner-only permissions from the start.
bool createPrivateFile(const QString& path, const QByteArray& bytes)
{
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL makes the open fail if the path exists by now, so a file that appeared after load's
    // check is not overwritten.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::fchmod(fd, 0600);  // the umask may only have removed bits; make it exact
    qsizetype done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        // write may take fewer bytes than offered; done advances by what was taken and the loop
        // offers the rest.
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        done += n;
    }
    // close can report a write error that surfaced late, so its result counts as well.
    if (::close(fd) != 0)
        ok = false;
    // A partial file must not stay: the next load would find it and parse it instead of writing
    // the defaults again.
    if (!ok)
        ::unlink(native.constData());
    return ok;
}

}  // namespace

QString ServiceConfig::filePath(const QString& appFolder)
{
    return appFolder + QStringLiteral("/system/service.ini");
}

QString ServiceConfig::defaultFileText()
{
    // The values come from a default-constructed object, so the file's text follows the member
    // initialisers when they change.
    const ServiceConfig d;
    const QStringList lines = {
        QStringLiteral(
            "; vemo web service: the addresses of the service's servers and the song-list"),
        QStringLiteral("; upload account. Fill in the values the service's operator gave you."),
        QStringLiteral(
            "; Keep this file readable by its owner only: it holds the upload password."),
        QStringLiteral("[service]"),
        QStringLiteral("web=") + d.web,
        QStringLiteral("registration=") + d.registration,
        QStringLiteral("ftp_host=") + d.ftpHost,
        QStringLiteral("ftp_port=") + QString::number(d.ftpPort),
        QStringLiteral("ftp_user=") + d.ftpUser,
        QStringLiteral("ftp_password="),
        QStringLiteral("timeout=") + QString::number(d.timeoutSeconds),
        QStringLiteral("update_retry_ms=") + QString::number(d.updateRetryMs),
    };
    return platform::joinLinesCrLf(lines);
}

ServiceConfig ServiceConfig::parse(const QString& text)
{
    ServiceConfig c;
    for (const auto& [key, value] : platform::iniSectionEntries(text, u"service")) {
        if (key == u"web")
            c.web = value;
        else if (key == u"registration")
            c.registration = value;
        else if (key == u"ftp_host")
            c.ftpHost = value;
        else if (key == u"ftp_port")
            readNumber(value, 1, 65535, &c.ftpPort);
        else if (key == u"ftp_user")
            c.ftpUser = value;
        else if (key == u"ftp_password")
            c.ftpPassword = value;
        else if (key == u"timeout")
            readNumber(value, 1, 3600, &c.timeoutSeconds);
        else if (key == u"update_retry_ms")
            readNumber(value, 1, 24 * 60 * 60 * 1000, &c.updateRetryMs);
    }
    return c;
}

ServiceConfig ServiceConfig::load(const QString& appFolder)
{
    const QString path = filePath(appFolder);
    if (!QFile::exists(path)) {
        // The result is not needed: the defaults are returned whether or not the file could be
        // written.
        createPrivateFile(path, platform::encodeText(defaultFileText()));
        return ServiceConfig{};
    }
    const auto text = platform::readText(path, 1024 * 1024);
    if (!text)
        return ServiceConfig{};
    return parse(*text);
}

QString ServiceConfig::webUrl(const QString& pathAndQuery) const
{
    QString base = web;
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + pathAndQuery;
}

}  // namespace vemo::web

namespace vemo::web {

bool ServiceConfig::webConfigured() const
{
    // An address without a scheme parses as a path with an empty host, so it counts as not
    // configured.
    const QUrl url(web.trimmed(), QUrl::StrictMode);
    return url.isValid() && isRealHost(url.host());
}

bool ServiceConfig::ftpConfigured() const { return isRealHost(ftpHost.trimmed()); }

}  // namespace vemo::web
