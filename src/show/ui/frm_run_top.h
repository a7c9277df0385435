#pragma once
// frm_run_top: the marquee bar's window, a borderless black strip on top of everything that
// never takes the keyboard focus. It owns the bar's rules (bar()) and draws for them.
//
// Usage (the show window):
//   auto* top = new vemo::show::frm_run_top;   // a top-level window of its own
//   top->placeAcross(showWindowGeometry);      // at the show window's corner, its full width
//   MarqueeBar& bar = top->bar();              // hand this to the show logic
//   bar.ShowBarMessage(text, 16777215);
// Deleting the window unloads the bar; a new one starts with the idle mark "0".
#include <QLabel>
#include <QWidget>

#include "show/MarqueeBar.h"

namespace vemo::show {

class frm_run_top : public QWidget, public BarSurface {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 6000;  // twips
    static constexpr int kDesignHeight = 810;
    static constexpr int kLabelTop = 120;

    explicit frm_run_top(QWidget* parent = nullptr);

    MarqueeBar& bar() { return bar_; }
    QLabel* lbl_str() const { return label_; }

    // Puts the bar at the top-left corner of the given screen area, as wide as it.
    void placeAcross(const QRect& area);

    // BarSurface
    void showBar() override;
    void hideBar() override;
    void setLabelText(const QString& text) override;
    void setLabelColour(Colour colour) override;
    void setLabelLeft(int twips) override;
    int labelWidth() const override;
    int barWidth() const override;
    void setTitle(const QString& title) override;

    // The label's font: bold Meiryo 27.75 pt, or Noto Sans CJK JP where Meiryo is missing.
    static QFont labelFont();
    // The label's Top in pixels: the design's 120 twips, raised where the font's full height
    // would not fit below it.
    int labelTopPixels() const;

private:
    QLabel* label_;
    MarqueeBar bar_;
};

}  // namespace vemo::show
