#pragma once
// frm_run_top: the marquee bar's window, a borderless black strip on top of everything that
// never takes the keyboard focus. It owns the bar's rules (bar()) and draws for them.
//
// Usage (the show window):
//   auto* top = new vemo::show::frm_run_top;   // a top-level window of its own
//   top->setScale(showScale(screenSize));      // the bar's share of a 1024x768 screen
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

    // Draws the bar this many times as large as its design (its height, font and margins), so
    // that it takes the same share of a larger screen as of a 1024x768 one. The bar's rules keep
    // counting in design twips: the widths they read and the Left they set are divided and
    // multiplied by the scale here. 1 at first.
    void setScale(double scale);
    double scale() const { return scale_; }
    // The bar's height in pixels at the current scale.
    int barHeightPixels() const;

    // BarSurface
    void showBar() override;
    void hideBar() override;
    void setLabelText(const QString& text) override;
    void setLabelColour(Colour colour) override;
    void setLabelLeft(int twips) override;
    int labelWidth() const override;
    int barWidth() const override;
    void setTitle(const QString& title) override;

    // The label's font: bold Meiryo 27.75 pt (times the scale), or Noto Sans CJK JP where Meiryo
    // is missing.
    static QFont labelFont(double scale = 1.0);
    // The label's Top in pixels: the design's 120 twips, raised where the font's full height
    // would not fit below it.
    int labelTopPixels() const;

private:
    QLabel* label_;
    double scale_ = 1.0;
    int labelTwips_ = 0;  // the label's Left as the rules last set it
    MarqueeBar bar_;
};

}  // namespace vemo::show
