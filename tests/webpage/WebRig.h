#pragma once
// The reservation page on a temporary application folder: the desk, the real HTTP server on
// 127.0.0.1 (any free port) in a thread of its own, and a client that keeps the phone's cookies.
#include <httplib.h>

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <map>
#include <memory>
#include <thread>

#include "webpage/WebDesk.h"
#include "webpage/WebServer.h"

namespace vemo::webpage::test {

// A phone: its own cookies, its own client.
class Phone {
public:
    explicit Phone(int port) : client_("127.0.0.1", port)
    {
        client_.set_connection_timeout(5, 0);
        client_.set_read_timeout(10, 0);
    }

    httplib::Result get(const std::string& path) { return keep(client_.Get(path, headers())); }
    httplib::Result post(const std::string& path, httplib::Params params, bool withToken = true)
    {
        if (withToken)
            params.emplace("t", cookies_["vemo_t"]);
        return keep(client_.Post(path, headers(), params));
    }
    httplib::Result postRaw(const std::string& path, const std::string& body)
    {
        return keep(client_.Post(path, headers(), body, "application/x-www-form-urlencoded"));
    }
    std::string cookie(const std::string& name) { return cookies_[name]; }
    // The same phone in another tab: its cookies.
    void copyCookiesFrom(const Phone& other) { cookies_ = other.cookies_; }
    // A request with headers of the caller's own (Host, Origin) besides the cookies.
    httplib::Result send(const char* method, const std::string& path, const httplib::Headers& extra,
                         const std::string& body = {})
    {
        httplib::Headers h = headers();
        h.insert(extra.begin(), extra.end());
        if (std::string(method) == "POST")
            return keep(client_.Post(path, h, body, "application/x-www-form-urlencoded"));
        return keep(client_.Get(path, h));
    }

private:
    httplib::Headers headers() const
    {
        std::string c;
        for (const auto& [k, v] : cookies_)
            c += (c.empty() ? "" : "; ") + k + "=" + v;
        return c.empty() ? httplib::Headers{} : httplib::Headers{{"Cookie", c}};
    }
    httplib::Result keep(httplib::Result r)
    {
        if (r) {
            for (const auto& [k, v] : r->headers) {
                if (k != "Set-Cookie")
                    continue;
                const auto eq = v.find('=');
                const auto end = v.find(';');
                // Kept as the server sent it, as a browser keeps it: cpp-httplib hands out header
                // values percent-decoded (a name cookie "%E5%B1%B1%2C..." arrives as "山田, ...").
                // Sent back raw, libmicrohttpd 1.0 ignores the cookies after such a value (0.9
                // took them). The server's values are percent-encoded, so encoding again gives
                // the wire form; decoding first leaves a value that came undecoded as it was.
                const std::string value = v.substr(eq + 1, end == std::string::npos ? std::string::npos : end - eq - 1);
                cookies_[v.substr(0, eq)] =
                    QUrl::toPercentEncoding(QByteArray::fromPercentEncoding(QByteArray::fromStdString(value)))
                        .toStdString();
            }
        }
        return r;
    }

    httplib::Client client_;
    std::map<std::string, std::string> cookies_;
};

// The server running in a thread for as long as the object lives.
class RunningServer {
public:
    RunningServer(WebDesk& desk, std::function<QString()> reload = {}, ServerLimits limits = {})
        : server_(desk, std::move(reload), limits)
    {
        port_ = server_.bind(QStringLiteral("127.0.0.1"), 0);
        thread_ = std::thread([this] { server_.run(); });
        for (int i = 0; i < 500 && !server_.isRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~RunningServer()
    {
        server_.stop();
        thread_.join();
    }
    int port() const { return port_; }

private:
    WebServer server_;
    int port_ = -1;
    std::thread thread_;
};

}  // namespace vemo::webpage::test
