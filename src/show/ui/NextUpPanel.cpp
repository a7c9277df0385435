/*
 * Shows the first few waiting entries over the show window while the interval lasts. A timer
 * drives everything: each tick asks the callbacks for the current state, then hides the panel, or
 * places it and refills its rows. Painting works from the stored rows alone and never calls back,
 * so a change on screen has to go through the tick.
 */
#include "show/ui/NextUpPanel.h"

#include <QPainter>
#include <QScreen>

#include "platform/QueueSnapshot.h"
#include "platform/ui/Fonts.h"

namespace vemo::show {

namespace {
constexpr int kTickMs = 250;
constexpr int kShown = 3;  // entries on the panel
}  // namespace

NextUpPanel::NextUpPanel(std::function<std::vector<WaitEstimate>()> waits, std::function<bool()> interval, QWidget* show)
    : QWidget(show), waits_(std::move(waits)), interval_(std::move(interval))
{
    setObjectName(QStringLiteral("pic_nextup"));
    // Clicks on the panel go through to the window beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    tmr_nextup.setInterval(kTickMs);
    connect(&tmr_nextup, &QTimer::timeout, this, &NextUpPanel::onNextUpTick);
    // The timer runs while the panel is hidden too, because the tick is what brings it back.
    tmr_nextup.start();
}

void NextUpPanel::onNextUpTick()
{
    std::vector<WaitEstimate> waits;
    if (interval_ && interval_() && waits_)
        waits = waits_();
    if (waits.empty()) {
        hide();
        return;
    }
    std::vector<Row> rows;
    // The same content as flat text, compared with the last tick's so that a repaint is asked for
    // only when a word on the panel has changed.
    QStringList lines{QStringLiteral("次の曲")};
    for (const WaitEstimate& w : waits) {
        if (int(rows.size()) == kShown)
            break;
        Row row{w.entry.text(), platform::reserverName(w.entry.note), waitText(w.startsIn)};
        lines << row.song + u'\t' + row.name + u'\t' + row.wait;
        rows.push_back(std::move(row));
    }
    // The parent is used unchecked, so the panel must be constructed with a show window. Without
    // the keep-clear callbacks, nothing covers the stage and its full width is free.
    const QWidget* stage = parentWidget();
    const int screenHeight = stage->screen() ? stage->screen()->geometry().height() : stage->height();
    const QRect place = nextUpPlace(stage->size(), screenHeight, cover_ ? cover_() : QRect(),
                                    rightEnd_ ? rightEnd_() : stage->width());
    if (geometry() != place)
        setGeometry(place);
    if (lines != lines_) {
        lines_ = lines;
        rows_ = std::move(rows);
        update();
    }
    // Raised only on becoming visible, not at every tick, so a widget raised later stays above it.
    if (!isVisible()) {
        show();
        raise();
    }
}

void NextUpPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int h = height();
    // One line for the header and one for each possible entry: a height of 216 gives lines of 54,
    // a pad of 18 and a font of 31 pixels. With fewer entries the lower lines stay empty.
    const int lineHeight = h / (kShown + 1);
    const int pad = lineHeight / 3;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 190));
    painter.drawRoundedRect(rect(), pad, pad);

    QFont font(platform::kFontFallback);
    font.setPixelSize(std::max(8, lineHeight * 58 / 100));
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics metrics(font);
    painter.setFont(bold);
    painter.setPen(QColor(255, 220, 0));
    painter.drawText(QRect(pad, 0, width() - 2 * pad, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("次の曲"));
    painter.setFont(font);
    for (size_t i = 0; i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        const QRect line(pad, lineHeight * int(i + 1), width() - 2 * pad, lineHeight);
        QString right = row.name;
        if (!row.wait.isEmpty())
            right += (right.isEmpty() ? QString() : QStringLiteral("　")) + row.wait;
        // The name and the wait keep their full width and the song title is shortened to what is
        // left: in a line of 664 with 200 taken on the right and a pad of 18, it gets 446.
        const int rightWidth = metrics.horizontalAdvance(right);
        painter.setPen(Qt::white);
        painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter, right);
        const QString song = metrics.elidedText(row.song, Qt::ElideRight, line.width() - rightWidth - pad);
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, song);
    }
}

}  // namespace vemo::show
