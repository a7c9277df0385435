#pragma once
// The reservation page's QR code and address in the bottom-right corner of the show window,
// shown only while the interval screen (the held advertisement) is up: never over a song, a
// setlist text or a start wait. A white square at most a fifth of the window's height, with a
// margin around the code so that phones read it. It looks ten times a second whether the interval
// screen is up, and once a second at the page.
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace vemo::show {

// What the badge shows: the QR code (one pixel per module, quiet zone included) and the address.
// A null image: the page is not running (or not wanted on the screen).
struct PageBadgeContent {
    QImage qr;
    QString address;
};

class PageBadge : public QWidget {
    Q_OBJECT
public:
    // content: the page as it is now; interval: the interval screen is up.
    PageBadge(std::function<PageBadgeContent()> content, std::function<bool()> interval, QWidget* show);

    // tmr_pagebadge, every 100 ms: shows, places or hides the badge.
    void onPageBadgeTick();

    QTimer tmr_pagebadge;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<PageBadgeContent()> content_;
    std::function<bool()> interval_;
    PageBadgeContent current_;  // the page as last read
    int untilRead_ = 0;          // ticks until it is read again
    PageBadgeContent shown_;
};

}  // namespace vemo::show
