#pragma once
// The page behind a reverse proxy: which peers are trusted to say who the client is, and the
// address guests use (scheme, host, port and a path prefix such as /room1/). Plain functions and
// values, without the HTTP server, so that every rule can be checked on its own.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vemo::webpage {

// An address or a network ("127.0.0.1", "::1", "10.0.0.0/8", "fd00::/8").
struct AddressRange {
    unsigned char bytes[16] = {};  // IPv4 as IPv4-mapped IPv6
    int prefix = 128;

    static std::optional<AddressRange> parse(const QString& text);
    bool contains(const QString& address) const;
};

// The address in its usual text form (IPv4-mapped IPv6 as plain IPv4), or empty when the text is
// not an IP address. Accepts the forms proxies write: "1.2.3.4", "1.2.3.4:5678", "[::1]:5678",
// "::1", with or without double quotes.
QString normalAddress(QString text);

// The public address of the page, from public_url=.
struct PublicUrl {
    QString scheme;  // "http" or "https"
    QString host;    // lower case, IPv6 without brackets
    int port = 0;    // the explicit port, else the scheme's own
    QString prefix;  // the path, starting and ending with "/" ("/" when none)

    // "https://karaoke.example/room1/"; nullopt when it is not an http(s) URL with a host and
    // nothing after its path (no query, no fragment, no user).
    static std::optional<PublicUrl> parse(const QString& text);
    // "https://karaoke.example" (the port only when it is not the scheme's own), as browsers send
    // it in Origin.
    QString origin() const;
    // The whole address, with the prefix: what the QR code and the printed lines show.
    QString url() const;
};

// A Host header split: host (lower case, IPv6 without brackets) and port (-1 when none is given);
// false when it is not a host.
bool splitHost(const QString& header, QString& host, int& port);

struct Front {
    std::vector<AddressRange> trusted;
    std::optional<PublicUrl> publicUrl;

    // Reads the two settings; an error text names what is wrong.
    static std::optional<Front> make(const QString& trustedProxies, const QString& publicUrl, QString* error);

    bool trusts(const QString& peer) const;
    // The client behind a trusted peer: the nearest address that is not a trusted proxy, reading
    // X-Forwarded-For (every header, in order) from right to left, else Forwarded's for=; the
    // peer itself when it is not trusted or the headers name no address.
    QString client(const QString& peer, const QStringList& forwardedFor, const QStringList& forwarded) const;
    // The path prefix of every link, redirect and cookie ("/" when none).
    QString prefix() const { return publicUrl ? publicUrl->prefix : QStringLiteral("/"); }
};

}  // namespace vemo::webpage
