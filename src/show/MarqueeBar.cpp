/*
 * Shows a text on the bar, scrolls it once when it is too wide, and hides the bar after five
 * seconds. Two timers drive this: onMarqueeTick() measures, moves and resets the label, and
 * onQuitTick() hides the bar. Text, colour, position and visibility are kept here and pushed to
 * the surface, so setSurface() can bring a new window up to date at any moment.
 */
#include "show/MarqueeBar.h"

namespace vemo::show {

namespace {

constexpr int kTickIntervalMs = 100;
constexpr int kQuitIntervalMs = 5000;
constexpr int kPauseTicks = 15;  // the text stands still for ticks 1 to 15
// The reset comes on the 46th timeout, 4.6 seconds after the start and so ahead of the 5-second
// hide.
constexpr int kLastTick = 45;    // then moves until tick 45 and jumps back
constexpr int kStepDivisor = 25;

// (overhang / 25) to the nearest integer, a half to the even neighbour.
int roundedStep(int overhang)
{
    int quotient = overhang / kStepDivisor;
    const int twiceRemainder = 2 * (overhang % kStepDivisor);
    if (twiceRemainder > kStepDivisor || (twiceRemainder == kStepDivisor && quotient % 2 != 0))
        ++quotient;
    return quotient;
}

}  // namespace

QString MarqueeBar::designText() { return QStringLiteral("べもあくてぃーぶ！"); }

namespace {

// The bar before its window is there (and in a show without one): nothing is drawn, and the
// label measures nothing, so no text scrolls.
class NoBarSurface final : public BarSurface {
public:
    void showBar() override {}
    void hideBar() override {}
    void setLabelText(const QString&) override {}
    void setLabelColour(Colour) override {}
    void setLabelLeft(int) override {}
    int labelWidth() const override { return 0; }
    int barWidth() const override { return 0; }
    void setTitle(const QString&) override {}
};

// One shared object is enough for all bars, as it holds no state.
BarSurface& noBarSurface()
{
    static NoBarSurface none;
    return none;
}

}  // namespace

MarqueeBar::MarqueeBar(BarSurface* surface, QObject* parent) : QObject(parent), surface_(&noBarSurface())
{
    text_ = designText();
    tmr_marquee.setInterval(kTickIntervalMs);
    tmr_marquee.setTimerType(Qt::PreciseTimer);
    tmr_quit.setInterval(kQuitIntervalMs);
    connect(&tmr_marquee, &QTimer::timeout, this, &MarqueeBar::onMarqueeTick);
    connect(&tmr_quit, &QTimer::timeout, this, &MarqueeBar::onQuitTick);
    // The hide timer runs from the moment the bar is loaded.
    tmr_quit.start();
    if (surface)
        setSurface(surface);
}

void MarqueeBar::setSurface(BarSurface* surface)
{
    surface_ = surface ? surface : &noBarSurface();
    surface_->setLabelColour(colour_);
    surface_->setLabelText(text_);
    surface_->setLabelLeft(labelLeft_);
    if (visible_)
        surface_->showBar();
}

void MarqueeBar::ShowBarMessage(const QString& text, std::optional<Colour> colour)
{
    show(text, colour, true);
}

void MarqueeBar::ShowBarNotice(const QString& text, std::optional<Colour> colour)
{
    show(text, colour, false);
}

// Restarting the hide timer gives each new text its full five seconds. Without a colour the
// previous one stays. marqueeStep_ may still hold the old text's value, but the standing ticks
// recompute it before any move.
void MarqueeBar::show(const QString& text, std::optional<Colour> colour, bool scroll)
{
    visible_ = true;
    surface_->showBar();
    tmr_quit.stop();
    tmr_quit.start(kQuitIntervalMs);
    tmr_marquee.stop();
    if (scroll)
        tmr_marquee.start(kTickIntervalMs);
    setLeft(kLabelLeft);
    tickCount_ = 0;
    if (colour) {
        colour_ = *colour;
        surface_->setLabelColour(colour_);
    }
    text_ = text;
    surface_->setLabelText(text_);
}

// A running marquee timer is left alone; it ends itself at kLastTick.
void MarqueeBar::hideNow()
{
    tmr_quit.stop();
    visible_ = false;
    surface_->hideBar();
}

QString MarqueeBar::text() const { return text_; }
Colour MarqueeBar::colour() const { return colour_; }
bool MarqueeBar::isVisible() const { return visible_; }
bool MarqueeBar::idleMark() const { return idleMark_; }
int MarqueeBar::marqueeStep() const { return marqueeStep_; }
int MarqueeBar::tickCount() const { return tickCount_; }
int MarqueeBar::labelLeft() const { return labelLeft_; }
bool MarqueeBar::marqueeRunning() const { return tmr_marquee.isActive(); }
bool MarqueeBar::quitRunning() const { return tmr_quit.isActive(); }

// A visible bar then stays up until hideNow() or a new show() call.
void MarqueeBar::stopTimers()
{
    tmr_marquee.stop();
    tmr_quit.stop();
}

void MarqueeBar::setLeft(int twips)
{
    labelLeft_ = twips;
    surface_->setLabelLeft(twips);
}

void MarqueeBar::onMarqueeTick()
{
    const int tick = tickCount_;
    surface_->setTitle(QString::number(marqueeStep_) + QStringLiteral(" / ") + QString::number(tick));
    if (tick >= kLastTick) {
        tmr_marquee.stop();
        tickCount_ = 0;
        setLeft(kLabelLeft);
        marqueeStep_ = 0;
    } else if (tick >= kPauseTicks) {
        tickCount_ = tick + 1;
        // The first move is six steps at once, the last reaches 35. With a step of 40 the label
        // goes from 240 to 0, then on to -1160.
        if (marqueeStep_ > 0)
            setLeft(kLabelLeft - (tick + 1 - 10) * marqueeStep_);
    } else {
        tickCount_ = tick + 1;
        if (labelLeft_ != kLabelLeft)
            setLeft(kLabelLeft);
        // Measured anew on each standing tick, so the scroll uses the last width before it starts.
        // A label of 6000 on a bar of 5000 gives 1000 / 25 = 40.
        const int labelWidth = surface_->labelWidth();
        const int barWidth = surface_->barWidth();
        marqueeStep_ = labelWidth > barWidth ? roundedStep(labelWidth - barWidth) : 0;
    }
}

// Unlike hideNow(), this also empties the text, so text() returns nothing afterwards.
void MarqueeBar::onQuitTick()
{
    tmr_quit.stop();
    visible_ = false;
    text_.clear();
    surface_->hideBar();
    surface_->setLabelText(text_);
    idleMark_ = true;
}

}  // namespace vemo::show
