#pragma once
// A minimal HTTP server on 127.0.0.1 inside the fuzz process: every request gets the current
// reply (status 200, the given Content-Type, the given body) and the connection is closed.
// One thread, one connection at a time; the port is chosen by the system.
#include <QByteArray>
#include <mutex>
#include <thread>

namespace vemo::fuzz {

class LoopbackHttp {
public:
    LoopbackHttp();
    ~LoopbackHttp();
    int port() const { return port_; }
    // Content-Type value (line breaks are dropped) and body of the next replies.
    void setReply(const QByteArray& contentType, const QByteArray& body);
    int requests() const;

private:
    void serve();

    int listener_ = -1;
    int port_ = 0;
    mutable std::mutex mutex_;
    QByteArray reply_;
    int requests_ = 0;
    std::thread thread_;
};

}  // namespace vemo::fuzz
