/*
 * Connects the main window's widgets to logic_ in both directions. Menu clicks, start-up and
 * closing are passed on to logic_, which acts on the window through the private view overrides.
 * The splash and the settings dialog are the exceptions: the window creates them itself and tracks
 * them with QPointers, because both delete themselves on closing.
 */
#include "app/ui/frm_main.h"

#include <QAction>
#include <QCloseEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

#include "app/Shell.h"
#include "app/ui/WindowRaise.h"
#include "app/ui/frm_logo.h"
#include "app/ui/frm_systemsetting.h"
#include "platform/AppFolder.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/WidgetNames.h"

namespace vemo::app {

using platform::japaneseFont;
using platform::kFontMeiryo;
using platform::place;
using platform::twipsSize;

void InfoLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // Qt sends the release to the label that was pressed even if the pointer has moved off it, so
    // the position test lets the user cancel a click by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

// logic_ keeps to the member order: it is built after qtDialogs_, which it may be given. It also
// receives *this while the widget pointers are still null, so the view functions are usable only
// after the body has run.
frm_main::frm_main(Shell& shell, platform::Dialogs* dialogs, QWidget* parent)
    : QMainWindow(parent), shell_(shell), qtDialogs_(this), logic_(*this, shell, dialogs ? *dialogs : qtDialogs_)
{
    setObjectName(QStringLiteral("frm_main"));
    setWindowIcon(QIcon(QStringLiteral(":/vemo/logo.png")));

    QMenuBar* bar = menuBar();
    m_run = bar->addMenu(QStringLiteral("実行(&R)"));
    m_defaultrun = m_run->addAction(QStringLiteral("通常起動(&R)"));
    m_debugrun = m_run->addAction(QStringLiteral("デバッグ起動(&D)"));
    m_run->addSeparator();  // mh1
    m_quit = m_run->addAction(QStringLiteral("終了(&Q)"));

    m_tool = bar->addMenu(QStringLiteral("ツール(&T)"));
    m_musicmanage = m_tool->addAction(QStringLiteral("楽曲管理(&M)"));
    m_systemsetting = m_tool->addAction(QStringLiteral("システム構成(&S)"));
    mSetlistmanage = m_tool->addAction(QStringLiteral("セットリスト管理(&L)"));
    m_tool->addSeparator();  // mh3
    m_websetting = m_tool->addAction(QStringLiteral("ウェブ設定(&W)"));
    m_webpage = m_tool->addAction(QStringLiteral("ウェブ予約ページ(&P)"));

    m_help = bar->addMenu(QStringLiteral("ヘルプ(&H)"));
    m_htmlhelp = m_help->addAction(QStringLiteral("ヘルプ(&H)"));
    m_help->addSeparator();  // mh2
    m_ver = m_help->addAction(QStringLiteral("バージョン情報(&A)"));

    // These six stay grey until enableMenuItem is called for them. This list, the one below and
    // the switch in actionFor must name the same items.
    for (QAction* a : {m_defaultrun, m_debugrun, m_musicmanage, mSetlistmanage, m_websetting, m_webpage})
        a->setEnabled(false);
    for (MenuAction item : {MenuAction::DefaultRun, MenuAction::DebugRun, MenuAction::MusicManage,
                            MenuAction::SetlistManage, MenuAction::WebSetting, MenuAction::WebPage}) {
        // item is captured by value because the loop variable is gone when the menu is used.
        connect(actionFor(item), &QAction::triggered, this, [this, item] { logic_.runMenu(item); });
    }
    connect(m_quit, &QAction::triggered, this, [this] { logic_.quitWithoutSaving(); });
    connect(m_systemsetting, &QAction::triggered, this, &frm_main::openSystemSetting);
    connect(m_htmlhelp, &QAction::triggered, this,
            [this] { logic_.openHelp(platform::appFolder(), platform::programFolder()); });
    connect(m_ver, &QAction::triggered, this, &frm_main::showSplash);

    auto* client = new QWidget(this);
    client->setFixedSize(twipsSize(6090, 3450));
    setCentralWidget(client);
    frame_info = place(new QGroupBox(QStringLiteral("Information"), client), "frame_info", 120, 0, 5895, 3375);
    frame_info->setFont(japaneseFont(kFontMeiryo, 9));
    // The lowest line of the panel is the folder line below.
    lbl_info = place(new InfoLabel(frame_info), "lbl_info", 120, 480, 5655, 2475);
    lbl_info->setFont(japaneseFont(kFontMeiryo, 9));
    lbl_info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbl_info->setWordWrap(true);
    lbl_info->setText(QStringLiteral("ネットワークに接続しています..."));

    lbl_home = place(new QLabel(frame_info), "lbl_home", 120, 2955, 5655, 300);
    lbl_home->setFont(japaneseFont(kFontMeiryo, 9));
    // A folder name may contain characters such as < or &, which automatic format detection could
    // take for markup.
    lbl_home->setTextFormat(Qt::PlainText);

    tmr_act.setObjectName(QStringLiteral("tmr_act"));
    tmr_act.setSingleShot(true);
    tmr_act.setInterval(1);

    // The window follows its fixed-size client area plus the menu bar, and the user cannot resize
    // it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

frm_main::~frm_main() = default;

bool frm_main::start()
{
    return logic_.start(platform::appFolder(),
                        QStringLiteral("フォルダ：") + platform::describeHomeFolder(platform::currentHomeFolder()));
}

void frm_main::showTitle(const QString& title) { setWindowTitle(title); }

void frm_main::showHomeFolder(const QString& line)
{
    lbl_home->setToolTip(line);
    // Eliding in the middle keeps both the start and the last folder of a long path readable; the
    // tooltip holds the full line. The font and width must already be set, as the constructor
    // does.
    lbl_home->setText(lbl_home->fontMetrics().elidedText(line, Qt::ElideMiddle, lbl_home->width()));
}

void frm_main::showWindow()
{
    show();
    // Showing the main window can cover a splash that is still open.
    if (splash_)
        splash_->raise();
    tmr_act.start();
}

QAction* frm_main::actionFor(MenuAction item) const
{
    switch (item) {
    case MenuAction::DefaultRun: return m_defaultrun;
    case MenuAction::DebugRun: return m_debugrun;
    case MenuAction::MusicManage: return m_musicmanage;
    case MenuAction::SetlistManage: return mSetlistmanage;
    case MenuAction::WebSetting: return m_websetting;
    case MenuAction::WebPage: return m_webpage;
    }
    return nullptr;
}

// item must be one that actionFor maps, because the result is used without a null test.
void frm_main::enableMenuItem(MenuAction item, bool enabled) { actionFor(item)->setEnabled(enabled); }

void frm_main::showSplash()
{
    // splash_ becomes null by itself once a closed splash is deleted, so a later call builds a new
    // one with a newly drawn tip.
    if (!splash_) {
        splash_ = new frm_logo(shell_.random(), this);
        connect(splash_, &frm_logo::unloaded, this, [this] {
            // The splash may run out while the main window is hidden, for instance before start-up
            // has shown it; it is then left alone.
            if (isVisible())
                bringForward(this);
        });
    }
    bringForward(splash_);
}

void frm_main::closeSplash()
{
    if (splash_) {
        // With the timer stopped, unloaded is not emitted and the main window is not pulled
        // forward.
        splash_->tmr_unload.stop();
        splash_->close();
        // The closed window is deleted later, so the pointer is cleared now; otherwise showSplash
        // could bring the closing window back.
        splash_ = nullptr;
    }
}

frm_systemsetting* frm_main::openSystemSetting()
{
    return openOrRaise(systemSetting_, [this] { return new frm_systemsetting(logic_.settings(), this); });
}

void frm_main::closeEvent(QCloseEvent* event)
{
    // Closing is accepted unconditionally; logic_ is told about it but cannot refuse.
    event->accept();
    logic_.close(platform::appFolder());
}

}  // namespace vemo::app
