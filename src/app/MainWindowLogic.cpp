/*
 * Drives the main window through three interfaces: the view shows things, the shell reaches the
 * desktop and ends the program, and the dialogs report errors. start runs the checks that fill the
 * settings and shows the window only if they pass. After that, menu choices go through a map of
 * registered openers, and a single flag locks both run items together.
 */
#include "app/MainWindowLogic.h"

#include <QFileInfo>

#include "app/Shell.h"
#include "app/Startup.h"
#include "platform/AppFolder.h"

namespace vemo::app {

namespace {

// The start-up's view of the main window.
class MainStartupHost : public StartupHost {
public:
    // Holds references only, so it must not outlive the objects passed in; start keeps it on the
    // stack for the length of the checks.
    MainStartupHost(MainWindowView& view, Shell& shell, platform::Dialogs& dialogs)
        : view_(view), shell_(shell), dialogs_(dialogs)
    {
    }
    void closeSplash() override { view_.closeSplash(); }
    void showError(const QString& text) override { dialogs_.showError(text); }
    void showInformation(const QString& title, const QString& text) override
    {
        dialogs_.message(title, text, platform::MessageIcon::Information);
    }
    QStringList fontFamilies() override { return shell_.fontFamilies(); }

private:
    MainWindowView& view_;
    Shell& shell_;
    platform::Dialogs& dialogs_;
};

}  // namespace

MainWindowLogic::MainWindowLogic(MainWindowView& view, Shell& shell, platform::Dialogs& dialogs)
    : view_(view), shell_(shell), dialogs_(dialogs)
{
}

bool MainWindowLogic::start(const QString& appFolder, const QString& homeFolderLine)
{
    view_.showSplash();
    view_.showTitle(QStringLiteral("vemo =べも= (Ver ") + QString::fromLatin1(kProgramVersion) + QLatin1Char(')'));
    view_.showHomeFolder(homeFolderLine);
    MainStartupHost host(view_, shell_, dialogs_);
    if (runStartupChecks(appFolder, expectedAdvertisementSize(), settings_, host) == StartupOutcome::EndProgram)
        return false;
    // Taken after the checks have filled settings_ and before the window appears, so later edits
    // of the id do not change it.
    startupOnlineId_ = settings_.view().onlineId();
    view_.showWindow();
    return true;
}

bool MainWindowLogic::hasOpener(MenuAction item) const
{
    const auto it = openers_.find(item);
    // An item registered with an empty function counts as having no opener, since calling an empty
    // std::function throws.
    return it != openers_.end() && it->second;
}

bool MainWindowLogic::menuItemEnabled(MenuAction item) const
{
    return hasOpener(item) && (!isRunItem(item) || runItemsEnabled_);
}

void MainWindowLogic::setOpener(MenuAction item, std::function<void()> opener)
{
    openers_[item] = std::move(opener);
    // Goes through menuItemEnabled rather than passing true, so a run item registered during a
    // show stays disabled.
    view_.enableMenuItem(item, menuItemEnabled(item));
}

void MainWindowLogic::setRunItemsEnabled(bool enabled)
{
    // The flag has to change before the loop, because menuItemEnabled reads it.
    runItemsEnabled_ = enabled;
    for (MenuAction item : {MenuAction::DefaultRun, MenuAction::DebugRun})
        view_.enableMenuItem(item, menuItemEnabled(item));
}

void MainWindowLogic::runMenu(MenuAction item)
{
    if (!menuItemEnabled(item))
        return;
    // Done before the opener runs: if the show ended within that call and enabled the items again,
    // disabling them afterwards would leave them locked.
    if (isRunItem(item))
        setRunItemsEnabled(false);
    // A copy is called because replacing the map entry during the call would destroy the function
    // being executed. at() cannot throw here, as the check above proved the entry exists.
    const auto opener = openers_.at(item);  // the opener may register openers itself
    opener();
}

void MainWindowLogic::openHelp(const QString& appFolder, const QString& programFolder)
{
    // A portable copy has the page in its folder; an installed one beside the program file.
    QString page = appFolder + QStringLiteral("/help/readme.html");
    const QString installed = programFolder + QStringLiteral("/help/readme.html");
    // The portable page wins when both exist. When neither does, page keeps the portable path, and
    // that is the one the error names.
    if (!QFileInfo(page).isFile() && QFileInfo(installed).isFile())
        page = installed;
    if (!QFileInfo(page).isFile() || !shell_.openUrl(QUrl::fromLocalFile(page)))
        dialogs_.showError(QStringLiteral("ヘルプを開けませんでした: ") + platform::nativePath(page));
}

void MainWindowLogic::quitWithoutSaving() { shell_.exitProgram(0); }

void MainWindowLogic::close(const QString& appFolder)
{
    // A failed save is reported but does not keep the program open.
    if (const Status saved = settings_.save(appFolder); !saved)
        dialogs_.showError(QStringLiteral("設定ファイルを保存できませんでした。\n") + saved.message());
    shell_.exitProgram(0);
}

}  // namespace vemo::app
