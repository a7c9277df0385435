#include "player/VideoSurface.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QWindow>
#include <mpv/client.h>
#include <mpv/render_gl.h>
#include <vector>

#include "platform/AppFolder.h"
#include "platform/ui/Fonts.h"
#include "player/PlayerConfig.h"

namespace vemo::player {

namespace {

void* getProcAddress(void*, const char* name)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void*>(context->getProcAddress(QByteArray(name))) : nullptr;
}

// Runs on one of libmpv's threads: only queues the work on the widget's thread.
void onUpdate(void* data)
{
    QMetaObject::invokeMethod(static_cast<QObject*>(data), "onRenderUpdate", Qt::QueuedConnection);
}

// The operator's switch in system/player.ini.
MpvPlayer::HardwareDecoding configuredDecoding()
{
    return PlayerConfig::load(platform::appFolder()).hardwareDecoding ? MpvPlayer::HardwareDecoding::AutoSafe
                                                                       : MpvPlayer::HardwareDecoding::Off;
}

// Mesa's software renderers (a machine or a virtual machine without a graphics driver, Xvfb).
bool isSoftwareRenderer(QOpenGLContext* context)
{
    const auto* name = reinterpret_cast<const char*>(context->functions()->glGetString(GL_RENDERER));
    const QByteArray renderer = name ? QByteArray(name).toLower() : QByteArray();
    return renderer.contains("llvmpipe") || renderer.contains("softpipe") || renderer.contains("software");
}

}  // namespace

void VideoSurface::prepareApplication()
{
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "xcb_egl");
}

VideoSurface::DisplayMode VideoSurface::parseDisplayOption(const QString& option)
{
    return option.trimmed().compare(QLatin1String("-mode:max"), Qt::CaseInsensitive) == 0 ? DisplayMode::Max
                                                                                            : DisplayMode::Normal;
}

VideoSurface::VideoSurface(const QString& displayOption, QWidget* parent)
    : QOpenGLWidget(parent),
      option_(displayOption),
      mode_(parseDisplayOption(displayOption)),
      player_(MpvPlayer::Output::Surface, nullptr, configuredDecoding())
{
    setFocusPolicy(Qt::NoFocus);  // the keyboard stays with the window around the picture
    if (mode_ == DisplayMode::Max) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setContextMenuPolicy(Qt::NoContextMenu);
    }
    player_.setVisibilityHandler([this](bool visible) { setVisible(visible); });
    connect(&player_, &MpvPlayer::stateChanged, this, &VideoSurface::onPlayerState);
}

void VideoSurface::onPlayerState()
{
    const bool card = !player_.hasPicture();
    if (card == cardShown_ && (!card || cardText_ == player_.audioCard()))
        return;
    cardShown_ = card;
    cardText_ = player_.audioCard();
    update();
}

void VideoSurface::paintAudioCard()
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QStringList lines = cardText_.split(u'\n', Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return;
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::white);
    // The first line (the song's number) large, the others (its title) a little smaller, all
    // within the picture's width.
    const QRect area = rect().adjusted(width() / 20, 0, -width() / 20, 0);
    std::vector<QFont> fonts;
    int total = 0;
    for (int i = 0; i < lines.size(); ++i) {
        QFont font = platform::japaneseFont(platform::kFontMeiryo);
        font.setBold(i == 0);
        int pixels = std::max(8, height() / (i == 0 ? 7 : 11));
        font.setPixelSize(pixels);
        while (pixels > 8 && QFontMetrics(font).horizontalAdvance(lines[i]) > area.width()) {
            pixels = pixels * 9 / 10;
            font.setPixelSize(pixels);
        }
        fonts.push_back(font);
        total += QFontMetrics(font).height();
    }
    int y = (height() - total) / 2;
    for (int i = 0; i < lines.size(); ++i) {
        painter.setFont(fonts[std::size_t(i)]);
        const int lineHeight = QFontMetrics(fonts[std::size_t(i)]).height();
        painter.drawText(QRect(area.x(), y, area.width(), lineHeight), Qt::AlignCenter, lines[i]);
        y += lineHeight;
    }
}

