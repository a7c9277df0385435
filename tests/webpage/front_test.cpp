// The page behind a proxy: whom a trusted proxy names as the client, and the public address.
#include <gtest/gtest.h>

#include "webpage/Front.h"

using namespace vemo::webpage;

TEST(Front, TheClientIsTheNearestHopThatIsNoTrustedProxy)
{
    const auto front = Front::make(QStringLiteral("127.0.0.1, 10.1.0.0/16, ::1"), {}, nullptr);
    ASSERT_TRUE(front);
    struct Case {
        const char* what;
        QString peer;
        QStringList xff;
        QStringList forwarded;
        QString client;
    };
    const Case cases[] = {
        {"an untrusted peer's own headers are not believed", "192.168.1.5", {"1.2.3.4"}, {}, "192.168.1.5"},
        {"one proxy", "127.0.0.1", {"192.168.1.5"}, {}, "192.168.1.5"},
        {"what the phone sent left of it is its own invention", "127.0.0.1", {"6.6.6.6, 192.168.1.5"}, {},
         "192.168.1.5"},
        {"a second trusted proxy is walked over", "127.0.0.1", {"192.168.1.5, 10.1.2.3"}, {}, "192.168.1.5"},
        {"headers repeated count in order", "127.0.0.1", {"6.6.6.6", "192.168.1.5"}, {}, "192.168.1.5"},
        {"all hops trusted: the first", "127.0.0.1", {"10.1.0.9, 10.1.2.3"}, {}, "10.1.0.9"},
        {"no header: the proxy itself", "127.0.0.1", {}, {}, "127.0.0.1"},
        {"garbage nearest: the proxy itself", "127.0.0.1", {"192.168.1.5, unknown"}, {}, "127.0.0.1"},
        {"a port and IPv6 forms", "::1", {"[2001:db8::7]:4711"}, {}, "2001:db8::7"},
        {"IPv4-mapped peer", "::ffff:127.0.0.1", {"192.168.1.5"}, {}, "192.168.1.5"},
        {"Forwarded, quoted", "127.0.0.1", {}, {"for=6.6.6.6, for=\"[2001:db8::1]:80\";proto=https"}, "2001:db8::1"},
        {"X-Forwarded-For wins over Forwarded", "127.0.0.1", {"192.168.1.5"}, {"for=6.6.6.6"}, "192.168.1.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(front->client(c.peer, c.xff, c.forwarded), c.client) << c.what;

    // An empty list trusts nobody, not even loopback, so the header is ignored.
    const auto none = Front::make({}, {}, nullptr);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->client(QStringLiteral("127.0.0.1"), {QStringLiteral("1.2.3.4")}, {}), QStringLiteral("127.0.0.1"))
        << "no trusted proxy: today's peer address";
}

TEST(Front, PublicAddressAndSettingsErrors)
{
    // The host is lowercased, the prefix gains its closing slash, and 443, the default for https,
    // is left out of the origin.
    const auto room = PublicUrl::parse(QStringLiteral("https://Karaoke.Example/room1"));
    ASSERT_TRUE(room);
    EXPECT_EQ(room->prefix, QStringLiteral("/room1/"));
    EXPECT_EQ(room->port, 443);
    EXPECT_EQ(room->origin(), QStringLiteral("https://karaoke.example"));
    EXPECT_EQ(room->url(), QStringLiteral("https://karaoke.example/room1/"));
    // A port other than the scheme's default stays in the origin, and an IPv6 host keeps its
    // brackets there.
    const auto port = PublicUrl::parse(QStringLiteral("http://[fd00::5]:8081/"));
    ASSERT_TRUE(port);
    EXPECT_EQ(port->origin(), QStringLiteral("http://[fd00::5]:8081"));
    EXPECT_EQ(port->prefix, QStringLiteral("/"));

    // In order: no scheme, a scheme other than http or https, a user and password, a query, and no
    // host.
    for (const char* bad : {"karaoke.example/room1/", "ftp://karaoke.example/", "https://u:p@karaoke.example/",
                            "https://karaoke.example/?q=1", "https:///room1/"})
        EXPECT_FALSE(PublicUrl::parse(QString::fromLatin1(bad))) << bad;
    QString error;
    // One bad entry fails the whole list, and the message names it. Host names are not accepted as
    // proxies, only addresses and ranges.
    EXPECT_FALSE(Front::make(QStringLiteral("127.0.0.1, proxy.local"), {}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("proxy.local")));
    // An IPv4 prefix has at most 32 bits. The error pointer may be null.
    EXPECT_FALSE(Front::make(QStringLiteral("10.0.0.0/33"), {}, nullptr));
    // The public address is checked here as well: without a scheme it fails, even with no proxies
    // given.
    EXPECT_FALSE(Front::make({}, QStringLiteral("karaoke"), &error));

    QString host;
    // splitHost gives -1 when no port is written, so the 0 set here has to be overwritten. It also
    // takes the brackets off an IPv6 host.
    int p = 0;
    EXPECT_TRUE(splitHost(QStringLiteral("Karaoke.Example"), host, p));
    EXPECT_EQ(host, QStringLiteral("karaoke.example"));
    EXPECT_EQ(p, -1);
    EXPECT_TRUE(splitHost(QStringLiteral("[::1]:8080"), host, p));
    EXPECT_EQ(host, QStringLiteral("::1"));
    EXPECT_EQ(p, 8080);
    // A space cannot be part of a host, and a port has to be a number.
    EXPECT_FALSE(splitHost(QStringLiteral("a b"), host, p));
    EXPECT_FALSE(splitHost(QStringLiteral("host:port"), host, p));
}
