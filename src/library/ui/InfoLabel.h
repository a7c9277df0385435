#pragma once
// A plain-text label that sets its lines at the pitch of a classic Japanese bitmap font (one
// line per font height plus one pixel). The fallback fonts have far taller lines, and the song
// information's six lines must fit between the list and the buttons below it.
#include <QLabel>

namespace vemo::library {

class InfoLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int linePitch() const;
};

}  // namespace vemo::library
