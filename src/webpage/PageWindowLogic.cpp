/*
 * Builds a fresh PageWindowShown on each refresh, so no text from an earlier state survives. The
 * result goes into shown_ before the view is called, so a view that reads shown() while it draws
 * already gets the new state.
 */
#include "webpage/PageWindowLogic.h"

#include <utility>

#include "webpage/WebDesk.h"
#include "webpage/WebSettings.h"

namespace vemo::webpage {

PageWindowLogic::PageWindowLogic(PageWindowView& view, QString appFolder)
    : view_(view), appFolder_(std::move(appFolder))
{
}

void PageWindowLogic::refresh(const PageProcessState& page)
{
    PageWindowShown s;
    // serving is tested before alive: a running process that does not answer yet shows as
    // starting, and its stop button already works.
    s.state = page.serving ? QStringLiteral("公開中") : page.alive ? QStringLiteral("起動中...") : QStringLiteral("停止中");
    s.startEnabled = !page.alive;
    s.stopEnabled = page.alive;
    s.setlistWarning = !WebDesk::showTakesRequests(appFolder_);
    s.address = page.addresses.isEmpty()
                    ? QString()
                    : QStringLiteral("予約ページ：\n  ") + page.addresses.join(QStringLiteral("\n  "));
    // value(0) gives an empty string for an empty list, which means no QR code.
    const QString first = page.addresses.value(0);
    s.qrText = first;
    s.operatorQrText = page.operatorLink;
    QString pin;
    if (page.serving) {
        auto settings = WebSettings::loadOrCreate(appFolder_);
        if (settings.ok())
            pin = settings->pin;
    }
    // The two-argument arg fills both places in one pass. The address must end in a slash, because
    // admin is appended directly.
    s.pin = page.serving ? QStringLiteral("運営ページ：%1admin\n暗証番号：%2\n下のQRコード：1回だけ暗証番号なしで入れるリンク")
                               .arg(first, pin)
                         : QString();
    s.waiting = page.serving || page.alive
                    ? QStringLiteral("ショーに渡す前の予約：%1件").arg(WebDesk::waitingReservations(appFolder_))
                    : QString();
    s.problem = page.problem.isEmpty() ? QString() : QStringLiteral("予約をショーに渡せません：") + page.problem;
    s.output = page.output;
    shown_ = s;
    view_.showPage(shown_);
}

}  // namespace vemo::webpage
