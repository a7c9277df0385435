#pragma once
// The URL fetch every request to the service's web server goes through: set RequestUrl, then
// OpenRequest returns the reply body as text. An empty text means failure (no connection, a
// time-out, an HTTP status of 400 or above, a reply too large), and every caller treats it so.
//
// The request is a plain HTTP(S) GET that follows redirects (to http and https only) and blocks
// the calling thread until the whole body has arrived or the time-out has passed.
#include <QByteArray>
#include <QString>

namespace vemo::web {

// Largest body OpenRequest accepts; a larger reply counts as a failure.
inline constexpr qint64 kMaxReplyBytes = 16 * 1024 * 1024;

// Percent-encodes one value for a query: every byte but A-Z a-z 0-9 - . _ ~ becomes %XX, so a
// value like "a&mode=dl" cannot add keys to the request. The value is sent in CP932 when CP932
// holds it (the service's own code page), otherwise in UTF-8.
QString queryValue(const QString& value);

// Turns a reply body into text: by the charset the Content-Type names, when it names one;
// otherwise by the program's codec rules (UTF-8 byte-order mark, valid UTF-8, else CP932).
QString decodeBody(const QByteArray& body, const QByteArray& contentType);

class UrlFetch {
public:
    explicit UrlFetch(int timeoutSeconds = 10);

    // Seconds one request may take in all (connecting included); at least 1.
    void setTimeoutSeconds(int seconds);
    int timeoutSeconds() const { return timeoutSeconds_; }

    // The full URL the next OpenRequest asks for.
    void RequestUrl(const QString& url) { url_ = url; }
    const QString& RequestUrl() const { return url_; }

    // GETs the URL last set; the whole body as text, or an empty text on any failure.
    QString OpenRequest();

private:
    QString url_;
    int timeoutSeconds_ = 10;
};

}  // namespace vemo::web
