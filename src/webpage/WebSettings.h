#pragma once
// The settings of the reservation page, in a file of their own: system/web.ini, lines
// "key=value" (lines starting with ";" are comments). Created with the defaults at the first start.
//
//   listen=0.0.0.0:8080      address and port the page is served on (0.0.0.0: every interface)
//   pin=NNNNNNNNNN           the operator page's PIN, generated at the first start
//   max_per_client=2         songs a phone may have waiting: not yet handed to the show, or in
//                            the show's queue and not yet playing (the phone: its cookie)
//   max_per_address=10       the same for all phones of one network address together
//   max_waiting=200          waiting requests allowed in all
//   open=1                   1 = reservations open, 0 = closed (the operator page switches it)
//   screen_qr=1              1 = the show's interval screen shows the page's QR code and address
//                            while the main window runs the page, 0 = it does not
//   trusted_proxies=         reverse proxies (addresses or networks, comma-separated) whose
//                            X-Forwarded-For / Forwarded / X-Forwarded-Proto / X-Forwarded-Host
//                            are believed; none by default: every peer is the client itself
//   public_url=              the address guests use when it is not the page's own, for example
//                            https://karaoke.example/room1/ behind a proxy; links, redirects,
//                            cookies, the printed addresses and the QR codes use it, path included
#include <QString>

#include "platform/Result.h"

namespace vemo::webpage {

struct WebSettings {
    QString listenHost = QStringLiteral("0.0.0.0");
    int listenPort = 8080;
    QString pin;
    int maxPerClient = 2;
    int maxPerAddress = 10;
    int maxWaiting = 200;
    bool open = true;
    bool screenQr = true;
    QString trustedProxies;
    QString publicUrl;

    static QString filePath(const QString& appFolder);
    // Reads the file; a missing file is created with the defaults and a new PIN (created = true).
    static Result<WebSettings> loadOrCreate(const QString& appFolder, bool* created = nullptr);
    Status save(const QString& appFolder) const;
};

// "ADDR:PORT" (or ":PORT", or "PORT"); false when it is not one.
bool parseListenAddress(const QString& text, QString& host, int& port);

// A new PIN has kPinDigits random digits; one shorter than kMinPinLength is replaced by a new
// one when the settings are read. With one try a second for all addresses together, guessing ten
// digits takes centuries.
inline constexpr int kPinDigits = 10;
inline constexpr int kMinPinLength = 8;
QString newPin();

}  // namespace vemo::webpage
