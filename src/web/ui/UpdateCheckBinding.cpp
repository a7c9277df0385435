/*
 * Connects an UpdateCheck to a timer and a label that belong to someone else. The timer's timeout
 * drives onActTick(), and the check answers through the private view overrides, which set the
 * label, pass on the tag and stop or restart the timer. Both widgets are held as QPointers, so a
 * call after one is destroyed does nothing.
 */
#include "web/ui/UpdateCheckBinding.h"

namespace vemo::web {

UpdateCheckBinding::UpdateCheckBinding(QTimer& tmr_act, QLabel& lbl_info,
                                       std::function<void(const QString&)> setInfoTag,
                                       const QString& appFolder, const QString& programVersion,
                                       std::function<QString()> startId, QObject* parent,
                                       Browser* browser)
    : QObject(parent), timer_(&tmr_act), label_(&lbl_info), setTag_(std::move(setInfoTag))
{
    // UpdateCheckView is a private base, so the conversion has to happen here, inside the class;
    // make_unique could not do it.
    UpdateCheckView& view = *this;
    check_ = std::make_unique<UpdateCheck>(view, browser ? *browser : qtBrowser_, appFolder,
                                           programVersion, std::move(startId));
    lbl_info.setTextFormat(Qt::PlainText);  // the server's text is shown, never interpreted
    connect(&tmr_act, &QTimer::timeout, this, [this] { check_->onActTick(); });
}

UpdateCheckBinding::~UpdateCheckBinding() = default;

void UpdateCheckBinding::setInfoText(const QString& text)
{
    if (!label_)
        return;
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    label_->setText(shown);
}

void UpdateCheckBinding::setInfoTag(const QString& tag)
{
    if (setTag_)
        setTag_(tag);
}

void UpdateCheckBinding::stopActTimer()
{
    if (timer_)
        timer_->stop();
}

void UpdateCheckBinding::startActTimer(int intervalMs)
{
    if (!timer_)
        return;
    timer_->setInterval(intervalMs);
    timer_->start();
}

}  // namespace vemo::web
