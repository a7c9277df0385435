#include "app/ui/frm_main.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QUrl>

#include "app/Startup.h"
#include "app/ui/Shell.h"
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
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

namespace {

// The start-up's view of the main window.
class MainStartupHost : public StartupHost {
public:
    MainStartupHost(frm_main& window, Shell& shell, platform::Dialogs& dialogs)
        : window_(window), shell_(shell), dialogs_(dialogs)
    {
    }
    void closeSplash() override { window_.closeSplash(); }
    void showError(const QString& text) override { dialogs_.showError(text); }
    void showInformation(const QString& title, const QString& text) override
    {
        dialogs_.message(title, text, platform::MessageIcon::Information);
    }
    QStringList fontFamilies() override { return shell_.fontFamilies(); }

private:
    frm_main& window_;
    Shell& shell_;
    platform::Dialogs& dialogs_;
};

}  // namespace

frm_main::frm_main(Shell& shell, platform::Dialogs* dialogs, QWidget* parent)
    : QMainWindow(parent), shell_(shell), qtDialogs_(this), dialogs_(dialogs ? *dialogs : qtDialogs_)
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

    for (QAction* a : {m_defaultrun, m_debugrun, m_musicmanage, mSetlistmanage, m_websetting, m_webpage})
        a->setEnabled(false);
    for (MenuAction item : {MenuAction::DefaultRun, MenuAction::DebugRun, MenuAction::MusicManage,
                            MenuAction::SetlistManage, MenuAction::WebSetting, MenuAction::WebPage}) {
        connect(actionFor(item), &QAction::triggered, this, [this, item] { runMenu(item); });
    }
    connect(m_quit, &QAction::triggered, this, &frm_main::quitWithoutSaving);
    connect(m_systemsetting, &QAction::triggered, this, &frm_main::openSystemSetting);
    connect(m_htmlhelp, &QAction::triggered, this, &frm_main::openHelp);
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
    lbl_home->setTextFormat(Qt::PlainText);

    tmr_act.setObjectName(QStringLiteral("tmr_act"));
    tmr_act.setSingleShot(true);
    tmr_act.setInterval(1);

    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

frm_main::~frm_main() = default;

bool frm_main::start()
{
    showSplash();
    setWindowTitle(QStringLiteral("vemo =べも= (Ver ") + QString::fromLatin1(kProgramVersion) +
                   QLatin1Char(')'));

    const QString folder = platform::appFolder();
    const QString folderLine = QStringLiteral("フォルダ：") + platform::describeHomeFolder(platform::currentHomeFolder());
    lbl_home->setToolTip(folderLine);
    lbl_home->setText(lbl_home->fontMetrics().elidedText(folderLine, Qt::ElideMiddle, lbl_home->width()));
    MainStartupHost host(*this, shell_, dialogs_);
    if (runStartupChecks(folder, expectedAdvertisementSize(), settings_, host) == StartupOutcome::EndProgram)
        return false;
    startupOnlineId_ = settings_.view().onlineId();

    show();
    if (splash_)
        splash_->raise();
    tmr_act.start();
    return true;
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

void frm_main::setOpener(MenuAction item, std::function<void()> opener)
{
    const bool isRun = item == MenuAction::DefaultRun || item == MenuAction::DebugRun;
    const bool registered = bool(opener);
    openers_[item] = std::move(opener);
    actionFor(item)->setEnabled(registered && (!isRun || runItemsEnabled_));
}

void frm_main::setRunItemsEnabled(bool enabled)
{
    runItemsEnabled_ = enabled;
    for (MenuAction item : {MenuAction::DefaultRun, MenuAction::DebugRun}) {
        const auto it = openers_.find(item);
        actionFor(item)->setEnabled(enabled && it != openers_.end() && it->second);
    }
}

void frm_main::runMenu(MenuAction item)
{
    const auto it = openers_.find(item);
    if (it == openers_.end() || !it->second)
        return;
    if (item == MenuAction::DefaultRun || item == MenuAction::DebugRun) {
        if (!runItemsEnabled_)
            return;
        setRunItemsEnabled(false);
    }
    const auto opener = it->second;  // the opener may register openers itself
    opener();
}

void frm_main::showSplash()
{
    if (!splash_) {
        splash_ = new frm_logo(shell_.random(), this);
        connect(splash_, &frm_logo::unloaded, this, [this] {
            if (isVisible())
                bringForward(this);
        });
    }
    bringForward(splash_);
}

void frm_main::closeSplash()
{
    if (splash_) {
        splash_->tmr_unload.stop();
        splash_->close();
        splash_ = nullptr;
    }
}

frm_systemsetting* frm_main::openSystemSetting()
{
    return openOrRaise(systemSetting_, [this] { return new frm_systemsetting(settings_, this); });
}

void frm_main::openHelp()
{
    // A portable copy has the page in its folder; an installed one beside the program file.
    QString page = platform::appPath(QStringLiteral("help/readme.html"));
    if (!QFileInfo(page).isFile() && QFileInfo(platform::programFolder() + QStringLiteral("/help/readme.html")).isFile())
        page = platform::programFolder() + QStringLiteral("/help/readme.html");
    if (!QFileInfo(page).isFile() || !shell_.openUrl(QUrl::fromLocalFile(page))) {
        dialogs_.showError(QStringLiteral("ヘルプを開けませんでした: ") + platform::nativePath(page));
    }
}

void frm_main::quitWithoutSaving() { shell_.exitProgram(0); }

void frm_main::closeEvent(QCloseEvent* event)
{
    const QString folder = platform::appFolder();
    if (const Status saved = settings_.save(folder); !saved) {
        dialogs_.showError(QStringLiteral("設定ファイルを保存できませんでした。\n") + saved.message());
    }
    event->accept();
    shell_.exitProgram(0);
}

}  // namespace vemo::app