VideoSurface::~VideoSurface()
{
    // The base class destroys the context after this part of the object is gone; its
    // aboutToBeDestroyed must no longer reach the handler below.
    if (QOpenGLContext* c = context())
        disconnect(c, nullptr, this, nullptr);
    if (render_) {
        makeCurrent();
        freeRenderContext();
        doneCurrent();
    }
}

void VideoSurface::freeRenderContext()
{
    if (!render_)
        return;
    player_.renderContextDetached();
    mpv_render_context_set_update_callback(render_, nullptr, nullptr);
    mpv_render_context_free(render_);
    render_ = nullptr;
}

void VideoSurface::initializeGL()
{
    if (render_ || !player_.handle())
        return;
    if (isSoftwareRenderer(context()))
        player_.useBilinearScaling();
    mpv_opengl_init_params glInit{&getProcAddress, nullptr};
    std::vector<mpv_render_param> params = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
    };
    // The hardware decoders' interop with OpenGL (VA-API on X11 and Wayland) needs the
    // display connection the widget's context belongs to.
    if (player_.hardwareDecoding() != MpvPlayer::HardwareDecoding::Off) {
#if QT_CONFIG(xcb)
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            params.push_back({MPV_RENDER_PARAM_X11_DISPLAY, x11->display()});
#endif
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)  // Qt names the Wayland display from 6.5 on
#if QT_CONFIG(wayland)
        if (auto* wayland = qGuiApp->nativeInterface<QNativeInterface::QWaylandApplication>())
            params.push_back({MPV_RENDER_PARAM_WL_DISPLAY, wayland->display()});
#endif
#endif
    }
    params.push_back({MPV_RENDER_PARAM_INVALID, nullptr});
    if (mpv_render_context_create(&render_, player_.handle(), params.data()) < 0) {
        render_ = nullptr;
        return;
    }
    mpv_render_context_set_update_callback(render_, &onUpdate, this);
    // The context goes away when the widget moves to another window; a new one follows.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        makeCurrent();
        freeRenderContext();
        doneCurrent();
    });
    if (!swapReported_) {
        swapReported_ = true;
        connect(this, &QOpenGLWidget::frameSwapped, this, [this] {
            if (render_)
                mpv_render_context_report_swap(render_);
        });
    }
    player_.renderContextAttached();
}

void VideoSurface::paintGL()
{
    if (cardShown_)
        paintAudioCard();
    else
        renderPicture();
}

void VideoSurface::renderPicture()
{
    if (!render_)
        return;
    const qreal ratio = devicePixelRatioF();
    mpv_opengl_fbo fbo{static_cast<int>(defaultFramebufferObject()), static_cast<int>(width() * ratio),
                       static_cast<int>(height() * ratio), 0};
    int flipY = 1;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
        {MPV_RENDER_PARAM_FLIP_Y, &flipY},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context_render(render_, params);
}

void VideoSurface::renderNow()
{
    // Not on screen (hidden, or its window is not exposed): libmpv still waits for each frame
    // to be drawn, so draw it into the widget's buffer without showing it.
    makeCurrent();
    renderPicture();
    doneCurrent();
}

void VideoSurface::onRenderUpdate()
{
    if (!render_)
        return;
    if (!(mpv_render_context_update(render_) & MPV_RENDER_UPDATE_FRAME))
        return;
    QWindow* handle = window()->windowHandle();
    if (isVisible() && handle && handle->isExposed())
        update();
    else
        renderNow();
}

void VideoSurface::mouseReleaseEvent(QMouseEvent* event)
{
    if (mode_ == DisplayMode::Normal && event->button() == Qt::LeftButton) {
        if (player_.playState() == PlayState::Playing)
            player_.pause();
        else
            player_.play();
        event->accept();
        return;
    }
    QOpenGLWidget::mouseReleaseEvent(event);
}

}  // namespace vemo::player
