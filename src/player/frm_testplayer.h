#pragma once
// frm_testplayer: the preview window of the library manager. It holds the plain player
// gom_testplayer ("-mode:normal"; a click on the picture pauses and resumes).
//
// Usage (library manager):
//   auto* preview = new vemo::player::frm_testplayer;   // top-level window, title "testplayer"
//   preview->setWindowTitle(songTitle);
//   preview->show();
//   preview->openAndPlay(songPath);
// Closing the window stops the playback.
#include <QWidget>

#include "player/VideoSurface.h"

namespace vemo::player {

class frm_testplayer : public QWidget {
    Q_OBJECT
public:
    // How much smaller than the window the player is, in twips.
    static constexpr int kWidthMargin = 100;
    static constexpr int kHeightMargin = 330;

    explicit frm_testplayer(QWidget* parent = nullptr);

    VideoSurface* gom_testplayer() const { return surface_; }
    MpvPlayer& player() { return surface_->player(); }

    // open-and-play: MediaFile, then Play.
    void openAndPlay(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fitPlayer();

    VideoSurface* surface_;
};

}  // namespace vemo::player
