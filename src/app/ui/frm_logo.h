#pragma once
// The splash window: logo, program version and a usage tip. It stays on top, closes itself
// after three seconds and then hands the front to the main window (the unloaded signal).
#include <QTimer>
#include <QWidget>

class QLabel;

namespace vemo::app {

class frm_logo : public QWidget {
    Q_OBJECT
public:
    // r: a uniform random number in [0, 1) that picks the tip.
    explicit frm_logo(double r, QWidget* parent = nullptr);

    int tipIndex() const { return tipIndex_; }
    QLabel* img_logo = nullptr;
    QLabel* lbl_appinfo = nullptr;
    QLabel* lbl_tips = nullptr;
    QTimer tmr_unload;

    // tmr_unload: closes the window and announces it.
    void onUnloadTick();

Q_SIGNALS:
    void unloaded();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int tipIndex_ = 0;
};

}  // namespace vemo::app
