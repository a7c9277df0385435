#include "webpage/WebServer.h"

#include <arpa/inet.h>
#include <strings.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <microhttpd.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHash>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "webpage/Front.h"
#include "webpage/Pages.h"
#include "webpage/WebDesk.h"

namespace vemo::webpage {

namespace {

constexpr char kHtml[] = "text/html; charset=utf-8";
constexpr char kTokenCookie[] = "vemo_t";
constexpr char kNameCookie[] = "vemo_name";
constexpr char kSessionCookie[] = "vemo_admin";
constexpr int kSweepMs = 100;

// Deadlines use the steady clock: setting the machine's time neither cuts connections off nor
// keeps them open.
qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString qs(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Accepts what randomToken() makes, 32 lower-case hex digits. Cookies and form fields come from
// outside, so they are tested with this before they count as a token.
bool isToken(const QString& t)
{
    if (t.size() != 32)
        return false;
    for (QChar c : t)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

// An application/x-www-form-urlencoded body as its fields (the first of each name).
std::map<std::string, std::string> parseForm(const std::string& body)
{
    std::map<std::string, std::string> fields;
    size_t start = 0;
    // An empty part, as between two ampersands or after the last one, has an empty key and is
    // skipped. A body without an ampersand is one part: end becomes the size, and start then lies
    // past it and ends the loop.
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        std::string part = body.substr(start, end - start);
        // Before the percent decoding, not after it: "A+B%2B" becomes "A B%2B" and then "A B+".
        // The other way round the encoded plus would turn into a blank too.
        std::replace(part.begin(), part.end(), '+', ' ');
        const size_t eq = part.find('=');
        const QByteArray key = QByteArray::fromPercentEncoding(QByteArray::fromStdString(part.substr(0, eq)));
        // A field without an equals sign is kept with an empty value.
        const QByteArray value =
            eq == std::string::npos ? QByteArray() : QByteArray::fromPercentEncoding(QByteArray::fromStdString(part.substr(eq + 1)));
        if (!key.isEmpty())
            fields.emplace(key.toStdString(), value.toStdString());
        start = end + 1;
    }
    return fields;
}

// One connection as the server's bounds see it.
struct Connection {
    int fd = -1;
    qint64 since = 0;        // start of the part that has a deadline (see ServerLimits)
    bool answering = false;  // the whole request is in: no deadline until the answer is sent
    bool shutDown = false;
    int stage = 0;           // 0: headers just in, 1: taking the body
    std::string body;
    QString peer;            // the TCP peer's address
    bool served = false;     // it has had an answer: a browser's kept connection
};

// One request, as the routes read it.
struct Request {
    MHD_Connection* connection = nullptr;
    std::string method;
    std::string path;
    QString remote;          // the client: the peer, or the phone behind a trusted proxy
    QString peer;            // the TCP peer
    bool viaProxy = false;   // the peer is a trusted proxy
    std::map<std::string, std::string> form;

    std::string header(const char* name) const
    {
        const char* v = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
        return v ? v : std::string();
    }
    // Every value of a header, in the order they came.
    QStringList headers(const char* name) const { return headerValues(connection, name); }

    static QStringList headerValues(MHD_Connection* connection, const char* name)
    {
        struct Found {
            const char* name;
            QStringList values;
        } found{name, {}};
        MHD_get_connection_values(
            connection, MHD_HEADER_KIND,
            [](void* cls, MHD_ValueKind, const char* key, const char* value) -> MHD_Result {
                auto* f = static_cast<Found*>(cls);
                if (key && strcasecmp(key, f->name) == 0)
                    f->values << QString::fromLatin1(value ? value : "");
                return MHD_YES;
            },
            &found);
        return found.values;
    }
    // A field of the form body, else of the query string.
    std::string param(const char* name) const
    {
        const auto f = form.find(name);
        if (f != form.end())
            return f->second;
        const char* v = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, name);
        return v ? v : std::string();
    }
    bool hasParam(const char* name) const
    {
        return form.count(name) || MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, name);
    }
    QString cookie(const char* name) const
    {
        const char* v = MHD_lookup_connection_value(connection, MHD_COOKIE_KIND, name);
        return v ? QString::fromUtf8(QByteArray::fromPercentEncoding(QByteArray(v))) : QString();
    }
    int intParam(const char* name, int fallback) const
    {
        bool ok = false;
        const int v = qs(param(name)).toInt(&ok);
        return ok ? v : fallback;
    }
};

struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // Appends and does not replace: a second cookie gets a header line of its own. For the same
    // reason send() or redirect() should run once per response.
    void header(const std::string& name, const std::string& value) { headers.emplace_back(name, value); }
};

void send(Response& res, const QByteArray& page, int status = 200)
{
    res.status = status;
    res.header("Content-Type", kHtml);
    res.header("Cache-Control", "no-store");
    res.header("X-Content-Type-Options", "nosniff");
    // same-origin, not no-referrer: with no-referrer a browser sends "Origin: null" with its own
    // form posts, and that is refused.
    res.header("Referrer-Policy", "same-origin");
    // Nothing loads unless listed here: styles may stand in the page, but scripts come from this
    // server as files, which is why the page script has its own route /app.js. Another site cannot
    // put the page in a frame.
    res.header("Content-Security-Policy",
               "default-src 'none'; style-src 'unsafe-inline'; script-src 'self'; connect-src 'self'; img-src 'self'; "
               "form-action 'self'; frame-ancestors 'none'; base-uri 'none'");
    res.body = page.toStdString();
}

