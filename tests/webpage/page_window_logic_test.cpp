// The page window's rules without the window: what it shows for each state of the page's process.
#include <gtest/gtest.h>

#include "webpage/PageWindowLogic.h"
#include "webpage/WebSettings.h"
#include "support/TestSupport.h"

using namespace vemo::webpage;

namespace {

// The view here stands in for the window: it counts each call and keeps a copy of what it was told
// to show, so the test can read it back. One logic object is taken through stopped, loading and
// serving, then back to stopped, over a temporary home folder. Order matters: the detailed texts
// are checked against what the serving case left in the view, and the setlist is written only
// after the cases that expect its warning.
struct LastShown : PageWindowView {
    int calls = 0;
    PageWindowShown last;
    void showPage(const PageWindowShown& shown) override
    {
        ++calls;
        last = shown;
    }
};

}  // namespace

TEST(PageWindowLogic, ShowsEachStateOfThePageWithItsButtonsAndTexts)
{
    vemo::test::TempHome home;
    auto settings = WebSettings::loadOrCreate(home.path());  // the page's first start makes the PIN
    ASSERT_TRUE(settings.ok());
    LastShown view;
    // The logic gets only the folder, and the page states carry no PIN, so the PIN it shows has to
    // come from the settings saved there.
    PageWindowLogic logic(view, home.path());

    PageProcessState serving;
    serving.alive = serving.serving = true;
    serving.addresses = {"http://192.0.2.1:8080/", "http://[2001:db8::1]:8080/"};
    serving.operatorLink = "http://192.0.2.1:8080/admin?once=x";
    serving.problem = "online folder missing";
    serving.output = "started";
    PageProcessState loading;
    loading.alive = true;
    const struct {
        const char* what;
        PageProcessState page;
        const char* state;
        bool start;
        // Empty while stopped; a live page shows its count even at zero.
        QString waiting;
    } cases[] = {
        {"stopped", PageProcessState{}, "停止中", true, QString()},
        {"loading", loading, "起動中...", false, QStringLiteral("ショーに渡す前の予約：0件")},
        {"serving", serving, "公開中", false, QStringLiteral("ショーに渡す前の予約：0件")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        logic.refresh(c.page);
        const PageWindowShown& s = view.last;
        EXPECT_EQ(s.state, QString::fromUtf8(c.state));
        EXPECT_EQ(s.startEnabled, c.start);
        EXPECT_EQ(s.stopEnabled, !c.start);
        EXPECT_EQ(s.waiting, c.waiting);
        EXPECT_TRUE(s.setlistWarning);  // no system/setlist.txt
    }
    // Still the serving case, which must therefore stay last in the table.
    const PageWindowShown& s = view.last;
    EXPECT_EQ(view.calls, 3);
    EXPECT_EQ(s.address, QStringLiteral("予約ページ：\n  http://192.0.2.1:8080/\n  http://[2001:db8::1]:8080/"));
    // Both addresses are listed as text, but the QR code holds only the first.
    EXPECT_EQ(s.qrText, "http://192.0.2.1:8080/");
    EXPECT_EQ(s.operatorQrText, serving.operatorLink);
    EXPECT_EQ(s.pin, QStringLiteral("運営ページ：http://192.0.2.1:8080/admin\n暗証番号：") + settings->pin
                         + QStringLiteral("\n下のQRコード：1回だけ暗証番号なしで入れるリンク"));
    EXPECT_EQ(s.problem, QStringLiteral("予約をショーに渡せません：online folder missing"));
    EXPECT_EQ(s.output, "started");

    // An empty file is enough to end the warning.
    home.write("system/setlist.txt", "");
    // The same logic object must drop the texts it showed while serving.
    logic.refresh(PageProcessState{});
    EXPECT_FALSE(view.last.setlistWarning);
    EXPECT_TRUE(view.last.pin.isEmpty());
    EXPECT_TRUE(view.last.problem.isEmpty());
    EXPECT_TRUE(view.last.address.isEmpty());
}
