// The window's rules without the window: one run at a time, the button off while the files move,
// the caption following, and the end told once with its messages shown.
#include <gtest/gtest.h>

#include "MigrateTestSupport.h"
#include "migrate/Pord2VemoRun.h"

using namespace vemo::migrate;
using namespace vemo::migrate::test;
using vemo::test::TempHome;

namespace {

struct RecordingView : Pord2VemoView {
    QStringList calls;
    QString caption;
    void showCaption(const QString& text) override { caption = text; }
    void enableUpdate(bool enabled) override { calls << (enabled ? "on" : "off"); }
    void runEnded() override { calls << "ended"; }
};

}  // namespace

TEST(Pord2VemoRun, OneRunAtATimeWithTheButtonOffUntilItsEnd)
{
    TempHome tool, pord;
    writePord(pord, {{"123456", "Blue"}, {"345678", "Lost", false}, {"234567", "Red"}});
    ScriptedDialogs dialogs;
    dialogs.textWhenNoneLeft = pord.path();
    RecordingView view;
    Pord2VemoRun run(view, dialogs);

    ASSERT_TRUE(run.start(tool.path()));
    EXPECT_TRUE(run.running());
    EXPECT_FALSE(run.mayClose());
    EXPECT_EQ(view.calls, QStringList{"off"});
    const qsizetype asked = dialogs.boxes.size();
    EXPECT_FALSE(run.start(tool.path()));  // asks nothing while one runs
    EXPECT_EQ(dialogs.boxes.size(), asked);
    EXPECT_TRUE(dialogs.messages().isEmpty());  // nothing is said before the end

    ASSERT_TRUE(vemo::test::waitFor([&] { return !run.running(); }, 20000));
    EXPECT_EQ(view.calls, (QStringList{"off", "on", "ended"}));
    EXPECT_TRUE(run.mayClose());
    EXPECT_EQ(run.lastRun().outcome, RunOutcome::HadFailures);
    EXPECT_EQ(dialogs.messages(), QStringList{failureSummaryText(1)});
    EXPECT_EQ(view.caption, "change...3/3[100%] > Red");
    EXPECT_TRUE(tool.exists("change_pord2vemo/23/Red.flv"));

    // The operator says No to the warning: no run, the button stays as it is.
    dialogs.answerWhenNoneLeft = false;
    EXPECT_FALSE(run.start(tool.path()));
    EXPECT_EQ(view.calls.size(), 3);
}
