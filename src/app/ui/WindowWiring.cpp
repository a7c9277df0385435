// Attaches the windows of the other parts of the program to the main window.
//
// Register each window with main.logic().setOpener(MenuAction::..., opener); this enables its menu item.
// Windows are modeless and opened once: keep each in a QPointer and open it with openOrRaise()
// (WindowRaise.h) with `&main` as parent, so it goes when the program ends; a window that starts
// afresh at each opening also gets Qt::WA_DeleteOnClose. Readers of the settings get
// settings.view() (the entries by name). For example:
//
//   static QPointer<library::frm_musicmanage> musicManage;
//   main.logic().setOpener(MenuAction::MusicManage, [&main, &settings] {
//       openOrRaise(musicManage, [&] {
//           library::LibraryContext context;
//           context.setting = settings.view();
//           auto* window = new library::frm_musicmanage(std::move(context), &main);
//           window->setAttribute(Qt::WA_DeleteOnClose);
//           return window;
//       });
//   });
//
// The run items (MenuAction::DefaultRun, MenuAction::DebugRun) are disabled by the main window
// before their opener runs; the show calls main.logic().setRunItemsEnabled(true) when it ends.
// The update check connects main.tmr_act (started once the window is shown) and
// main.lbl_info->clicked here as well; main.logic().startupOnlineId() is the ID of the download link.
//
// The settings dialog and the splash belong to the main window itself; its rules (settings,
// openers, ending the program) are main.logic(), MainWindowLogic.
#include "app/ui/WindowWiring.h"

#include "app/ui/WindowRaise.h"
#include "app/ui/frm_main.h"
#include "library/ui/frm_musicmanage.h"
#include "platform/AppFolder.h"
#include "player/PlayerConfig.h"
#include "setlist/ui/frm_setlist.h"
#include "show/ui/frm_run.h"
#include "web/ui/UpdateCheckBinding.h"
#include "web/ui/frm_websetting.h"
#include "webpage/ui/QrImage.h"
#include "webpage/ui/WebPageProcess.h"
#include "webpage/ui/frm_webpage.h"

#include <QCoreApplication>
#include <memory>

namespace vemo::app {

void wireWindows(frm_main& main, SettingsStore& settings, const QString& showScreen)
{
    // The reservation page (vemo web) runs as a child of the main window, so that it ends with
    // the program; its window only shows it and may be closed while the page goes on.
    auto* webPage = new webpage::WebPageProcess(QCoreApplication::applicationFilePath(), platform::appFolder(), &main);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, webPage, &webpage::WebPageProcess::stop);
    static QPointer<webpage::frm_webpage> webPageWindow;
    main.logic().setOpener(MenuAction::WebPage, [&main, webPage] {
        openOrRaise(webPageWindow, [&] {
            auto* window = new webpage::frm_webpage(*webPage, &main);
            window->setAttribute(Qt::WA_DeleteOnClose);
            return window;
        });
    });
    // The interval screen shows the page's first address and its QR code while the page serves,
    // unless its settings (screen_qr=0) say no.
    auto pageBadge = [webPage, cache = std::make_shared<show::PageBadgeContent>()]() {
        const QString address = webPage->screenAddress();
        if (address.isEmpty())
            return show::PageBadgeContent{};
        if (cache->address != address)
            *cache = show::PageBadgeContent{webpage::qrImage(address), address};
        return *cache;
    };

    // The show, in normal or debug run. The main window disables both run items before this
    // runs; the show enables them again when it ends. A catalogue failure while the show loads
    // ends the program without saving the settings.
    auto openShow = [&main, &settings, pageBadge, showScreen](bool debugRun) {
        show::RunOptions options;
        options.debugRun = debugRun;
        // The screen: the command line's for the whole run, else the settings dialog's choice.
        options.showScreen =
            !showScreen.isEmpty() ? showScreen : player::PlayerConfig::peek(platform::appFolder()).showScreen;
        options.settingsEntry = settings.view();
        options.onEnded = [&main] { main.logic().setRunItemsEnabled(true); };
        options.endProgram = [&main] { main.logic().quitWithoutSaving(); };
        options.pageBadge = pageBadge;
        show::frm_run::open(options, &main);
    };
    main.logic().setOpener(MenuAction::DefaultRun, [openShow] { openShow(false); });
    main.logic().setOpener(MenuAction::DebugRun, [openShow] { openShow(true); });

    // The setlist editor saves when it closes; opening it again re-reads the file.
    static QPointer<setlist::frm_setlist> setlistEditor;
    main.logic().setOpener(MenuAction::SetlistManage, [&main] {
        openOrRaise(setlistEditor, [&] { return new setlist::frm_setlist(&main); });
    });

    // The library manager scans when it opens; opening it again only brings it forward.
    static QPointer<library::frm_musicmanage> musicManage;
    main.logic().setOpener(MenuAction::MusicManage, [&main, &settings] {
        openOrRaise(musicManage, [&] {
            library::LibraryContext context;
            context.setting = settings.view();
            auto* window = new library::frm_musicmanage(std::move(context), &main);
            window->setAttribute(Qt::WA_DeleteOnClose);
            return window;
        });
    });

    // The web settings window is made once and only hidden when closed, so opening it again
    // shows it as it was. The account check reads and replaces the ID in the settings store.
    static QPointer<web::frm_websetting> webSetting;
    main.logic().setOpener(MenuAction::WebSetting, [&main, &settings] {
        openOrRaise(webSetting, [&] {
            web::SettingsAccess access{settings.view(),
                                       [&settings](const QString& id) { settings.setId(id); }};
            return new web::frm_websetting(access, platform::appFolder(),
                                           QString::fromLatin1(kProgramVersion), &main);
        });
    });

    // The update check: tmr_act runs it once the window is shown; a click on lbl_info opens the
    // download link of an announced version, with the ID the program started with.
    auto* updateCheck = new web::UpdateCheckBinding(
        main.tmr_act, *main.lbl_info, [&main](const QString& tag) { main.lbl_info->tag = tag; },
        platform::appFolder(), QString::fromLatin1(kProgramVersion),
        [&main] { return main.logic().startupOnlineId(); }, &main);
    QObject::connect(main.lbl_info, &InfoLabel::clicked, updateCheck,
                     &web::UpdateCheckBinding::onInfoClicked);
}

}  // namespace vemo::app
