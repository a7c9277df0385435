#pragma once
// The HTTP side of the reservation page: routes requests to the desk and the pages, and holds no
// rule of its own beyond the web's safety (form token, body size, operator session) and the bounds
// that keep slow or hostile clients from taking the server away from the phones.
#include <QString>
#include <functional>
#include <memory>

namespace vemo::webpage {

class WebDesk;

// What one connection and one request may cost the server.
struct ServerLimits {
    // The request line must have arrived within this time of the connection's opening (or of the
    // previous answer on a kept connection), and the rest of the request (headers and body) within
    // this time of its request line; else the connection is closed.
    int requestDeadlineMs = 10000;
    // The same deadline while more than half of the connections are taken; for a kept
    // connection that has had an answer (a browser's, between its requests), the longer one.
    int pressureDeadlineMs = 1000;
    int pressureKeptMs = 5000;
    // Open connections in all, and from one address (a trusted proxy's excepted). A new
    // connection past either limit takes the place of the one (of its address, or of any) that
    // has waited longest without a whole request; it is refused only when every one is answered.
    int connections = 1000;
    int connectionsPerAddress = 8;
    int headers = 64;                // header fields of one request
    size_t connectionMemory = 32 * 1024;  // a connection's buffer (request line and headers)
    int threads = 4;
};

class WebServer {
public:
    static constexpr size_t kMaxBodyBytes = 4096;

    // reload: reloads the catalogue for the operator page (an error text, or empty on success).
    WebServer(WebDesk& desk, std::function<QString()> reload, ServerLimits limits = {});
    ~WebServer();

    // Binds host:port (port 0: any free port); the bound port, or -1 when it cannot.
    int bind(const QString& host, int port);
    // Serves until stop(); blocks.
    bool run();
    bool isRunning() const;
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace vemo::webpage
