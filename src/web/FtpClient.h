#pragma once
// An FTP client over libcurl with the steps of a plain upload: open a session, connect and log
// in, change the remote folder, put a file, close. Every step returns a Status; the code of a
// failure is libcurl's (CURLcode), its message libcurl's text for that code.
//
// Transfers use active mode (the server connects back to us) and the ASCII type. A missing
// remote folder is never created.
#include <QString>

#include "platform/Result.h"

namespace vemo::web {

class FtpClient {
public:
    FtpClient();
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Makes the session (a libcurl handle).
    Status openSession();
    bool sessionOpen() const { return curl_ != nullptr; }

    // Connects to host:port and logs in. An empty password is refused without contacting the
    // server (CURLE_LOGIN_DENIED): the upload account always has one.
    Status connect(const QString& host, int port, const QString& user, const QString& password,
                   int timeoutSeconds);
    bool connected() const { return connected_; }

    // Makes `folder` (an absolute path, "/upload_db/abc") the current remote folder.
    Status changeFolder(const QString& folder);

    // Stores the local file as `remoteName` in the current remote folder, replacing it.
    Status putFile(const QString& localPath, const QString& remoteName);

    // Closes the connection and the session (also done by the destructor).
    void close();

private:
    Status perform(const QString& pathInUrl, bool upload);
    QByteArray urlFor(const QString& pathInUrl) const;

    void* curl_ = nullptr;
    bool connected_ = false;
    QString host_;
    int port_ = 21;
    QString folder_;
    int timeoutSeconds_ = 10;
};

}  // namespace vemo::web
