/*
 * A black top-level window that plays one file in a video surface and keeps that surface slightly
 * smaller than itself. The surface is refitted on construction and on every resize, and closing
 * stops its player.
 */
#include "player/frm_testplayer.h"

#include <QCloseEvent>
#include <QPalette>
#include <QResizeEvent>
#include <algorithm>

#include "platform/ui/Twips.h"

namespace vemo::player {

using platform::pixelsToTwips;
using platform::twipsToPixels;

frm_testplayer::frm_testplayer(QWidget* parent)
    : QWidget(parent, Qt::Window), surface_(new VideoSurface(QStringLiteral("-mode:normal"), this))
{
    setObjectName(QStringLiteral("frm_testplayer"));
    setWindowTitle(QStringLiteral("testplayer"));
    surface_->setObjectName(QStringLiteral("gom_testplayer"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    resize(640, 480);
    // Qt holds back the resize event of a hidden widget until it is shown, so the first fit is
    // made directly.
    fitPlayer();
}

void frm_testplayer::openAndPlay(const QString& path)
{
    MpvPlayer& p = surface_->player();
    p.setMediaFile(path);
    p.play();
}

void frm_testplayer::fitPlayer()
{
    // The margins are measured on the whole window, frame included, as the window's own size
    // is; the player never reaches past the client area.
    const QSize outer = frameGeometry().size();
    const int w = twipsToPixels(pixelsToTwips(outer.width()) - kWidthMargin);
    const int h = twipsToPixels(pixelsToTwips(outer.height()) - kHeightMargin);
    // The lower bound matters in a tiny window, where subtracting the margin goes below zero.
    surface_->setGeometry(0, 0, std::clamp(w, 0, width()), std::clamp(h, 0, height()));
}

void frm_testplayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitPlayer();
}

void frm_testplayer::closeEvent(QCloseEvent* event)
{
    // Closing a Qt window only hides it by default, so the player would otherwise play on unseen.
    surface_->player().stop();
    QWidget::closeEvent(event);
}

}  // namespace vemo::player
