/*
 * Turns system/web.ini into a WebSettings value and back. Reading starts from the built-in
 * defaults, lets the keys it knows override them, then checks the proxy and public address
 * settings together and replaces a PIN that is too short. An absent file or a replaced PIN makes
 * loadOrCreate write through save, so a call that looks like a read can change the disk. save
 * builds the whole file from the fields, so unknown keys and hand-written comments do not survive
 * it.
 */
#include "webpage/WebSettings.h"

#include <QFileInfo>
#include <QDir>
#include <QRandomGenerator>

#include "platform/TextFile.h"
#include "webpage/Front.h"

namespace vemo::webpage {

QString WebSettings::filePath(const QString& appFolder) { return appFolder + QStringLiteral("/system/web.ini"); }

// Splits at the last colon, so a bracketed IPv6 host keeps its own: "[::1]:8080" gives host
// "[::1]" and port 8080. "8080" and ":8080" both give host 0.0.0.0. host and port are written only
// on success, so the caller's values survive a false.
bool parseListenAddress(const QString& text, QString& host, int& port)
{
    const QString t = text.trimmed();
    const qsizetype colon = t.lastIndexOf(u':');
    const QString h = colon < 0 ? QString() : t.left(colon);
    bool ok = false;
    const int p = (colon < 0 ? t : t.mid(colon + 1)).toInt(&ok);
    if (!ok || p < 0 || p > 65535)
        return false;
    for (QChar c : h)
        if (!(c.isLetterOrNumber() || c == u'.' || c == u':' || c == u'-' || c == u'[' || c == u']'))
            return false;
    host = h.isEmpty() ? QStringLiteral("0.0.0.0") : h;
    port = p;
    return true;
}

// Takes the digits from the system's secure generator. The PIN stays text because a number would
// lose its leading zeros.
QString newPin()
{
    QString pin;
    for (int i = 0; i < kPinDigits; ++i)
        pin += QChar(u'0' + QRandomGenerator::system()->bounded(10));
    return pin;
}

Result<WebSettings> WebSettings::loadOrCreate(const QString& appFolder, bool* created)
{
    WebSettings s;
    const QString path = filePath(appFolder);
    if (created)
        *created = false;
    if (!QFileInfo::exists(path)) {
        s.pin = newPin();
        const Status saved = s.save(appFolder);
        if (!saved.ok())
            return Error{saved.error()};
        // Set only once the file is on disk; a failed save returns above with created still false.
        if (created)
            *created = true;
        return s;
    }
    auto lines = platform::readLines(path);
    if (!lines.ok())
        return Error{lines.error()};
    for (const QString& raw : lines.value()) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        // Only the first "=" divides the line, so a value keeps any further ones.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        bool ok = false;
        if (key == QLatin1String("listen")) {
            if (!parseListenAddress(value, s.listenHost, s.listenPort))
                return Error{QStringLiteral("%1: listen の値が正しくありません：%2").arg(path, value)};
        } else if (key == QLatin1String("pin")) {
            s.pin = value;
        } else if (key == QLatin1String("max_per_client")) {
            // A limit that is no number or is below 1 is passed over and the value held so far
            // stays: max_per_client=0 leaves the default 2. A bad listen value, in contrast, fails
            // the whole load.
            const int v = value.toInt(&ok);
            if (ok && v >= 1)
                s.maxPerClient = v;
        } else if (key == QLatin1String("max_per_address")) {
            const int v = value.toInt(&ok);
            if (ok && v >= 1)
                s.maxPerAddress = v;
        } else if (key == QLatin1String("max_waiting")) {
            const int v = value.toInt(&ok);
            if (ok && v >= 1)
                s.maxWaiting = v;
        } else if (key == QLatin1String("open")) {
            s.open = value != QLatin1String("0");
        } else if (key == QLatin1String("screen_qr")) {
            s.screenQr = value != QLatin1String("0");
        } else if (key == QLatin1String("trusted_proxies")) {
            s.trustedProxies = value;
        } else if (key == QLatin1String("public_url")) {
            s.publicUrl = value;
        }
    }
    // Checked after the loop because the two values are judged together and may stand in either
    // order. It also comes before the PIN is replaced, so a file refused here is left unchanged.
    QString frontError;
    if (!Front::make(s.trustedProxies, s.publicUrl, &frontError))
        return Error{path + QStringLiteral(": ") + frontError};
    if (s.pin.size() < kMinPinLength) {
        // An operator page without a PIN would be open to everyone, and a short one can be guessed
        // in an evening.
        s.pin = newPin();
        const Status saved = s.save(appFolder);
        if (!saved.ok())
            return Error{saved.error()};
    }
    return s;
}

Status WebSettings::save(const QString& appFolder) const
{
    const QStringList lines = {
        QStringLiteral("; vemo web（予約ページ）の設定"),
        QStringLiteral("; listen: 待ち受けるアドレスとポート（0.0.0.0 はすべてのネットワーク）"),
        QStringLiteral("listen=%1:%2").arg(listenHost).arg(listenPort),
        QStringLiteral("; pin: 運営ページの暗証番号"),
        QStringLiteral("pin=") + pin,
        QStringLiteral("; max_per_client: 1台の端末が順番待ちにできる曲の数（ショーに渡す前と、予約リストで再生を待つ曲）"),
        QStringLiteral("max_per_client=%1").arg(maxPerClient),
        QStringLiteral("; max_per_address: 同じネットワークアドレスの端末を合わせて順番待ちにできる曲の数"),
        QStringLiteral("max_per_address=%1").arg(maxPerAddress),
        QStringLiteral("; max_waiting: 未処理の依頼の上限"),
        QStringLiteral("max_waiting=%1").arg(maxWaiting),
        QStringLiteral("; open: 1 = 予約受付中、0 = 受付停止"),
        QStringLiteral("open=%1").arg(open ? 1 : 0),
        QStringLiteral("; screen_qr: 1 = 曲間の広告画面に予約ページのQRコードとアドレスを出す、0 = 出さない"),
        QStringLiteral("screen_qr=%1").arg(screenQr ? 1 : 0),
        QStringLiteral("; trusted_proxies: 前に置いたリバースプロキシのアドレス（カンマ区切り、例 127.0.0.1）。"
                       "そこからの X-Forwarded-For などを信じる。空 = プロキシなし"),
        QStringLiteral("trusted_proxies=") + trustedProxies,
        QStringLiteral("; public_url: お客さまが開くアドレス（例 https://karaoke.example/room1/）。"
                       "空 = このページ自身のアドレス"),
        QStringLiteral("public_url=") + publicUrl,
    };
    // At the first start the folder may not exist yet; mkpath also succeeds when it does.
    QDir().mkpath(appFolder + QStringLiteral("/system"));
    return platform::writeLinesAtomic(filePath(appFolder), lines);
}

}  // namespace vemo::webpage
