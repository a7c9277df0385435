#pragma once
// The marquee bar's rules: which text shows, when it scrolls, when the bar hides itself.
// The window (frm_run_top) only draws; it reaches the rules through BarSurface.
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

namespace vemo::show {

// Platform colour value: red in the lowest byte, then green, then blue.
using Colour = quint32;

// What the bar's window does for the rules. Measures are in twips.
class BarSurface {
public:
    virtual ~BarSurface() = default;
    virtual void showBar() = 0;      // shown without taking the focus
    virtual void hideBar() = 0;
    virtual void setLabelText(const QString& text) = 0;
    virtual void setLabelColour(Colour colour) = 0;
    virtual void setLabelLeft(int twips) = 0;
    virtual int labelWidth() const = 0;  // width of the label with its current text
    virtual int barWidth() const = 0;
    virtual void setTitle(const QString& title) = 0;
};

class MarqueeBar : public QObject {
    Q_OBJECT
public:
    static constexpr int kLabelLeft = 240;  // twips
    // The label's text when the bar is loaded.
    static QString designText();

    explicit MarqueeBar(BarSurface* surface = nullptr, QObject* parent = nullptr);
    // The bar's window, which is made after the bar (none: nothing is drawn).
    void setSurface(BarSurface* surface);

    // Shows a text that scrolls once when it is wider than the bar.
    void ShowBarMessage(const QString& text, std::optional<Colour> colour = std::nullopt);
    // Shows a text that stands still.
    void ShowBarNotice(const QString& text, std::optional<Colour> colour = std::nullopt);
    // Hides the bar at once from outside: the hide timer stops; text and idle mark stay.
    void hideNow();

    QString text() const;
    Colour colour() const;
    bool isVisible() const;
    // Unset until the bar first hid itself, then set for as long as the bar stays loaded.
    bool idleMark() const;

    // Timer handlers: tmr_marquee (100 ms) and tmr_quit (5000 ms).
    void onMarqueeTick();
    void onQuitTick();

    int marqueeStep() const;
    int tickCount() const;
    int labelLeft() const;
    bool marqueeRunning() const;
    bool quitRunning() const;
    // Stops both timers, for a driver that runs one bar after another in the same event loop;
    // the text and the marks stay.
    void stopTimers();

private:
    QTimer tmr_marquee;
    QTimer tmr_quit;

    void show(const QString& text, std::optional<Colour> colour, bool scroll);
    void setLeft(int twips);

    BarSurface* surface_;  // the window, or a stand-in that draws nothing
    QString text_;
    Colour colour_ = 16777215;
    bool visible_ = false;
    bool idleMark_ = false;
    int marqueeStep_ = 0;
    int tickCount_ = 0;
    int labelLeft_ = kLabelLeft;
};

}  // namespace vemo::show
