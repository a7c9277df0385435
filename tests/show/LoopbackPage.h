#pragma once
// The real reservation page (`vemo web`) on 127.0.0.1 for the show's X tests, and the show
// window's QR badge fed from it as the main window feeds it.
#include <gtest/gtest.h>

#include "show/ui/frm_run.h"
#include "support/TestSupport.h"
#include "webpage/WebSettings.h"
#include "webpage/ui/QrImage.h"
#include "webpage/ui/WebPageProcess.h"

namespace vemo::test {

// Writes the page's settings (any free port on 127.0.0.1) and starts the page in `home`; a test
// asserts `serving()` before it goes on.
inline void startLoopbackPage(webpage::WebPageProcess& page, const QString& home)
{
    webpage::WebSettings settings;
    settings.listenHost = QStringLiteral("127.0.0.1");
    settings.listenPort = 0;
    settings.pin = QStringLiteral("123456");
    ASSERT_TRUE(settings.save(home).ok());
    page.start();
    waitFor([&] { return page.serving() || !page.alive(); }, 20000);
}

// The badge the show window draws from the page's address.
inline std::function<show::PageBadgeContent()> pageBadgeOf(const webpage::WebPageProcess& page)
{
    return [&page] {
        const QString a = page.screenAddress();
        return a.isEmpty() ? show::PageBadgeContent{} : show::PageBadgeContent{webpage::qrImage(a), a};
    };
}

}  // namespace vemo::test
