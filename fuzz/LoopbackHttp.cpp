/*
 * Answers HTTP requests from a background thread while the fuzz target runs on its own. The
 * constructor binds and listens before it starts the thread, so a client can connect as soon as it
 * returns. setReply swaps in a whole prepared response, which serve copies for each connection;
 * the mutex guards that response and the request count, the state both threads share.
 */
#include "LoopbackHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "FuzzSupport.h"

namespace vemo::fuzz {

LoopbackHttp::LoopbackHttp()
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t length = sizeof addr;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
        fail(QStringLiteral("cannot listen on 127.0.0.1"));
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
}

// The shutdown wakes the thread blocked in accept4, whose error return ends serve; without it the
// join could wait forever.
LoopbackHttp::~LoopbackHttp()
{
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    if (thread_.joinable())
        thread_.join();
}

void LoopbackHttp::setReply(const QByteArray& contentType, const QByteArray& body)
{
    QByteArray type = contentType;
    // A line break here would end the header early and turn the rest into further headers or body.
    type.replace('\r', "").replace('\n', "");
    QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " +
                       QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    std::lock_guard<std::mutex> lock(mutex_);
    reply_ = std::move(reply);
}

int LoopbackHttp::requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void LoopbackHttp::serve()
{
    while (true) {
        const int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0)
            return;  // the listener was shut down
        // Read the request head (a GET has no body).
        QByteArray request;
        char buffer[4096];
        while (!request.contains("\r\n\r\n") && request.size() < 65536) {
            const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, n);
        }
        QByteArray reply;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            reply = reply_;
            // Counted before the reply goes out, so a client that has its answer already finds its
            // request in requests().
            ++requests_;
        }
        for (qsizetype sent = 0; sent < reply.size();) {
            // With MSG_NOSIGNAL a client that hung up early gives an error here instead of a
            // SIGPIPE that would end the process.
            const ssize_t n = ::send(c, reply.constData() + sent, size_t(reply.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += n;
        }
        ::shutdown(c, SHUT_WR);
        ::close(c);
    }
}

}  // namespace vemo::fuzz
