#pragma once
// The service configuration, system/service.ini under the application folder: where the
// service's web and FTP servers are and the upload account. One section [service]:
//
//   web              scheme, host and optional port of the web server; request paths are
//                    appended to it (https://vemo-service.invalid)
//   registration     the registration page (https://vemo-service.invalid/vemo/)
//   ftp_host         the FTP server (vemo-service.invalid)
//   ftp_port         its port (21)
//   ftp_user         the upload account (vemo)
//   ftp_password     its password, given by the service's operator (empty)
//   timeout          seconds one HTTP or FTP operation may take (10)
//   update_retry_ms  how long the update check waits before it tries again (60000)
//
// A missing file is created with these defaults, readable by its owner only (0600). The
// defaults name no real server: until the operator fills in the service's addresses every
// request fails. The password is never shown and never written anywhere by the program.
// While an address is still a placeholder (empty, or a host under the reserved ".invalid"
// domain), the program sends nothing there and says that the service is not set up.
#include <QString>

namespace vemo::web {

struct ServiceConfig {
    QString web = QStringLiteral("https://vemo-service.invalid");
    QString registration = QStringLiteral("https://vemo-service.invalid/vemo/");
    QString ftpHost = QStringLiteral("vemo-service.invalid");
    int ftpPort = 21;
    QString ftpUser = QStringLiteral("vemo");
    QString ftpPassword;
    int timeoutSeconds = 10;
    int updateRetryMs = 60000;

    // <appFolder>/system/service.ini
    static QString filePath(const QString& appFolder);

    // Reads the file; a missing file is first created with the defaults (mode 0600). Missing
    // keys and values that are not valid numbers in range keep their defaults; a file that
    // cannot be read or created leaves every default in force.
    static ServiceConfig load(const QString& appFolder);

    // Parses the text of a service.ini (used by load).
    static ServiceConfig parse(const QString& text);

    // The text a new file is created with.
    static QString defaultFileText();

    // The web server's address followed by a path and query that begins with "/".
    QString webUrl(const QString& pathAndQuery) const;

    // False while the address is a placeholder: empty, or a host under ".invalid" (a
    // reserved domain that never resolves, as in the defaults).
    bool webConfigured() const;
    bool ftpConfigured() const;
};

// What the main window's panel and the web window's message boxes say while the service's
// addresses are placeholders.
inline constexpr const char16_t* kUpdateCheckOffText =
    u"更新の確認はオフです（system/service.ini にサービスのアドレスを設定すると有効になります）";
inline constexpr const char16_t* kServiceNotSetUpText =
    u"サービスが設定されていません。system/service.ini にサービスのアドレスを設定してください。";

}  // namespace vemo::web
