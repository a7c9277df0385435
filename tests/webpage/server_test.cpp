// The server's bounds against hostile clients, over loopback with plain sockets from several
// addresses of 127.0.0.0/8: trickling and idle connections are closed at the request deadline
// while phones are served, one address holds only a few connections, bodies past 4 KB (chunked
// ones too) and floods of headers are refused.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "WebRig.h"
#include "support/TestSupport.h"

using namespace vemo::webpage;
using namespace vemo::webpage::test;
using Clock = std::chrono::steady_clock;

namespace {

struct ServerRig {
    explicit ServerRig(ServerLimits limits)
    {
        home.write("movies/Anime/[100005]Opening.mp4", "v");
        home.write("system/setlist.txt", "");
        desk = std::make_unique<WebDesk>(home.path(), home.path(QStringLiteral("web/vemo")), WebSettings{});
        EXPECT_TRUE(desk->start().ok());
        EXPECT_TRUE(desk->loadCatalogue(0, vemo::platform::StartMode::Scan).ok());
        server = std::make_unique<RunningServer>(*desk, std::function<QString()>{}, limits);
    }
    vemo::test::TempHome home;
    std::unique_ptr<WebDesk> desk;
    std::unique_ptr<RunningServer> server;
};

// A TCP connection to the server from the loopback address `from`.
int connectFrom(const std::string& from, int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

// Reads what the server sends until it closes the connection (or timeoutMs pass): the bytes, and
// whether it closed.
std::pair<std::string, bool> readUntilClosed(int fd, int timeoutMs)
{
    std::string got;
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return {got, true};
        got.append(buffer, size_t(n));
    }
    return {got, false};
}

// True when the server has closed the connection (without waiting).
bool closedByServer(int fd)
{
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0)
        return false;
    char buffer[4096];
    const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN);
}

std::string statusLine(const std::string& response) { return response.substr(0, response.find("\r\n")); }

}  // namespace

