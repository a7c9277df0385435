#include "webpage/WebServer.h"

#include <httplib.h>

#include <QUrl>

#include "webpage/Pages.h"
#include "webpage/WebDesk.h"

namespace vemo::webpage {

namespace {

constexpr char kHtml[] = "text/html; charset=utf-8";
constexpr char kTokenCookie[] = "vemo_t";
constexpr char kNameCookie[] = "vemo_name";
constexpr char kSessionCookie[] = "vemo_admin";

QString qs(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The value of one cookie of the request's Cookie header.
QString cookie(const httplib::Request& req, const char* name)
{
    const QString header = qs(req.get_header_value("Cookie"));
    const QString prefix = QLatin1String(name) + u'=';
    for (const QString& part : header.split(u';')) {
        const QString p = part.trimmed();
        if (p.startsWith(prefix))
            return p.mid(prefix.size());
    }
    return {};
}

bool isToken(const QString& t)
{
    if (t.size() != 32)
        return false;
    for (QChar c : t)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

void send(httplib::Response& res, const QByteArray& page, int status = 200)
{
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; connect-src 'self'; "
                   "form-action 'self'; frame-ancestors 'none'; base-uri 'none'");
    res.set_content(page.toStdString(), kHtml);
}

void redirect(httplib::Response& res, const QString& to)
{
    res.set_redirect(to.toStdString(), 303);
    res.set_header("Cache-Control", "no-store");
}

int intParam(const httplib::Request& req, const char* name, int fallback)
{
    bool ok = false;
    const int v = qs(req.get_param_value(name)).toInt(&ok);
    return ok ? v : fallback;
}

}  // namespace

struct WebServer::Impl {
    WebDesk& desk;
    std::function<QString()> reload;
    httplib::Server server;

    // The phone's form token: from its cookie, or a new one sent with this response.
    QString formToken(const httplib::Request& req, httplib::Response& res)
    {
        QString t = cookie(req, kTokenCookie);
        if (!isToken(t)) {
            t = randomToken();
            res.set_header("Set-Cookie", (QLatin1String(kTokenCookie) + u'=' + t +
                                          QStringLiteral("; Path=/; HttpOnly; SameSite=Strict"))
                                             .toStdString());
        }
        return t;
    }

    // A form post carries the token of the phone's cookie, and comes from this site.
    bool trustedPost(const httplib::Request& req)
    {
        const std::string origin = req.get_header_value("Origin");
        if (!origin.empty() && origin != "null" && origin != "http://" + req.get_header_value("Host"))
            return false;
        const QString t = cookie(req, kTokenCookie);
        return isToken(t) && equalConstantTime(t.toUtf8(), QByteArray::fromStdString(req.get_param_value("t")));
    }

    void refuseForm(httplib::Response& res)
    {
        send(res,
             messagePage(QStringLiteral("送信できませんでした"),
                         QStringLiteral("フォームの確認ができませんでした。ページを開き直してから、もう一度お試しください。")),
             403);
    }

    bool operatorSession(const httplib::Request& req) { return desk.validSession(cookie(req, kSessionCookie)); }

    PageContext context(const httplib::Request& req, httplib::Response& res)
    {
        return {formToken(req, res), desk.reservationsOpen()};
    }

