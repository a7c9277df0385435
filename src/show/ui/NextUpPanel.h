#pragma once
// The next-up panel in the bottom-left corner of the show window (beside the list window where
// that stands over the corner): the next three waiting entries
// with their reservers and the time until each starts, shown only while the interval screen (the
// held advertisement) is up, never over a song, a setlist text or a start wait. White text on a
// dark, half-transparent panel a fifth of the screen high; the QR badge keeps the right corner.
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "show/NextUp.h"

namespace vemo::show {

class NextUpPanel : public QWidget {
    Q_OBJECT
public:
    // waits: the next entries with their estimates, as they stand now; interval: the interval
    // screen is up.
    NextUpPanel(std::function<std::vector<WaitEstimate>()> waits, std::function<bool()> interval, QWidget* show);

    // What the panel keeps clear of, asked at every tick: a window over the show (in the show
    // window's coordinates; empty when none) and the x where the right corner's badge begins.
    void setKeepClear(std::function<QRect()> cover, std::function<int()> rightEnd)
    {
        cover_ = std::move(cover);
        rightEnd_ = std::move(rightEnd);
    }

    // tmr_nextup, every 250 ms: shows, fills, places or hides the panel.
    void onNextUpTick();
    // The lines shown (header first), for tests.
    QStringList lines() const { return lines_; }

    QTimer tmr_nextup;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Row {
        QString song;  // "10-0001 Title"
        QString name;  // the reserver, or empty
        QString wait;  // "あと約3分", or empty
    };
    std::function<std::vector<WaitEstimate>()> waits_;
    std::function<bool()> interval_;
    std::function<QRect()> cover_;
    std::function<int()> rightEnd_;
    std::vector<Row> rows_;
    QStringList lines_;
};

}  // namespace vemo::show
