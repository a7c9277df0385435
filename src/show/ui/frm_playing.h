#pragma once
// frm_playing: the small always-on-top reservation list with the clock in its title.
// It only draws: ShowController::Process_List gives it its two columns.
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <array>
#include <optional>

#include "show/ShowStage.h"

namespace vemo::show {

// One column of the list: plain text lines at a pitch of one em, the way the design's font sets
// them, so that the 51 lines of a column fit the window (fallback fonts have a taller line
// height); a line longer than the column is cut at its edge.
class ListColumnLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    int linePitch() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

class frm_playing : public QWidget, public ListWindow {
    Q_OBJECT
public:
    explicit frm_playing(QWidget* parent = nullptr);

    // ListWindow
    bool isVisible() const override;
    void showWindow() override;
    void setColumns(const QString& left, const QString& right) override;

    // Clock (tmr_time, 1000 ms): the title becomes "[hh:mm:ss] list - vemo".
    void onTimeTick();

    // Where the window opens until the operator has moved it (the show window sets it just below
    // the marquee bar). A place the operator gave it is kept for the rest of the program's run,
    // in every show.
    void setHomePlace(const QPoint& topLeft) { home_ = topLeft; }
    QPoint homePlace() const { return home_; }
    // The place the window last had when it went away; none before the first show.
    static std::optional<QPoint> keptPlace();
    static void forgetKeptPlace();

    std::array<ListColumnLabel*, 2> lbl_list{};
    QTimer tmr_time;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QPoint home_;
};

}  // namespace vemo::show
