#pragma once
// Real servers on 127.0.0.1 for the web tests: the service's web server (service_server.py)
// and an FTP server (pyftpdlib, ftp_server.py), each run with the system's Python and stopped
// when the object goes away.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace vemo::test {

// A port of 127.0.0.1 on which nothing listens (bound once, then released).
int freeLoopbackPort();

class ServerProcess {
public:
    // Starts /usr/bin/python3 with tests/web/<script> and the arguments, and waits (at most
    // 15 s) for its "PORT <n>" line. port() is 0 when the server did not come up.
    ServerProcess(const QString& script, const QStringList& args);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return port_; }
    // Stops the server (terminate, then kill after 5 s).
    void stop();

private:
    QProcess process_;
    int port_ = 0;
};

class ServiceServer {
public:
    ServiceServer();

    // The web address to configure: http://127.0.0.1:<port>
    QString base() const;
    int port() const { return process_->port(); }

    // How the server answers requests of `mode` ("*" for every other request).
    void reply(const QString& mode, const QByteArray& body, int status = 200,
               const QByteArray& contentType = "text/plain", double delaySeconds = 0,
               const QString& location = {});
    // The requests so far, oldest first: {"path": raw path, "params": {key: value}}.
    QList<QJsonObject> requests() const;
    // The modes of the requests so far, in order.
    QStringList modes() const;
    void clearRequests();

private:
    QTemporaryDir control_;
    QJsonObject replies_;
    std::unique_ptr<ServerProcess> process_;
};

class FtpServer {
public:
    // permissions: pyftpdlib's letters ("elr" lets the user read only).
    FtpServer(const QString& user, const QString& password,
              const QString& permissions = QStringLiteral("elradfmwMT"));

    int port() const { return process_->port(); }
    // The folder served as "/".
    QString root(const QString& relative = {}) const;
    // What the server logged: the commands it received and its replies.
    QString log() const;
    void stop() { process_->stop(); }

private:
    QTemporaryDir dir_;
    std::unique_ptr<ServerProcess> process_;
};

// A test suite that shares one service web server among its tests.
class ServiceServerSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new ServiceServer; }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }

    static inline ServiceServer* server_ = nullptr;
};

}  // namespace vemo::test
