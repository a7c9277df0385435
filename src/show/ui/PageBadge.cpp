#include "show/ui/PageBadge.h"

#include <QPainter>
#include <QScreen>

#include "platform/ui/Fonts.h"

namespace vemo::show {

namespace {
// Height of the address line under the code, as a part of the square's side.
constexpr double kTextPart = 0.13;
// The badge goes within a tick when a song starts; the page's state is read once a second.
constexpr int kTickMs = 100;
constexpr int kContentTicks = 10;
}  // namespace

PageBadge::PageBadge(std::function<PageBadgeContent()> content, std::function<bool()> interval, QWidget* show)
    : QWidget(show), content_(std::move(content)), interval_(std::move(interval))
{
    setObjectName(QStringLiteral("pic_pagebadge"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    tmr_pagebadge.setInterval(kTickMs);
    connect(&tmr_pagebadge, &QTimer::timeout, this, &PageBadge::onPageBadgeTick);
    tmr_pagebadge.start();
}

void PageBadge::onPageBadgeTick()
{
    if (!interval_ || !interval_()) {
        hide();
        return;
    }
    if (--untilRead_ <= 0) {
        untilRead_ = kContentTicks;
        current_ = content_ ? content_() : PageBadgeContent{};
    }
    if (current_.qr.isNull()) {
        hide();
        return;
    }
    const PageBadgeContent& now = current_;
    const QWidget* stage = parentWidget();
    // A fifth of the screen's height (the show window reaches a little past the screen's edges).
    const int screenHeight = stage->screen() ? stage->screen()->geometry().height() : stage->height();
    const int side = std::min(stage->height(), screenHeight) / 5;
    const int margin = side / 10;  // clear of the window's edge overlap
    const QRect place(stage->width() - side - margin, stage->height() - side - margin, side, side);
    if (geometry() != place)
        setGeometry(place);
    if (now.address != shown_.address || now.qr.cacheKey() != shown_.qr.cacheKey()) {
        shown_ = now;
        update();
    }
    if (!isVisible()) {
        show();
        raise();
    }
}

void PageBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (shown_.qr.isNull())
        return;
    const int side = width();
    const int textHeight = int(side * kTextPart);
    // Whole pixels per module, so every module is drawn alike; the image's own quiet zone is the
    // margin around the code.
    const int area = side - textHeight;
    const int module = std::max(1, area / shown_.qr.width());
    const int drawn = module * shown_.qr.width();
    painter.drawImage(QRect((side - drawn) / 2, (area - drawn) / 2, drawn, drawn), shown_.qr);
    QFont font(platform::kFontFallback);
    font.setPixelSize(std::max(8, textHeight * 6 / 10));
    QString text = shown_.address;
    if (text.startsWith(QLatin1String("http://")))
        text = text.mid(7);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(font);
    text = metrics.elidedText(text, Qt::ElideRight, side - 4);
    painter.drawText(QRect(0, area, side, textHeight), Qt::AlignHCenter | Qt::AlignTop, text);
}

}  // namespace vemo::show
