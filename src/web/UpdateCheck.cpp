/*
 * Asks the web server for the published version and a notice, and turns the reply into the panel's
 * text. Each timer tick makes one blocking request; the timer is started again only after a
 * failure, until failures_ reaches kUpdateAttempts. A reply with a newer version sets announced_,
 * without which a click on the panel does nothing. failures_ is never reset, so the limit holds
 * for the object's whole life.
 */
#include "web/UpdateCheck.h"

#include <cmath>

#include "platform/Format.h"
#include "web/ServiceConfig.h"

namespace vemo::web {

namespace {

const QString kFailedText = QStringLiteral("ネットワーク接続に失敗しました");

}  // namespace

UpdateCheck::UpdateCheck(UpdateCheckView& view, Browser& browser, QString appFolder,
                         QString programVersion, std::function<QString()> startId)
    : view_(view),
      browser_(browser),
      appFolder_(std::move(appFolder)),
      programVersion_(std::move(programVersion)),
      startId_(std::move(startId))
{
}

QString UpdateCheck::infoPath() const
{
    // startId_ may hold no function, and calling it then would throw; an empty value is sent
    // instead.
    return QStringLiteral("/vemo/main.cgi?mode=info&ver=") + queryValue(programVersion_)
           + QStringLiteral("&stt=") + queryValue(startId_ ? startId_() : QString());
}

QString UpdateCheck::downloadPath() const
{
    return QStringLiteral("/vemo/main.cgi?mode=dl&ver=") + queryValue(programVersion_)
           + QStringLiteral("&stt=") + queryValue(startId_ ? startId_() : QString());
}

UpdateCheck::Panel UpdateCheck::panelFor(const QString& reply, const QString& programVersion)
{
    Panel panel;
    // The first three characters are the version in hundredths and the notice starts at index 5;
    // the two characters between are ignored. With "201" and a running version of "2.00", 200 <
    // 201 announces 2.01.
    const QString info = reply.mid(5);
    const double published = platform::leadingNumber(reply.left(3));
    // Versions are compared in hundredths, as whole numbers: 2.01 × 100 is 201, not 200.99...
    const long long running = std::llround(platform::leadingNumber(programVersion) * 100.0);
    if (double(running) < published) {
        panel.announced = true;
        panel.text = QStringLiteral("最新バージョン「") + QString::number(published / 100.0, 'f', 2)
                     + QStringLiteral("」が公開されました。\nクリックするとダウンロードします\n")
                     + QString(50, u'-') + u'\n' + info;
    } else {
        panel.text = info;
    }
    return panel;
}

void UpdateCheck::onActTick()
{
    // Stopped first, so every path below leaves the timer off unless it ends in a retry.
    view_.stopActTimer();
    const ServiceConfig config = ServiceConfig::load(appFolder_);
    if (!config.webConfigured()) {
        // No service to ask: nothing is sent, and nothing is retried.
        view_.setInfoText(QString::fromUtf16(kUpdateCheckOffText));
        return;
    }
    view_.setInfoText(QString::fromUtf16(kConnectingText));

    int_info.setTimeoutSeconds(config.timeoutSeconds);
    int_info.RequestUrl(config.webUrl(infoPath()));
    const QString reply = int_info.OpenRequest();

    if (!reply.isEmpty()) {
        const Panel panel = panelFor(reply, programVersion_);
        view_.setInfoText(panel.text);
        if (panel.announced) {
            announced_ = true;
            view_.setInfoTag(QStringLiteral("1"));
        }
        return;
    }

    ++failures_;
    // Failures 1 to 5 start the timer again; the sixth gives up.
    if (failures_ >= kUpdateAttempts) {
        view_.setInfoText(kFailedText);
        return;
    }
    view_.setInfoText(kFailedText + QStringLiteral("\n1分後にリトライします(")
                      + QString::number(failures_) + QStringLiteral("回目)"));
    view_.startActTimer(config.updateRetryMs);
}

void UpdateCheck::onInfoClicked()
{
    if (!announced_)
        return;
    // The configuration is read afresh, so the link uses the address that is in the file at the
    // time of the click.
    browser_.openUrl(ServiceConfig::load(appFolder_).webUrl(downloadPath()));
}

}  // namespace vemo::web
