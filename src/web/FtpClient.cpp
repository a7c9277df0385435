#include "web/FtpClient.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <curl/curl.h>

#include "platform/TextCodec.h"
#include "web/CurlGlobal.h"

namespace vemo::web {

namespace {

// A remote path as it goes into an ftp:// URL: every segment percent-encoded (CP932 when it
// holds the text, as the service's server expects, else UTF-8), "/" kept between segments.
QByteArray encodePath(const QString& path)
{
    const QByteArray bytes =
        platform::cp932CanHold(path) ? platform::encodeCp932(path) : path.toUtf8();
    return bytes.toPercentEncoding("/");
}

Error curlError(CURLcode code)
{
    return Error{int(code), QString::fromUtf8(curl_easy_strerror(code))};
}

size_t discardBody(char*, size_t size, size_t count, void*)
{
    return size * count;
}

}  // namespace

FtpClient::FtpClient() = default;

FtpClient::~FtpClient()
{
    close();
}

Status FtpClient::openSession()
{
    ensureCurlGlobalInit();
    close();
    curl_ = curl_easy_init();
    if (!curl_)
        return curlError(CURLE_FAILED_INIT);
    return {};
}

QByteArray FtpClient::urlFor(const QString& pathInUrl) const
{
    // A leading "%2F" makes the path absolute: libcurl then changes to it from the root,
    // not from the login folder.
    QByteArray hostPart = host_.toUtf8();
    if (host_.contains(u':') && !host_.startsWith(u'['))
        hostPart = '[' + hostPart + ']';  // IPv6 literal
    const QByteArray base = "ftp://" + hostPart + ':' + QByteArray::number(port_) + '/';
    if (pathInUrl.isEmpty())
        return base;  // log in only, no change of folder
    return base + "%2F" + encodePath(pathInUrl);
}

Status FtpClient::perform(const QString& pathInUrl, bool upload)
{
    CURL* h = static_cast<CURL*>(curl_);
    const QByteArray url = urlFor(pathInUrl);
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_UPLOAD, upload ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_NOBODY, upload ? 0L : 1L);
    const CURLcode rc = curl_easy_perform(h);
    if (rc != CURLE_OK)
        return curlError(rc);
    return {};
}

Status FtpClient::connect(const QString& host, int port, const QString& user, const QString& password,
                          int timeoutSeconds)
{
    connected_ = false;
    if (!curl_)
        return curlError(CURLE_FAILED_INIT);
    static const QString notInHost = QStringLiteral("/@?#\\ \t\r\n");
    const bool badHost = host.isEmpty() || std::any_of(host.begin(), host.end(), [](QChar c) {
                             return notInHost.contains(c);
                         });
    if (badHost)
        return curlError(CURLE_URL_MALFORMAT);
    if (password.isEmpty())
        return curlError(CURLE_LOGIN_DENIED);
    host_ = host;
    port_ = port;
    timeoutSeconds_ = timeoutSeconds < 1 ? 1 : timeoutSeconds;
    CURL* h = static_cast<CURL*>(curl_);
    const QByteArray userBytes = user.toUtf8();
    const QByteArray passwordBytes = password.toUtf8();
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(h, CURLOPT_USERNAME, userBytes.constData());  // copied by libcurl
    curl_easy_setopt(h, CURLOPT_PASSWORD, passwordBytes.constData());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_NOPROXY, "*");  // direct access
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, long(timeoutSeconds_));
    curl_easy_setopt(h, CURLOPT_TIMEOUT, long(timeoutSeconds_));
    curl_easy_setopt(h, CURLOPT_ACCEPTTIMEOUT_MS, long(timeoutSeconds_) * 1000L);
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(timeoutSeconds_));
    curl_easy_setopt(h, CURLOPT_FTPPORT, "-");  // active mode, on the control connection's address
    curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(h, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_NONE));
    curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 1L);  // ASCII
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, discardBody);
    folder_.clear();
    Status loggedIn = perform(QString(), false);
    connected_ = loggedIn.ok();
    return loggedIn;
}

Status FtpClient::changeFolder(const QString& folder)
{
    if (!connected_)
        return curlError(CURLE_FAILED_INIT);
    QString path = folder;
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    if (!path.isEmpty() && !path.endsWith(u'/'))
        path += u'/';
    Status changed = perform(path, false);
    if (changed)
        folder_ = path;
    return changed;
}

Status FtpClient::putFile(const QString& localPath, const QString& remoteName)
{
    if (!connected_)
        return curlError(CURLE_FAILED_INIT);
    std::FILE* in = std::fopen(QFile::encodeName(localPath).constData(), "rb");
    if (!in)
        return curlError(CURLE_READ_ERROR);
    CURL* h = static_cast<CURL*>(curl_);
    std::fseek(in, 0, SEEK_END);
    const long size = std::ftell(in);
    std::rewind(in);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, nullptr);  // fread from READDATA
    curl_easy_setopt(h, CURLOPT_READDATA, in);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(size < 0 ? 0 : size));
    // A long list on a slow line may take longer than the time-out in all: the transfer fails
    // only when it stalls for that long.
    curl_easy_setopt(h, CURLOPT_TIMEOUT, 0L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(timeoutSeconds_));
    Status stored = perform(folder_ + remoteName, true);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, long(timeoutSeconds_));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 0L);
    curl_easy_setopt(h, CURLOPT_READDATA, nullptr);
    std::fclose(in);
    return stored;
}

void FtpClient::close()
{
    if (curl_)
        curl_easy_cleanup(static_cast<CURL*>(curl_));  // sends QUIT on an open connection
    curl_ = nullptr;
    connected_ = false;
    folder_.clear();
}

}  // namespace vemo::web