    void routes()
    {
        server.Get("/", [this](const httplib::Request& req, httplib::Response& res) {
            const PageContext ctx = context(req, res);
            const QString q = qs(req.get_param_value("q")).left(100);
            const int page = std::clamp(intParam(req, "p", 0), 0, 100000);
            send(res, searchPage(ctx, q, page, desk.songs()->search(q, page)));
        });

        server.Get("/reserve", [this](const httplib::Request& req, httplib::Response& res) {
            const PageContext ctx = context(req, res);
            const auto song = desk.songs()->song(intParam(req, "n", 0));
            if (!song) {
                send(res, messagePage(QStringLiteral("曲が見つかりません"), QStringLiteral("その曲番号は登録されていません。")), 404);
                return;
            }
            // The server library has already decoded the percent-encoding of header values.
            const QString name = cleanName(cookie(req, kNameCookie));
            send(res, reservePage(ctx, *song, name));
        });

        server.Post("/reserve", [this](const httplib::Request& req, httplib::Response& res) {
            if (!trustedPost(req))
                return refuseForm(res);
            const int number = intParam(req, "n", 0);
            const QString rawName = qs(req.get_param_value("name"));
            const auto id = desk.reserve(number, rawName, qs(req.remote_addr));
            if (!id.ok()) {
                const PageContext ctx = context(req, res);
                const auto song = desk.songs()->song(number);
                if (song)
                    send(res, reservePage(ctx, *song, cleanName(rawName), id.message()), 409);
                else
                    send(res, messagePage(QStringLiteral("予約できませんでした"), id.message()), 409);
                return;
            }
            // The name is remembered on the phone for its next reservation.
            res.set_header("Set-Cookie", (QLatin1String(kNameCookie) + u'=' +
                                          QString::fromLatin1(QUrl::toPercentEncoding(cleanName(rawName))) +
                                          QStringLiteral("; Path=/; Max-Age=31536000; SameSite=Strict"))
                                             .toStdString());
            redirect(res, QStringLiteral("/status?id=%1").arg(id.value()));
        });

        server.Get("/status", [this](const httplib::Request& req, httplib::Response& res) {
            const auto view = desk.request(intParam(req, "id", 0));
            if (!view || view->request.kind != RequestKind::Add) {
                send(res, messagePage(QStringLiteral("予約が見つかりません"), QStringLiteral("この予約の記録はありません。")), 404);
                return;
            }
            send(res, statusPage(*view, desk.songs()->song(view->request.number)));
        });

        server.Get("/queue", [this](const httplib::Request& req, httplib::Response& res) {
            send(res, queuePage(desk.queue(), req.has_param("part")));
        });

        server.Get("/admin", [this](const httplib::Request& req, httplib::Response& res) {
            const QString csrf = formToken(req, res);
            if (!operatorSession(req))
                return send(res, operatorLoginPage(csrf));
            OperatorView v;
            v.csrf = csrf;
            v.switchedOpen = desk.switchedOpen();
            v.showTakesRequests = desk.showTakesRequests();
            v.songs = desk.songs()->size();
            v.queue = desk.queue();
            v.pending = desk.pendingRequests();
            v.notice = qs(req.get_param_value("done")).left(100);
            send(res, operatorPage(v));
        });

        server.Post("/admin/login", [this](const httplib::Request& req, httplib::Response& res) {
            if (!trustedPost(req))
                return refuseForm(res);
            const QString csrf = formToken(req, res);
            qint64 waitMs = 0;
            switch (desk.checkPin(qs(req.get_param_value("pin")), qs(req.remote_addr), &waitMs)) {
            case WebDesk::PinCheck::Ok:
                res.set_header("Set-Cookie", (QLatin1String(kSessionCookie) + u'=' + desk.newSession() +
                                              QStringLiteral("; Path=/admin; HttpOnly; SameSite=Strict"))
                                                 .toStdString());
                return redirect(res, QStringLiteral("/admin"));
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

        const auto operatorPost = [this](const char* path, std::function<QString(const httplib::Request&)> action) {
            server.Post(path, [this, action](const httplib::Request& req, httplib::Response& res) {
                if (!trustedPost(req))
                    return refuseForm(res);
                if (!operatorSession(req)) {
                    send(res, messagePage(QStringLiteral("運営ページ"), QStringLiteral("暗証番号を入れ直してください。"),
                                          QStringLiteral("/admin")),
                         403);
                    return;
                }
                redirect(res, QStringLiteral("/admin?done=") + QString::fromLatin1(QUrl::toPercentEncoding(action(req))));
            });
        };
        operatorPost("/admin/change", [this](const httplib::Request& req) {
            const int slot = intParam(req, "slot", 0);
            const int op = intParam(req, "op", -1);
            const auto id = desk.change(slot, op);
            if (!id.ok())
                return id.message();
            return QStringLiteral("%1番目を%2する依頼を受け付けました。").arg(slot).arg(op == 0 ? QStringLiteral("先頭に") : QStringLiteral("取消"));
        });
        operatorPost("/admin/open", [this](const httplib::Request& req) {
            const bool open = req.get_param_value("open") == "1";
            const Status saved = desk.setOpen(open);
            if (!saved.ok())
                return QStringLiteral("設定を保存できません：") + saved.message();
            return open ? QStringLiteral("予約の受付を始めました。") : QStringLiteral("予約の受付を止めました。");
        });
        operatorPost("/admin/reload", [this](const httplib::Request&) {
            const QString error = reload ? reload() : QString();
            return error.isEmpty() ? QStringLiteral("曲リストを読み直しました（%1曲）。").arg(desk.songs()->size())
                                   : QStringLiteral("曲リストを読み直せません：") + error;
        });

        // Every refusal of the server itself (too large, not found, bad request) gets a page too.
        server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty())
                return;
            QString text;
            switch (res.status) {
            case 413: text = QStringLiteral("送信されたデータが大きすぎます。"); break;
            case 404: text = QStringLiteral("ページが見つかりません。"); break;
            default: text = QStringLiteral("リクエストを処理できませんでした（%1）。").arg(res.status); break;
            }
            const int status = res.status;
            send(res, messagePage(QStringLiteral("エラー"), text), status);
        });
    }
};

WebServer::WebServer(WebDesk& desk, std::function<QString()> reload) : d(new Impl{desk, std::move(reload), {}})
{
    d->server.set_payload_max_length(kMaxBodyBytes);
    // One request per connection: a phone that polls never holds a worker between its polls.
    d->server.set_keep_alive_max_count(1);
    d->server.set_read_timeout(5, 0);
    d->server.new_task_queue = [] { return new httplib::ThreadPool(16); };
    // A port another program listens on is refused (the library's default would share it).
    d->server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    d->routes();
}

WebServer::~WebServer() { stop(); }

int WebServer::bind(const QString& host, int port)
{
    if (port == 0)
        return d->server.bind_to_any_port(host.toStdString());
    return d->server.bind_to_port(host.toStdString(), port) ? port : -1;
}

bool WebServer::run() { return d->server.listen_after_bind(); }

bool WebServer::isRunning() const { return d->server.is_running(); }

void WebServer::stop()
{
    if (d->server.is_running())
        d->server.stop();
}

}  // namespace vemo::webpage
