#pragma once
// The next-up panel in the bottom-left corner of the show window: the next three waiting entries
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
    std::vector<Row> rows_;
    QStringList lines_;
};

}  // namespace vemo::show
