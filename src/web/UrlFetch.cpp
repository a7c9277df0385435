/*
 * Fetches one URL with a blocking libcurl GET and turns the body into text. OpenRequest makes a
 * new handle for each call, onBody collects the chunks in a Reply on its stack, and decodeBody
 * picks the codec from the Content-Type. Failures come back as an empty string, so a successful
 * reply with an empty body looks the same to the caller. queryValue serves the other direction and
 * encodes a single value before it is joined into a URL.
 */
#include "web/UrlFetch.h"

#include <QByteArrayList>
#include <QStringDecoder>
#include <curl/curl.h>
#include <memory>

#include "platform/TextCodec.h"
#include "web/CurlGlobal.h"

namespace vemo::web {

namespace {

struct Reply {
    QByteArray body;
    QByteArray contentType;
    bool tooLarge = false;
};

size_t onBody(char* data, size_t size, size_t count, void* userdata)
{
    auto* reply = static_cast<Reply*>(userdata);
    const size_t n = size * count;
    // libcurl calls this for each chunk, so the limit is tested on the running total before
    // appending, and body never grows past kMaxReplyBytes.
    if (reply->body.size() + qint64(n) > kMaxReplyBytes) {
        reply->tooLarge = true;
        return 0;  // makes libcurl stop with a write error
    }
    reply->body.append(data, qsizetype(n));
    return n;
}

// The charset parameter of a Content-Type value, lower-cased, without quotes; empty when none.
QByteArray charsetOf(const QByteArray& contentType)
{
    // For `text/html; Charset="Shift_JIS"` the first part has no "=" and is skipped, and the
    // second yields shift_jis.
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray p = part.trimmed();
        const int eq = p.indexOf('=');
        if (eq < 0 || p.left(eq).trimmed().toLower() != "charset")
            continue;
        QByteArray value = p.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value.trimmed().toLower();
    }
    return {};
}

bool isShiftJisName(const QByteArray& name)
{
    // Servers that say Shift_JIS send Microsoft's variant in practice.
    static const QByteArray names[] = {"shift_jis",   "shift-jis", "sjis",  "x-sjis",
                                       "windows-31j", "cp932",     "ms932", "ms_kanji"};
    for (const QByteArray& n : names)
        if (name == n)
            return true;
    return false;
}

}  // namespace

QString queryValue(const QString& value)
{
    // The code page is chosen for the value as a whole, never per character: "あ" alone becomes
    // %82%A0, but beside a character CP932 lacks it is sent as %E3%81%82.
    const QByteArray bytes =
        platform::cp932CanHold(value) ? platform::encodeCp932(value) : value.toUtf8();
    return QString::fromLatin1(bytes.toPercentEncoding());
}

QString decodeBody(const QByteArray& body, const QByteArray& contentType)
{
    const QByteArray charset = charsetOf(contentType);
    if (charset.isEmpty())
        return platform::decodeText(body);
    if (isShiftJisName(charset))
        return platform::decodeCp932(body);
    if (charset == "utf-8" || charset == "utf8") {
        QStringDecoder dec(QStringConverter::Utf8);  // drops a byte-order mark
        return dec.decode(body);
    }
    QStringDecoder dec(charset.constData());
    // A charset name Qt has no decoder for is treated as if none had been given.
    if (!dec.isValid())
        return platform::decodeText(body);
    return dec.decode(body);
}

UrlFetch::UrlFetch(int timeoutSeconds)
{
    setTimeoutSeconds(timeoutSeconds);
}

void UrlFetch::setTimeoutSeconds(int seconds)
{
    // libcurl takes a time-out of 0 as no limit at all, so smaller values are raised to 1.
    timeoutSeconds_ = seconds < 1 ? 1 : seconds;
}

QString UrlFetch::OpenRequest()
{
    ensureCurlGlobalInit();
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        return {};
    CURL* h = curl.get();
    Reply reply;
    const QByteArray url = url_.toUtf8();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    // Both lists are needed: this one covers the configured address, the next one the targets of
    // redirects. Other schemes, such as file:, are refused.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    // Keeps libcurl from using signals for its time-outs, which a program with several threads
    // needs; the upload fetches from a background job.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, long(timeoutSeconds_));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, long(timeoutSeconds_));
    // The local machine is never reached through a proxy.
    curl_easy_setopt(h, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);

    if (curl_easy_perform(h) != CURLE_OK || reply.tooLarge)
        return {};
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // libcurl reports CURLE_OK for a 404 as well, so without this test an error page would pass as
    // a reply.
    if (status >= 400)
        return {};
    // Stays null when the reply has no Content-Type. The string belongs to the handle, so it is
    // copied while the handle still exists.
    const char* type = nullptr;
    curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type);
    return decodeBody(reply.body, type ? QByteArray(type) : QByteArray());
}

}  // namespace vemo::web
