/*
 * Turns the address texts a request carries into one comparable form and decides from them who the
 * client is. An address becomes 16 bytes, with IPv4 held as IPv4-mapped IPv6, so one prefix
 * comparison serves both families. Front::make builds the trusted ranges and the public URL from
 * the settings. Front::client then walks the forwarded hops, passing each through normalAddress
 * and trusts until one is not ours. Nothing here keeps state between calls.
 */
#include "webpage/Front.h"

#include <arpa/inet.h>

#include <QUrl>
#include <cstring>

namespace vemo::webpage {

namespace {

bool toBytes(const QString& address, unsigned char out[16])
{
    const QByteArray text = address.toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, text.constData(), &v4) == 1) {
        std::memset(out, 0, 16);
        out[10] = out[11] = 0xff;
        std::memcpy(out + 12, &v4, 4);
        return true;
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.constData(), &v6) == 1) {
        std::memcpy(out, &v6, 16);
        return true;
    }
    return false;
}

bool isMappedV4(const unsigned char b[16])
{
    for (int i = 0; i < 10; ++i)
        if (b[i])
            return false;
    return b[10] == 0xff && b[11] == 0xff;
}

}  // namespace

QString normalAddress(QString text)
{
    text = text.trimmed();
    // The size test keeps a lone quote, which both starts and ends the text, from being cut as a
    // pair.
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        text = text.mid(1, text.size() - 2).trimmed();
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close < 0)
            return {};
        // "[::1]:5678" has its bracket at index 4, so mid(1, 3) gives "::1"; what follows the
        // bracket is dropped.
        text = text.mid(1, close - 1);
    } else if (text.count(u':') == 1) {
        text = text.left(text.indexOf(u':'));  // IPv4 with a port
    }
    unsigned char b[16];
    if (!toBytes(text, b))
        return {};
    // INET6_ADDRSTRLEN has room for either family with its final zero. Going through bytes and
    // back gives equal addresses equal text, however they were spelled.
    char out[INET6_ADDRSTRLEN] = {};
    if (isMappedV4(b))
        inet_ntop(AF_INET, b + 12, out, sizeof out);
    else
        inet_ntop(AF_INET6, b, out, sizeof out);
    return QString::fromLatin1(out);
}

std::optional<AddressRange> AddressRange::parse(const QString& text)
{
    AddressRange r;
    const qsizetype slash = text.indexOf(u'/');
    const QString address = normalAddress(slash < 0 ? text : text.left(slash));
    if (address.isEmpty() || !toBytes(address, r.bytes))
        return std::nullopt;
    const bool v4 = isMappedV4(r.bytes);
    if (slash >= 0) {
        bool ok = false;
        const int bits = text.mid(slash + 1).trimmed().toInt(&ok);
        if (!ok || bits < 0 || bits > (v4 ? 32 : 128))
            return std::nullopt;
        // The prefix counts bits of the 16-byte form: /8 on IPv4 becomes 96 + 8 = 104. Without a
        // slash it stays 128, a single address.
        r.prefix = v4 ? 96 + bits : bits;
    }
    return r;
}

bool AddressRange::contains(const QString& address) const
{
    unsigned char b[16];
    if (!toBytes(normalAddress(address), b))
        return false;
    const int whole = prefix / 8;
    if (std::memcmp(b, bytes, size_t(whole)) != 0)
        return false;
    if (const int rest = prefix % 8) {
        const unsigned char mask = static_cast<unsigned char>(0xff << (8 - rest));
        return (b[whole] & mask) == (bytes[whole] & mask);
    }
    return true;
}

// host is set only on success, while port is reset at once and may already hold a parsed value
// when false is returned.
bool splitHost(const QString& header, QString& host, int& port)
{
    QString h = header.trimmed().toLower();
    port = -1;
    QString rest;
    if (h.startsWith(u'[')) {
        const qsizetype close = h.indexOf(u']');
        if (close < 0)
            return false;
        rest = h.mid(close + 1);
        h = h.mid(1, close - 1);
    } else if (const qsizetype colon = h.lastIndexOf(u':'); colon >= 0) {
        if (h.indexOf(u':') != colon)
            return false;  // an IPv6 address without brackets
        rest = h.mid(colon);
        h = h.left(colon);
    }
    if (!rest.isEmpty()) {
        bool ok = false;
        // ok stays false when the rest does not start with a colon, so "[::1]8080" is refused, and
        // so is "host:" with no digits.
        port = rest.startsWith(u':') ? rest.mid(1).toInt(&ok) : -1;
        if (!ok || port < 0 || port > 65535)
            return false;
    }
    if (h.isEmpty())
        return false;
    // The colon is let through for IPv6 taken out of its brackets. Only the characters are
    // checked, not whether the name or address is well formed.
    for (QChar c : h)
        if (!(c.isLetterOrNumber() || c == u'.' || c == u'-' || c == u':' || c == u'_'))
            return false;
    host = h;
    return true;
}