// 303 makes the browser fetch the target with GET, so reloading the page after a form does not
// send the form again.
void redirect(Response& res, const QString& to)
{
    res.status = 303;
    res.header("Location", to.toStdString());
    res.header("Cache-Control", "no-store");
}

// A refusal of the server itself (too large, not found, bad request), with a page too.
Response refusal(int status)
{
    QString text;
    switch (status) {
    case MHD_HTTP_CONTENT_TOO_LARGE: text = QStringLiteral("送信されたデータが大きすぎます。"); break;
    case MHD_HTTP_NOT_FOUND: text = QStringLiteral("ページが見つかりません。"); break;
    // 421, the status for a request sent to a server that does not answer for that host;
    // onAccess() uses it when servedHost() says no.
    case 421: text = QStringLiteral("このアドレスでは予約ページを開けません。QRコードのアドレスから開いてください。"); break;
    default: text = QStringLiteral("リクエストを処理できませんでした（%1）。").arg(status); break;
    }
    Response res;
    send(res, messagePage(QStringLiteral("エラー"), text), status);
    return res;
}

QString addressText(const sockaddr* a)
{
    if (!a)
        return {};
    char text[INET6_ADDRSTRLEN] = {};
    if (a->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, text, sizeof text);
    else if (a->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr, text, sizeof text);
    return normalAddress(QString::fromLatin1(text));
}

QString clientAddress(MHD_Connection* connection)
{
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    return info ? addressText(info->client_addr) : QString();
}

// Replaces every occurrence of `from` in `text`.
void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

struct WebServer::Impl {
    using Handler = std::function<void(const Request&, Response&)>;

    // Not owned: the desk has to outlive the server.
    WebDesk& desk;
    std::function<QString()> reload;
    ServerLimits limits;
    // Keyed by method and exact path. Filled by addRoutes() in the constructor and just read
    // afterwards, so the library's threads look things up without a lock.
    std::map<std::pair<std::string, std::string>, Handler> routes;

    int listenFd = -1;
    MHD_Daemon* daemon = nullptr;
    // Atomic because isRunning() reads it without runMutex; run() and stop() use it under that
    // mutex.
    std::atomic<bool> running{false};
    std::mutex runMutex;
    std::condition_variable runChanged;
    bool stopping = false;

    // Every open connection, for the sweep that enforces the request deadline and for the
    // limits of connections (in all, and from one address except a trusted proxy's).
    std::mutex connectionsMutex;
    std::unordered_set<Connection*> connections;
    QHash<QString, int> openFrom;  // connections of each peer not yet shut down
    int live = 0;                  // connections not yet shut down

    Front front;

    Impl(WebDesk& d, std::function<QString()> r, ServerLimits l) : desk(d), reload(std::move(r)), limits(l)
    {
        const WebSettings settings = desk.settings();
        if (const auto f = Front::make(settings.trustedProxies, settings.publicUrl, nullptr))
            front = *f;
    }

    // ---- the bounds of connections and requests ----