TEST(WebServerBounds, TricklingAndIdleConnectionsEndAtTheDeadlineWhilePhonesAreServed)
{
    ServerLimits limits;
    limits.requestDeadlineMs = 1000;
    ServerRig rig(limits);
    const int port = rig.server->port();
    const std::string host = "127.0.0.1:" + std::to_string(port);

    // 48 connections trickle a request one byte at a time, from 12 addresses with 4 each; half of
    // them send their whole request line at once and trickle the headers. 16 more stay silent.
    struct Held {
        int fd;
        bool trickles;
        std::string bytes;
        size_t sent = 0;
        Clock::time_point closedAt{};
    };
    std::vector<Held> held;
    const Clock::time_point opened = Clock::now();
    for (int i = 0; i < 64; ++i) {
        const std::string from = "127.0.0." + std::to_string(10 + i / 4);
        const int fd = connectFrom(from, port);
        ASSERT_GE(fd, 0) << from;
        const bool trickles = i < 48;
        std::string rest = "GET /?q=" + std::string(1000, 'a') + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
        if (i % 2) {
            ASSERT_TRUE(sendAll(fd, "GET / HTTP/1.1\r\n"));
            rest = "X-Pad: " + std::string(1000, 'a') + "\r\nHost: " + host + "\r\n\r\n";
        }
        held.push_back({fd, trickles, rest});
    }

    // Meanwhile phones are answered, on connections of their own and on a kept one.
    std::atomic<int> served{0};
    std::thread phones([&] {
        Phone phone(port);
        for (int i = 0; i < 10; ++i) {
            const auto r = phone.get("/queue?part=1");
            if (r && r->status == 200)
                ++served;
        }
    });

    int open = int(held.size());
    while (open > 0 && Clock::now() - opened < std::chrono::seconds(20)) {
        for (Held& h : held) {
            if (h.closedAt != Clock::time_point{})
                continue;
            if (closedByServer(h.fd) ||
                (h.trickles && h.sent < h.bytes.size() && ::send(h.fd, &h.bytes[h.sent++], 1, MSG_NOSIGNAL) != 1)) {
                h.closedAt = Clock::now();
                --open;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    phones.join();
    EXPECT_EQ(served, 10);
    EXPECT_EQ(open, 0);
    for (const Held& h : held) {
        // The trickle would take 100 s; the deadline (twice, for those that sent their request
        // line at once) ends it long before.
        const auto lasted = std::chrono::duration_cast<std::chrono::milliseconds>(h.closedAt - opened).count();
        EXPECT_GE(lasted, 900);
        EXPECT_LT(lasted, 15000);
        if (h.trickles) {
            EXPECT_LT(h.sent, h.bytes.size());
        }
        close(h.fd);
    }
}

// A phone's request on a connection of its own from `from`: the status line.
std::string askFrom(const std::string& from, int port)
{
    const int fd = connectFrom(from, port);
    if (fd < 0)
        return "no connection";
    sendAll(fd, "GET /queue?part=1 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n");
    const std::string line = statusLine(readUntilClosed(fd, 20000).first);
    close(fd);
    return line;
}

TEST(WebServerBounds, ANewConnectionTakesThePlaceOfTheLongestIdleOfItsAddressOrOfAll)
{
    ServerLimits limits;
    limits.requestDeadlineMs = 60000;
    limits.pressureDeadlineMs = 60000;
    limits.connectionsPerAddress = 4;
    limits.connections = 12;
    ServerRig rig(limits);
    const int port = rig.server->port();
    // One address (a venue's NAT) holds its four: a phone behind it still gets in, in the place
    // of the connection that idled longest; the others stay.
    std::vector<int> same;
    for (int i = 0; i < 4; ++i) {
        same.push_back(connectFrom("127.0.0.30", port));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(askFrom("127.0.0.30", port), "HTTP/1.1 200 OK");
    EXPECT_TRUE(readUntilClosed(same[0], 2000).second) << "the oldest idle one makes room";
    for (size_t i = 1; i < same.size(); ++i)
        EXPECT_FALSE(closedByServer(same[i])) << i;
    // The table full of idle connections from many addresses: a phone from yet another gets in.
    std::vector<int> many;
    for (int i = 0; i < 9; ++i) {
        many.push_back(connectFrom("127.0.1." + std::to_string(i + 1), port));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(askFrom("127.0.2.1", port), "HTTP/1.1 200 OK");
    EXPECT_TRUE(readUntilClosed(same[1], 2000).second) << "the longest idle of all made room";
    EXPECT_FALSE(closedByServer(many.back()));
    for (int fd : same)
        close(fd);
    for (int fd : many)
        close(fd);
}

TEST(WebServerBounds, WhileMoreThanHalfTheConnectionsAreTakenIdleOnesGetTheShortDeadline)
{
    ServerLimits limits;
    limits.requestDeadlineMs = 60000;
    limits.pressureDeadlineMs = 300;
    limits.pressureKeptMs = 60000;
    limits.connections = 10;
    ServerRig rig(limits);
    const int port = rig.server->port();
    // A browser's kept connection: it has had its answer and waits for its next request.
    const int kept = connectFrom("127.0.3.9", port);
    ASSERT_TRUE(sendAll(kept, "GET /queue?part=1 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n"));
    EXPECT_EQ(statusLine(readUntilClosed(kept, 500).first), "HTTP/1.1 200 OK");
    std::vector<int> few;
    for (int i = 0; i < 4; ++i)
        few.push_back(connectFrom("127.0.3." + std::to_string(i + 1), port));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    for (int fd : few)
        EXPECT_FALSE(closedByServer(fd)) << "half the table: the long deadline";
    const int sixth = connectFrom("127.0.3.6", port);
    const auto opened = Clock::now();
    for (int fd : few)
        EXPECT_TRUE(readUntilClosed(fd, 5000).second);
    EXPECT_LT(Clock::now() - opened, std::chrono::milliseconds(2000));
    EXPECT_FALSE(closedByServer(kept)) << "the kept connection of a browser is shed last";
    close(kept);
    close(sixth);
    for (int fd : few)
        close(fd);
    EXPECT_EQ(askFrom("127.0.3.7", port), "HTTP/1.1 200 OK");
}

TEST(WebServerBounds, BodiesPastTheLimitAndFloodsOfHeadersAreRefused)
{
    ServerRig rig(ServerLimits{});
    const int port = rig.server->port();
    const std::string host = "127.0.0.1:" + std::to_string(port);
    const std::string head = "POST /reserve HTTP/1.1\r\nHost: " + host + "\r\nContent-Type: application/x-www-form-urlencoded\r\n";

    // An announced length past the limit: refused before any of the body is sent.
    {
        const int fd = connectFrom("127.0.0.40", port);
        ASSERT_TRUE(sendAll(fd, head + "Content-Length: 67108864\r\n\r\n"));
        const auto [response, closed] = readUntilClosed(fd, 20000);
        EXPECT_EQ(statusLine(response), "HTTP/1.1 413 Content Too Large");
        EXPECT_NE(response.find("送信されたデータが大きすぎます"), std::string::npos);
        EXPECT_TRUE(closed);
        close(fd);
    }
    // A chunked body of 64 MB: the connection ends soon after its first 4 KB, not after 64 MB.
    {
        const int fd = connectFrom("127.0.0.41", port);
        ASSERT_TRUE(sendAll(fd, head + "Transfer-Encoding: chunked\r\n\r\n"));
        const std::string chunk = "4000\r\n" + std::string(0x4000, 'a') + "\r\n";
        size_t sent = 0;
        while (sent < (64u << 20) && sendAll(fd, chunk))
            sent += 0x4000;
        EXPECT_LT(sent, 64u << 20);
        EXPECT_TRUE(readUntilClosed(fd, 20000).second);
        close(fd);
    }
    // A small chunked body is a form like any other (here: without its token, so refused as such).
    {
        const int fd = connectFrom("127.0.0.42", port);
        const std::string form = "n=100005&name=A";
        char size[16];
        snprintf(size, sizeof size, "%zx", form.size());
        ASSERT_TRUE(sendAll(fd, head + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n" + size + "\r\n" + form +
                                    "\r\n0\r\n\r\n"));
        const auto [response, closed] = readUntilClosed(fd, 20000);
        EXPECT_EQ(statusLine(response), "HTTP/1.1 403 Forbidden");
        EXPECT_NE(response.find("フォームの確認ができませんでした"), std::string::npos);
        close(fd);
    }
    // Two lengths or two hosts: a proxy in front could read another request in the same bytes.
    for (const std::string& twice : std::vector<std::string>{"Content-Length: 3\r\nContent-Length: 40\r\n",
                                    "Host: 127.0.0.1:" + std::to_string(port) + "\r\n"}) {
        SCOPED_TRACE(twice);
        const int fd = connectFrom("127.0.0.44", port);
        ASSERT_TRUE(sendAll(fd, head + twice + "\r\nn=1"));
        const auto [response, closed] = readUntilClosed(fd, 20000);
        EXPECT_EQ(statusLine(response), "HTTP/1.1 400 Bad Request");
        EXPECT_TRUE(closed);
        close(fd);
    }
    // Too many header fields, and headers too large for a connection's buffer.
    const struct {
        const char* what;
        std::string headers;
    } floods[] = {
        {"many small headers", [] {
             std::string h;
             for (int i = 0; i < 100; ++i)
                 h += "X-" + std::to_string(i) + ": a\r\n";
             return h;
         }()},
        {"one huge header", "X-Big: " + std::string(64 * 1024, 'b') + "\r\n"},
    };
    for (const auto& f : floods) {
        SCOPED_TRACE(f.what);
        const int fd = connectFrom("127.0.0.43", port);
        sendAll(fd, "GET / HTTP/1.1\r\nHost: " + host + "\r\n" + f.headers + "\r\n");
        const auto [response, closed] = readUntilClosed(fd, 20000);
        EXPECT_EQ(statusLine(response).substr(0, 12), "HTTP/1.1 431");
        EXPECT_TRUE(closed);
        close(fd);
    }
    // The server still answers.
    Phone phone(port);
    const auto r = phone.get("/queue?part=1");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_TRUE(rig.desk->pendingRequests().empty());
}
