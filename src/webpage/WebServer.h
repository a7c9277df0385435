#pragma once
// The HTTP side of the reservation page: routes requests to the desk and the pages, and holds no
// rule of its own beyond the web's safety (form token, body size, operator session).
#include <QString>
#include <functional>
#include <memory>

namespace vemo::webpage {

class WebDesk;

class WebServer {
public:
    static constexpr size_t kMaxBodyBytes = 4096;

    // reload: reloads the catalogue for the operator page (an error text, or empty on success).
    WebServer(WebDesk& desk, std::function<QString()> reload);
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