std::optional<PublicUrl> PublicUrl::parse(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    PublicUrl p;
    p.scheme = url.scheme().toLower();
    if (p.scheme != QLatin1String("http") && p.scheme != QLatin1String("https"))
        return std::nullopt;
    p.host = url.host(QUrl::FullyEncoded).toLower();
    p.port = url.port(p.scheme == QLatin1String("https") ? 443 : 80);
    p.prefix = url.path(QUrl::FullyEncoded);
    // An empty path becomes "/" and "/room1" becomes "/room1/", so a relative path can be appended
    // directly.
    if (!p.prefix.startsWith(u'/'))
        p.prefix.prepend(u'/');
    if (!p.prefix.endsWith(u'/'))
        p.prefix += u'/';
    // Browsers read a link that starts with "//" as a host name, so a doubled slash is refused.
    if (p.prefix.contains(QLatin1String("//")) || p.prefix.contains(u'"') || p.prefix.contains(u'\''))
        return std::nullopt;
    return p;
}

// https with 443 gives no port, http with 443 gives ":443". IPv6 gets back the brackets that parse
// took off.
QString PublicUrl::origin() const
{
    const bool ownPort = port == (scheme == QLatin1String("https") ? 443 : 80);
    const QString h = host.contains(u':') ? u'[' + host + u']' : host;
    return scheme + QStringLiteral("://") + h + (ownPort ? QString() : QStringLiteral(":%1").arg(port));
}

QString PublicUrl::url() const { return origin() + prefix; }

// One bad item fails the whole, so a partly read proxy list is never returned. Empty items are
// skipped, and error may be null.
std::optional<Front> Front::make(const QString& trustedProxies, const QString& publicUrl, QString* error)
{
    Front f;
    for (const QString& part : trustedProxies.split(u',', Qt::SkipEmptyParts)) {
        const QString t = part.trimmed();
        if (t.isEmpty())
            continue;
        const auto range = AddressRange::parse(t);
        if (!range) {
            if (error)
                *error = QStringLiteral("trusted_proxies の値が正しくありません：") + t;
            return std::nullopt;
        }
        f.trusted.push_back(*range);
    }
    if (!publicUrl.trimmed().isEmpty()) {
        f.publicUrl = PublicUrl::parse(publicUrl);
        if (!f.publicUrl) {
            if (error)
                *error = QStringLiteral("public_url の値が正しくありません：") + publicUrl.trimmed();
            return std::nullopt;
        }
    }
    return f;
}

// Text that is not an address is in no range, and an empty list trusts nobody.
bool Front::trusts(const QString& peer) const
{
    for (const AddressRange& r : trusted)
        if (r.contains(peer))
            return true;
    return false;
}

QString Front::client(const QString& peer, const QStringList& forwardedFor, const QStringList& forwarded) const
{
    if (!trusts(peer))
        return peer;
    // Each proxy appends the address it took the request from: the right end is the one our own
    // proxy wrote, and everything left of the first untrusted hop is the client's to invent.
    QStringList hops;
    // Forwarded is read only when there is no X-Forwarded-For at all; the two are not mixed.
    if (!forwardedFor.isEmpty()) {
        for (const QString& header : forwardedFor)
            hops += header.split(u',');
    } else {
        for (const QString& header : forwarded) {
            for (const QString& element : header.split(u',')) {
                QString found;
                for (const QString& pair : element.split(u';')) {
                    const qsizetype eq = pair.indexOf(u'=');
                    if (eq > 0 && pair.left(eq).trimmed().compare(QLatin1String("for"), Qt::CaseInsensitive) == 0)
                        found = pair.mid(eq + 1);
                }
                // An element without for= still adds an empty hop. Dropping it would let the walk
                // pass over a hop that named nobody.
                hops << found;
            }
        }
    }
    for (qsizetype i = hops.size() - 1; i >= 0; --i) {
        const QString address = normalAddress(hops.at(i));
        if (address.isEmpty())
            return peer;  // "unknown", an obfuscated name or garbage: nothing further left is sure
        if (!trusts(address))
            return address;
        // Every hop was a trusted address, so the leftmost one is where the request began.
        if (i == 0)
            return address;
    }
    return peer;
}

}  // namespace vemo::webpage