    static void onConnection(void* cls, MHD_Connection* connection, void** socketContext,
                             MHD_ConnectionNotificationCode code)
    {
        auto* self = static_cast<Impl*>(cls);
        std::lock_guard lock(self->connectionsMutex);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            auto* c = new Connection;
            const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            c->fd = info ? info->connect_fd : -1;
            c->since = steadyMs();
            c->peer = clientAddress(connection);
            self->connections.insert(c);
            ++self->openFrom[c->peer];
            ++self->live;
            *socketContext = c;
        } else {
            // The library closes the socket only after this call: while a connection is in the
            // set, its descriptor is its own.
            auto* c = static_cast<Connection*>(*socketContext);
            if (!c)
                return;
            if (!c->shutDown)
                self->forget(c);
            self->connections.erase(c);
            delete c;
            *socketContext = nullptr;
        }
    }

    // A connection no longer counts against the limits (it is shut down, or closed).
    void forget(Connection* c)
    {
        --live;
        const auto it = openFrom.find(c->peer);
        if (it != openFrom.end() && --it.value() <= 0)
            openFrom.erase(it);
    }

    void shutDown(Connection* c)
    {
        if (c->fd >= 0)
            ::shutdown(c->fd, SHUT_RDWR);
        c->shutDown = true;
        forget(c);
    }

    // Sheds the connection (of this peer, or of any when peer is empty) that has waited longest
    // for a request or for the rest of one, one that never had an answer before a browser's kept
    // connection; false when every one is being answered.
    bool shedOldestIdle(const QString& peer)
    {
        Connection* oldest = nullptr;
        for (Connection* c : connections) {
            if (c->answering || c->shutDown || (!peer.isEmpty() && c->peer != peer))
                continue;
            if (!oldest || (c->served == oldest->served ? c->since < oldest->since : !c->served))
                oldest = c;
        }
        if (!oldest)
            return false;
        shutDown(oldest);
        return true;
    }

    // A new connection. When the table is full (or its address has its share), the connection
    // that has idled longest makes room: a hoard of idle or trickling connections never keeps a
    // phone out, and phones behind one address (a venue's NAT) still get in beside a hostile one.
    static MHD_Result onAccept(void* cls, const sockaddr* address, socklen_t)
    {
        auto* self = static_cast<Impl*>(cls);
        const QString peer = addressText(address);
        std::lock_guard lock(self->connectionsMutex);
        if (!self->front.trusts(peer) && self->openFrom.value(peer) >= self->limits.connectionsPerAddress &&
            !self->shedOldestIdle(peer))
            return MHD_NO;
        if (self->live >= self->limits.connections && !self->shedOldestIdle({}))
            return MHD_NO;
        return MHD_YES;
    }

    // The record that onConnection() stored as the socket's context; null when the library has
    // none, which the callers test.
    static Connection* connectionOf(MHD_Connection* connection)
    {
        const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        return info ? static_cast<Connection*>(info->socket_context) : nullptr;
    }

    // A request line has arrived: the rest of the request has its own deadline from now.
    static void* onRequestLine(void* cls, const char*, MHD_Connection* connection)
    {
        auto* self = static_cast<Impl*>(cls);
        Connection* c = connectionOf(connection);
        if (c) {
            std::lock_guard lock(self->connectionsMutex);
            c->since = steadyMs();
            c->answering = false;
            c->stage = 0;
            c->body.clear();
        }
        // The library passes this pointer on as the request context: onAccess() finds the record
        // there from its first call and needs no setup of its own.
        return c;
    }

    // The answer is sent: a kept connection waits for its next request line from now.
    static void onCompleted(void* cls, MHD_Connection* connection, void**, MHD_RequestTerminationCode)
    {
        auto* self = static_cast<Impl*>(cls);
        Connection* c = connectionOf(connection);
        if (!c)
            return;
        std::lock_guard lock(self->connectionsMutex);
        c->since = steadyMs();
        c->answering = false;
        c->served = true;
        c->body.clear();
        c->body.shrink_to_fit();
    }

    // Closes every connection past its deadline. Shutting the socket down makes the library see
    // the end of the stream and close the connection in its own thread.
    // While the table is more than half full the deadlines are the short ones: hoarded
    // connections cost their owner a new connection every moment, and phones find room.
    void sweep()
    {
        const qint64 now = steadyMs();
        std::lock_guard lock(connectionsMutex);
        const bool pressed = live * 2 > limits.connections;
        const int fresh = pressed ? std::min(limits.pressureDeadlineMs, limits.requestDeadlineMs) : limits.requestDeadlineMs;
        const int kept = pressed ? std::min(limits.pressureKeptMs, limits.requestDeadlineMs) : limits.requestDeadlineMs;
        for (Connection* c : connections) {
            if (c->answering || c->shutDown || now - c->since <= (c->served ? kept : fresh))
                continue;
            shutDown(c);
        }
    }

    // Queues a response and drops this function's own hold on it; the library keeps it until it is
    // sent. The body is copied because the Response is gone by then. MHD_NO makes the library
    // close the connection.
    static MHD_Result answer(MHD_Connection* connection, const Response& r, bool close = false)
    {
        MHD_Response* response =
            MHD_create_response_from_buffer(r.body.size(), const_cast<char*>(r.body.data()), MHD_RESPMEM_MUST_COPY);
        if (!response)
            return MHD_NO;
        for (const auto& [name, value] : r.headers)
            MHD_add_response_header(response, name.c_str(), value.c_str());
        if (close)
            MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
        const MHD_Result queued = MHD_queue_response(connection, unsigned(r.status), response);
        MHD_destroy_response(response);
        return queued;
    }

    // Called before each answer is queued; from then on the sweep passes over this connection
    // until onCompleted() starts its time again.
    void markAnswering(Connection* c)
    {
        std::lock_guard lock(connectionsMutex);
        c->answering = true;
    }

    static MHD_Result onAccess(void* cls, MHD_Connection* connection, const char* url, const char* method,
                               const char*, const char* upload, size_t* uploadSize, void** requestContext)
    {
        auto* self = static_cast<Impl*>(cls);
        auto* c = static_cast<Connection*>(*requestContext);
        if (!c)
            return MHD_NO;
        if (c->stage == 0) {
            // The headers are in. Refuse what is too big before reading any of the body.
            c->stage = 1;
            const int headers = MHD_get_connection_values(connection, MHD_HEADER_KIND, nullptr, nullptr);
            if (headers > self->limits.headers) {
                self->markAnswering(c);
                return answer(connection, refusal(MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE), true);
            }
            // Two lengths or two hosts: a front end and this server could read different requests
            // in the same bytes.
            if (Request::headerValues(connection, MHD_HTTP_HEADER_CONTENT_LENGTH).size() > 1 ||
                Request::headerValues(connection, MHD_HTTP_HEADER_HOST).size() > 1) {
                self->markAnswering(c);
                return answer(connection, refusal(MHD_HTTP_BAD_REQUEST), true);
            }
            const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
            if (length && QByteArray(length).trimmed().toULongLong() > kMaxBodyBytes) {
                self->markAnswering(c);
                return answer(connection, refusal(MHD_HTTP_CONTENT_TOO_LARGE), true);
            }
            return MHD_YES;
        }
        if (*uploadSize > 0) {
            // A body past the limit (chunked ones announce no length) ends the connection at once:
            // nothing more of it is read or kept.
            if (c->body.size() + *uploadSize > kMaxBodyBytes)
                return MHD_NO;
            c->body.append(upload, *uploadSize);
            *uploadSize = 0;
            return MHD_YES;
        }
        self->markAnswering(c);
        Request req;
        req.connection = connection;
        req.method = method;
        req.path = url;
        req.peer = c->peer;
        req.viaProxy = self->front.trusts(req.peer);
        req.remote = self->front.client(req.peer, req.headers("X-Forwarded-For"), req.headers("Forwarded"));
        if (req.method == MHD_HTTP_METHOD_POST)
            req.form = parseForm(c->body);
        c->body.clear();
        // A proxy that passes the room's prefix on (proxy_pass without a path) reaches the same
        // pages as one that strips it.
        const std::string prefix = self->front.prefix().toStdString();
        if (prefix.size() > 1 && req.path.compare(0, prefix.size(), prefix) == 0)
            req.path = req.path.substr(prefix.size() - 1);
        else if (prefix.size() > 1 && req.path + '/' == prefix)
            req.path = "/";
        Response res;
        if (!self->acceptedHosts(req)) {
            // A name the page is not served under (a DNS name rebound to this machine's address).
            Response refused = refusal(421);
            self->underPrefix(refused);
            return answer(connection, refused, true);
        }
        const auto route = self->routes.find({req.method == MHD_HTTP_METHOD_HEAD ? std::string(MHD_HTTP_METHOD_GET) : req.method, req.path});
        if (route == self->routes.end())
            res = refusal(MHD_HTTP_NOT_FOUND);
        else
            route->second(req, res);
        self->underPrefix(res);
        return answer(connection, res);
    }

    // The page's own links, redirects and cookies under the public address's path prefix. The
    // templates write them as "/path" in attributes; every text from outside is escaped, so a
    // double quote before the slash is always the template's own.
    void underPrefix(Response& res) const
    {
        const std::string prefix = front.prefix().toStdString();
        if (prefix.size() <= 1)
            return;
        for (auto& [name, value] : res.headers) {
            if (name == "Location" && value.compare(0, 1, "/") == 0) {
                value = prefix + value.substr(1);
            } else if (name == "Set-Cookie") {
                replaceAll(value, "; Path=/", "; Path=" + prefix);
            }
        }
        for (const char* attribute : {" href=\"/", " action=\"/", " src=\"/"}) {
            const std::string a = attribute;
            replaceAll(res.body, a, a.substr(0, a.size() - 1) + prefix);
        }
        replaceAll(res.body, "fetch('/", "fetch('" + prefix);
    }

    // Every host the request names is one the page is served under: its own addresses and port,
    // or the public address's host. Behind a trusted proxy the forwarded host counts too, and a
    // Host without a port (Debian's proxy_params pass $host) is the public host's.
    bool acceptedHosts(const Request& req)
    {
        QStringList named = {QString::fromStdString(req.header("Host"))};
        if (req.viaProxy) {
            for (const QString& header : req.headers("X-Forwarded-Host"))
                named += header.split(u',');
        }
        for (const QString& h : named) {
            if (servedHost(h.toStdString()))
                continue;
            QString host;
            int port = -1;
            if (!splitHost(h, host, port))
                return false;
            if (front.publicUrl) {
                if (host != front.publicUrl->host || (port >= 0 && port != front.publicUrl->port))
                    return false;
            } else if (!req.viaProxy) {
                return false;
            }
            // Behind a trusted proxy without a public address, the proxy chose the names.
        }
        return true;
    }

    // The origins a form of this page may be posted from: the page as it was reached directly,
    // the public address, and behind a trusted proxy the scheme and host it forwarded.
    bool ownOrigin(const Request& req, const std::string& origin) const
    {
        const std::string host = req.header("Host");
        if (origin == "http://" + host)
            return true;
        if (front.publicUrl && origin == front.publicUrl->origin().toStdString())
            return true;
        if (!req.viaProxy)
            return false;
        const QStringList protos = req.headers("X-Forwarded-Proto");
        const std::string scheme =
            protos.isEmpty() ? std::string("http") : protos.first().split(u',').first().trimmed().toLower().toStdString();
        QStringList named = {QString::fromStdString(host)};
        for (const QString& header : req.headers("X-Forwarded-Host"))
            named += header.split(u',');
        for (const QString& h : named)
            if (origin == scheme + "://" + h.trimmed().toStdString())
                return true;
        return false;
    }

    // ---- the names the page is served under ----

    QString boundHost;
    // Set by bind() before run() starts the threads, and unchanged while they read it.
    int boundPort = 0;
    std::mutex hostsMutex;
    QStringList hosts;  // lower case, IPv6 without brackets
    // Negative until the first reading; then the steady time of the last one.
    qint64 hostsReadAt = -1;

    // Collects the names a Host header may carry. A server on one address answers to that address;
    // a server on every interface answers to each address of the machine, its host name and that
    // name with ".local". The caller holds hostsMutex.
    void readHosts()
    {
        QStringList names;
        const bool everywhere = boundHost == QLatin1String("0.0.0.0") || boundHost == QLatin1String("::") ||
                                boundHost.isEmpty();
        if (!everywhere) {
            names << boundHost.toLower();
        } else {
            ifaddrs* list = nullptr;
            if (getifaddrs(&list) == 0) {
                for (ifaddrs* a = list; a; a = a->ifa_next) {
                    // An interface can be listed without an address.
                    if (!a->ifa_addr)
                        continue;
                    char text[INET6_ADDRSTRLEN] = {};
                    if (a->ifa_addr->sa_family == AF_INET)
                        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
                    else if (a->ifa_addr->sa_family == AF_INET6)
                        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a->ifa_addr)->sin6_addr, text, sizeof text);
                    if (text[0])
                        names << QString::fromLatin1(text).toLower();
                }
                freeifaddrs(list);
            }
            char host[256] = {};
            // One byte less than the buffer, so the text ends with a zero even when the name is
            // cut.
            if (gethostname(host, sizeof host - 1) == 0 && host[0]) {
                names << QString::fromUtf8(host).toLower();
                names << QString::fromUtf8(host).toLower() + QStringLiteral(".local");
            }
        }
        // "localhost" reaches a server on every interface or on loopback, but not one bound to
        // another address of the machine.
        if (everywhere || boundHost.startsWith(QLatin1String("127.")) || boundHost == QLatin1String("::1"))
            names << QStringLiteral("localhost");
        names.removeDuplicates();
        hosts = names;
        hostsReadAt = steadyMs();
    }

    // The Host header names this page: one of its addresses or names, and its port.
    bool servedHost(const std::string& header)
    {
        QString host = QString::fromLatin1(header.data(), qsizetype(header.size())).trimmed().toLower();
        // Browsers leave out the port when it is 80, so a header without one matches just a server
        // on port 80.
        int port = 80;
        // "[::1]:8080" gives the host "::1" and the port 8080. The brackets go because hosts holds
        // addresses without them.
        if (host.startsWith(u'[')) {
            const qsizetype close = host.indexOf(u']');
            if (close < 0)
                return false;
            const QString rest = host.mid(close + 1);
            host = host.mid(1, close - 1);
            if (!rest.isEmpty()) {
                bool ok = false;
                // Something other than a port after the bracket leaves ok false and is refused.
                port = rest.startsWith(u':') ? rest.mid(1).toInt(&ok) : -1;
                if (!ok)
                    return false;
            }
        } else if (const qsizetype colon = host.lastIndexOf(u':'); colon >= 0) {
            bool ok = false;
            port = host.mid(colon + 1).toInt(&ok);
            if (!ok)
                return false;
            host = host.left(colon);
        }
        if (host.isEmpty() || port != boundPort)
            return false;
        std::lock_guard lock(hostsMutex);
        if (hostsReadAt < 0)
            readHosts();
        if (hosts.contains(host))
            return true;
        // The machine may have got another address since (at most once a second).
        if (steadyMs() - hostsReadAt < 1000)
            return false;
        // Happens when a phone uses an address the list lacks, for instance after the machine
        // joined another network. The limit above keeps requests with foreign names from having
        // the interfaces read each time.
        readHosts();
        return hosts.contains(host);
    }

    // ---- the pages ----

    // The phone's form token: from its cookie, or a new one sent with this response.
    QString formToken(const Request& req, Response& res)
    {
        QString t = req.cookie(kTokenCookie);
        // A cookie that does not look like a token is replaced, not repaired. The new value is
        // returned as well, because the page built now needs it in its form before the browser has
        // sent the cookie back.
        if (!isToken(t)) {
            t = randomToken();
            // It also stands for the guest (their limits, their reservations) through the evening.
            res.header("Set-Cookie", (QLatin1String(kTokenCookie) + u'=' + t +
                                      QStringLiteral("; Path=/; Max-Age=86400; HttpOnly; SameSite=Strict"))
                                         .toStdString());
        }
        return t;
    }

    // Reads the cookie without setting one. A phone without a valid token gets an empty guest, for
    // which reservationsOf() returns nothing and reserve() falls back on the address.
    static QString guest(const Request& req)
    {
        const QString t = req.cookie(kTokenCookie);
        return isToken(t) ? WebDesk::guestOf(t) : QString();
    }

    // The reservation form of a song, with its one-time key for this phone.
    // fresh: the form is asked for (not sent back with an error); one already sent says so.
    void reserveForm(const Request& req, Response& res, const SongHit& song, const QString& name, const QString& error,
                     int status, bool fresh = false)
    {
        PageContext ctx = context(req, res);
        ctx.formKey = desk.formKeyFor(WebDesk::guestOf(ctx.csrf), song.number);
        ctx.stalled = !desk.handOverProblem().isEmpty();
        send(res, reservePage(ctx, song, name, error, fresh ? desk.sentWith(ctx.formKey) : std::nullopt), status);
    }

    // A form post carries the token of the phone's cookie, and comes from this site: its Origin,
    // when the browser sends one, is this page's own ("null", a sandboxed or opaque origin, is not).
    bool trustedPost(const Request& req)
    {
        const char* origin = MHD_lookup_connection_value(req.connection, MHD_HEADER_KIND, "Origin");
        if (origin && !ownOrigin(req, origin))
            return false;
        const QString t = req.cookie(kTokenCookie);
        return isToken(t) && equalConstantTime(t.toUtf8(), QByteArray::fromStdString(req.param("t")));
    }

    void refuseForm(Response& res)
    {
        send(res,
             messagePage(QStringLiteral("送信できませんでした"),
                         QStringLiteral("フォームの確認ができませんでした。ページを開き直してから、もう一度お試しください。")),
             403);
    }

    // The session cookie is limited to the path /admin, so this is of use in the routes below it.
    bool operatorSession(const Request& req) { return desk.validSession(req.cookie(kSessionCookie)); }

    PageContext context(const Request& req, Response& res) { return {formToken(req, res), desk.reservationsOpen(), {}}; }

    void startSession(Response& res)
    {
        // Lax, not Strict: the one-time link is opened from outside (a QR code).
        res.header("Set-Cookie", (QLatin1String(kSessionCookie) + u'=' + desk.newSession() +
                                  QStringLiteral("; Path=/admin; HttpOnly; SameSite=Lax"))
                                     .toStdString());
        redirect(res, QStringLiteral("/admin"));
    }

    // What an operator's action did, told by the operator page after the redirect. The link
    // carries only a code (a change request is followed by its id, /admin?c=): the page says it in its own words, so a
    // link made elsewhere cannot put a text of its own in the green box.
    static void done(Response& res, const char* code) { redirect(res, QStringLiteral("/admin?done=") + QLatin1String(code)); }

    QString noticeText(const Request& req) const
    {
        const std::string code = req.param("done");
        if (code == "opened")
            return QStringLiteral("予約の受付を始めました。");
        if (code == "closed")
            return QStringLiteral("予約の受付を止めました。");
        if (code == "reloaded")
            return QStringLiteral("曲リストを読み直しました（%1曲）。").arg(desk.songs()->size());
        return {};
    }

    // The operator page, with a line of what happened.
    void operatorPage(const Request& req, Response& res, const QString& notice, int status = 200)
    {
        const QString csrf = formToken(req, res);
        OperatorView v;
        v.csrf = csrf;
        v.switchedOpen = desk.switchedOpen();
        v.showTakesRequests = desk.showTakesRequests();
        v.songs = desk.songs()->size();
        v.queue = desk.queue();
        v.pending = desk.pendingRequests();
        v.recentChanges = desk.recentChanges(5);
        if (const auto sent = desk.request(req.intParam("c", 0)); sent && sent->request.kind == RequestKind::Change)
            v.change = sent->request;
        v.problem = desk.handOverProblem();
        v.notice = notice;
        send(res, webpage::operatorPage(v), status);
    }

    void get(const char* path, Handler h) { routes[{MHD_HTTP_METHOD_GET, path}] = std::move(h); }
    void post(const char* path, Handler h) { routes[{MHD_HTTP_METHOD_POST, path}] = std::move(h); }

    void addRoutes()
    {
        get("/", [this](const Request& req, Response& res) {
            const PageContext ctx = context(req, res);
            const QString q = qs(req.param("q")).left(100);
            const int page = std::clamp(req.intParam("p", 0), 0, 100000);
            const auto songs = desk.songs();
            send(res, searchPage(ctx, q, page, songs->search(q, page), songs->folders()));
        });

        get("/folder", [this](const Request& req, Response& res) {
            const PageContext ctx = context(req, res);
            const auto songs = desk.songs();
            const auto folder = songs->folder(req.intParam("f", -1));
            if (!folder) {
                res = refusal(MHD_HTTP_NOT_FOUND);
                return;
            }
            const int page = std::clamp(req.intParam("p", 0), 0, 1000);
            send(res, folderPage(ctx, *folder, page, songs->folderPage(folder->slot, page)));
        });

        get("/new", [this](const Request& req, Response& res) {
            send(res, newestPage(context(req, res), desk.songs()->newest()));
        });

        get("/mine", [this](const Request& req, Response& res) {
            std::vector<std::pair<WebDesk::RequestView, std::optional<SongHit>>> mine;
            const auto songs = desk.songs();
            for (const auto& view : desk.reservationsOf(guest(req)))
                mine.emplace_back(view, songs->song(view.request.number));
            send(res, minePage(mine));
        });

        get("/reserve", [this](const Request& req, Response& res) {
            const auto song = desk.songs()->song(req.intParam("n", 0));
            if (!song) {
                send(res, messagePage(QStringLiteral("曲が見つかりません"), QStringLiteral("その曲番号は登録されていません。")), 404);
                return;
            }
            reserveForm(req, res, *song, cleanName(req.cookie(kNameCookie)), {}, 200, true);
        });

        post("/reserve", [this](const Request& req, Response& res) {
            const int number = req.intParam("n", 0);
            const QString rawName = qs(req.param("name"));
            const auto song = desk.songs()->song(number);
            if (!trustedPost(req)) {
                // A form whose token was lost (the cookie expired or was cleared) comes back with
                // its song and name, ready to send again.
                if (!song)
                    return refuseForm(res);
                return reserveForm(req, res, *song, cleanName(rawName),
                                   QStringLiteral("フォームの確認ができませんでした。もう一度「この曲を予約する」を押してください。"),
                                   403);
            }
            const QString key = qs(req.param("k"));
            const auto id = desk.reserve(number, rawName, req.remote, guest(req), isToken(key) ? key : QString());
            if (!id.ok()) {
                if (song)
                    reserveForm(req, res, *song, cleanName(rawName), id.message(), 409);
                else
                    send(res, messagePage(QStringLiteral("予約できませんでした"), id.message()), 409);
                return;
            }
            // The name is remembered on the phone for its next reservation.
            res.header("Set-Cookie", (QLatin1String(kNameCookie) + u'=' +
                                      QString::fromLatin1(QUrl::toPercentEncoding(cleanName(rawName))) +
                                      QStringLiteral("; Path=/; Max-Age=31536000; SameSite=Strict"))
                                         .toStdString());
            redirect(res, QStringLiteral("/status?id=%1").arg(id.value()));
        });

        get("/status", [this](const Request& req, Response& res) {
            const auto view = desk.request(req.intParam("id", 0));
            // Only the phone that made the reservation sees it (reservations kept from before
            // phones were told apart: the address it came from).
            const bool mine = view && (view->request.guest.isEmpty() ? view->request.client == req.remote
                                                                     : view->request.guest == guest(req));
            if (!mine || view->request.kind != RequestKind::Add) {
                send(res, messagePage(QStringLiteral("予約が見つかりません"), QStringLiteral("この予約の記録はありません。")), 404);
                return;
            }
            send(res, statusPage(*view, desk.songs()->song(view->request.number), !desk.handOverProblem().isEmpty()));
        });

        get("/app.js", [](const Request&, Response& res) {
            res.header("Content-Type", "text/javascript; charset=utf-8");
            res.header("Cache-Control", "no-cache");
            res.header("X-Content-Type-Options", "nosniff");
            res.body = pageScript().toStdString();
        });

        get("/icon.svg", [](const Request&, Response& res) {
            res.header("Content-Type", "image/svg+xml");
            res.header("Cache-Control", "max-age=86400");
            res.header("X-Content-Type-Options", "nosniff");
            res.body = pageIcon().toStdString();
        });

        get("/queue", [this](const Request& req, Response& res) {
            send(res, queuePage(desk.queue(), req.hasParam("part"), desk.takenOf(guest(req))));
        });

        get("/admin", [this](const Request& req, Response& res) {
            if (!operatorSession(req))
                return send(res, operatorLoginPage(formToken(req, res)));
            operatorPage(req, res, noticeText(req));
        });

        // The operator's one-time link (shown in the terminal and the main window): a session
        // without the PIN, whatever wrong PINs others sent.
        get("/admin/key", [this](const Request& req, Response& res) {
            if (!desk.useOperatorKey(qs(req.param("k")))) {
                const QString csrf = formToken(req, res);
                return send(res, operatorLoginPage(csrf, QStringLiteral("このリンクはもう使われています。暗証番号を入れるか、"
                                                                        "新しいリンクを使ってください。")),
                            403);
            }
            startSession(res);
        });

        post("/admin/login", [this](const Request& req, Response& res) {
            if (!trustedPost(req))
                return refuseForm(res);
            const QString csrf = formToken(req, res);
            qint64 waitMs = 0;
            switch (desk.checkPin(qs(req.param("pin")), req.remote, &waitMs)) {
            case WebDesk::PinCheck::Ok:
                return startSession(res);
            case WebDesk::PinCheck::Wrong:
                return send(res,
                            operatorLoginPage(csrf, QStringLiteral("暗証番号が違います。%1秒たってからもう一度お試しください。")
                                                        .arg((waitMs + 999) / 1000)),
                            403);
            case WebDesk::PinCheck::Wait:
                return send(res,
                            operatorLoginPage(csrf, QStringLiteral("続けて間違えたため、あと%1秒は入れません。")
                                                        .arg((waitMs + 999) / 1000)),
                            429);
            }
        });

        // An operator's action answers with the operator page and a line of what happened.
        const auto operatorPost = [this](const char* path, std::function<void(const Request&, Response&)> action) {
            post(path, [this, action](const Request& req, Response& res) {
                if (!trustedPost(req))
                    return refuseForm(res);
                if (!operatorSession(req)) {
                    send(res, messagePage(QStringLiteral("運営ページ"), QStringLiteral("暗証番号を入れ直してください。"),
                                          QStringLiteral("/admin")),
                         403);
                    return;
                }
                action(req, res);
            });
        };
        operatorPost("/admin/change", [this](const Request& req, Response& res) {
            const int number = req.intParam("n", 0);
            const QString name = qs(req.param("name"));
            const int slot = req.intParam("slot", 0);
            const int op = req.intParam("op", -1);
            if (op == 1 && req.param("confirm") != "1") {
                // A cancel asks first, naming the entry.
                const auto queue = desk.queue();
                const int now = findQueueSlot(queue, number, name, slot);
                if (now > 0) {
                    send(res, operatorConfirmPage(formToken(req, res), queue[size_t(now)], slot));
                    return;
                }
            }
            // The operator page follows the request until the show has answered it.
            const auto id = desk.change(number, name, slot, op);
            if (!id.ok())
                return operatorPage(req, res, id.message(), 409);
            redirect(res, QStringLiteral("/admin?c=%1").arg(id.value()));
        });
        operatorPost("/admin/logout", [this](const Request& req, Response& res) {
            desk.endSession(req.cookie(kSessionCookie));
            res.header("Set-Cookie", (QLatin1String(kSessionCookie) + QStringLiteral("=; Path=/admin; Max-Age=0; HttpOnly; SameSite=Lax"))
                                         .toStdString());
            redirect(res, QStringLiteral("/admin"));
        });
        operatorPost("/admin/open", [this](const Request& req, Response& res) {
            const bool open = req.param("open") == "1";
            const Status saved = desk.setOpen(open);
            if (!saved.ok())
                return operatorPage(req, res, QStringLiteral("設定を保存できません：") + saved.message(), 500);
            done(res, open ? "opened" : "closed");
        });
        operatorPost("/admin/reload", [this](const Request& req, Response& res) {
            const QString error = reload ? reload() : QString();
            if (!error.isEmpty())
                return operatorPage(req, res, QStringLiteral("曲リストを読み直せません：") + error, 500);
            done(res, "reloaded");
        });
    }
};

