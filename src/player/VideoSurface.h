#pragma once
// VideoSurface: the widget that shows a player's picture, drawn by libmpv's render API into a
// QOpenGLWidget. It owns its player (an MpvPlayer with Output::Surface, sound on).
//
// Usage:
//   // the show screen (gom_main): the picture fills the widget, black bars where the aspect
//   // differs, no controls, never takes the keyboard focus or the mouse
//   auto* gom_main = new vemo::player::VideoSurface(QStringLiteral("-mode:max"), showWindow);
//   gom_main->setGeometry(showWindow->rect());
//   vemo::player::VideoPlayer& player = gom_main->player();  // setVisible() hides the widget
//
//   // the plain player (the preview window): the same picture; a click pauses and resumes
//   auto* view = new vemo::player::VideoSurface(QStringLiteral("-mode:normal"), window);
//
// libmpv needs the widget's OpenGL context to show video; a file set before the widget was
// first shown is opened again (where it stood) once the context exists. QOpenGLWidget needs a
// real display (X11, or Xvfb): on Qt's offscreen platform use a surface-less MpvPlayer.
//
// A file without video (sound only, or sound with a cover picture) would leave the last picture
// of the file before it standing: the surface draws the player's audio card instead, white text
// centred on black (player().setAudioCard()), until a file with a picture opens.
#include <QOpenGLWidget>
#include <QString>

#include "player/MpvPlayer.h"

struct mpv_render_context;

namespace vemo::player {

class VideoSurface : public QOpenGLWidget {
    Q_OBJECT
public:
    enum class DisplayMode { Max, Normal };

    // displayOption: "-mode:max" or "-mode:normal" (anything else counts as normal).
    explicit VideoSurface(const QString& displayOption = QStringLiteral("-mode:normal"),
                          QWidget* parent = nullptr);
    ~VideoSurface() override;

    MpvPlayer& player() { return player_; }
    const MpvPlayer& player() const { return player_; }
    DisplayMode displayMode() const { return mode_; }
    QString displayOption() const { return option_; }
    // True once libmpv draws into this widget.
    bool hasRenderContext() const { return render_ != nullptr; }
    // The audio card stands in for the picture (the open file has no video).
    bool showsAudioCard() const { return cardShown_; }

    static DisplayMode parseDisplayOption(const QString& option);

    // Call before the QApplication is created. On X11 the widgets' OpenGL goes through EGL
    // (unless QT_XCB_GL_INTEGRATION says otherwise): libmpv's VA-API interop, the hardware
    // decoding of most laptops, works with EGL contexts only.
    static void prepareApplication();

protected:
    void initializeGL() override;
    void paintGL() override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Q_INVOKABLE void onRenderUpdate();
    void renderNow();
    void freeRenderContext();
    // The player's file or card changed: draw the card, or the picture again.
    void onPlayerState();
    void paintAudioCard();
    void renderPicture();

    QString option_;
    DisplayMode mode_;
    MpvPlayer player_;
    mpv_render_context* render_ = nullptr;
    bool swapReported_ = false;
    bool cardShown_ = false;
    QString cardText_;  // the card's text as last drawn
};

}  // namespace vemo::player