WebServer::WebServer(WebDesk& desk, std::function<QString()> reload, ServerLimits limits)
    : d(new Impl(desk, std::move(reload), limits))
{
    d->addRoutes();
}

WebServer::~WebServer()
{
    // Ends the loop of run() before the Impl its threads work with goes away.
    stop();
    // Closes a socket that was bound but got no daemon. Once a daemon has run, MHD_stop_daemon has
    // closed it.
    if (d->listenFd >= 0 && !d->daemon)
        ::close(d->listenFd);
}

// Returns the port really bound, or -1 when the name cannot be resolved or none of its addresses
// can be used. Has to come before run(), which refuses to start without a listening socket.
int WebServer::bind(const QString& host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    QString h = host;
    // "[::1]" becomes "::1": the resolver takes no brackets, and servedHost() compares without
    // them.
    if (h.startsWith(u'[') && h.endsWith(u']'))
        h = h.mid(1, h.size() - 2);
    if (getaddrinfo(h.toUtf8().constData(), std::to_string(port).c_str(), &hints, &found) != 0 || !found)
        return -1;
    int fd = -1;
    // Tries the addresses in the resolver's order and stops at the first that can be both bound
    // and listened on.
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        // A port another program listens on is refused: no SO_REUSEPORT.
        int yes = 1;
        // Lets a restarted page take its port again while connections of the earlier run are still
        // winding down.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 1024) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0)
        return -1;
    // Several library threads wait on this one socket. If another thread takes a connection first,
    // accept has to return at once instead of blocking the thread and the connections it serves.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    // Asked back from the system, because with port 0 it chooses a free one, and servedHost() has
    // to compare with the real number.
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    d->listenFd = fd;
    d->boundHost = h;
    d->boundPort = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                     : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    return ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                             : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
}

bool WebServer::run()
{
    {
        std::lock_guard lock(d->runMutex);
        if (d->listenFd < 0 || d->stopping)
            return false;
        const ServerLimits& l = d->limits;
        // The limits of connections are held in onAccept; the library's own limit (shared out
        // among its threads) leaves room for the connections being shed.
        d->daemon = MHD_start_daemon(
            MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL, 0, &Impl::onAccept, d.get(), &Impl::onAccess, d.get(),
            MHD_OPTION_LISTEN_SOCKET, MHD_socket(d->listenFd),
            MHD_OPTION_THREAD_POOL_SIZE, unsigned(std::max(1, l.threads)),
            MHD_OPTION_CONNECTION_LIMIT, unsigned(2 * l.connections + 16 * std::max(1, l.threads)),
            MHD_OPTION_CONNECTION_MEMORY_LIMIT, l.connectionMemory,
            // The library's own idle timeout (it starts again with every byte); the sweep below
            // holds the deadline of the whole request.
            MHD_OPTION_CONNECTION_TIMEOUT, unsigned((l.requestDeadlineMs + 999) / 1000),
            MHD_OPTION_NOTIFY_CONNECTION, &Impl::onConnection, d.get(),
            MHD_OPTION_URI_LOG_CALLBACK, &Impl::onRequestLine, d.get(),
            MHD_OPTION_NOTIFY_COMPLETED, &Impl::onCompleted, d.get(),
            MHD_OPTION_END);
        if (!d->daemon)
            return false;
        d->running = true;
    }
    {
        std::unique_lock lock(d->runMutex);
        while (!d->stopping) {
            d->runChanged.wait_for(lock, std::chrono::milliseconds(kSweepMs));
            if (!d->stopping)
                d->sweep();
        }
    }
    MHD_stop_daemon(d->daemon);  // closes the listening socket too
    {
        std::lock_guard lock(d->runMutex);
        d->running = false;
        d->listenFd = -1;
    }
    d->runChanged.notify_all();
    return true;
}

bool WebServer::isRunning() const { return d->running; }

// Returns once the server no longer runs, at once if it never did. stopping is not reset, so a
// later run() on this object returns false. It must not be called from a handler: run() waits for
// the handler's thread, and that thread would wait for run().
void WebServer::stop()
{
    std::unique_lock lock(d->runMutex);
    d->stopping = true;
    d->runChanged.notify_all();
    // Wait until run() has let go of the daemon (it may be serving in another thread).
    d->runChanged.wait(lock, [this] { return !d->running; });
}

}  // namespace vemo::webpage
