/*
 * Runs the start-up checks in a temporary home folder against a host that records each call
 * instead of opening windows. The tests fix the order of the checks: a missing or wrongly sized
 * advertisement ends the program before the movies folder or the settings file is made. Problems
 * with settings or fonts are reported in that order, and start-up still proceeds. The expected
 * advertisement size is a parameter, so small files of 1000 bytes can stand for a good
 * installation.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "app/SettingsStore.h"
#include "app/Startup.h"
#include "support/TestSupport.h"

using namespace vemo::app;
using vemo::test::TempHome;

namespace {

// Records what the start-up asks of the window, in order.
class RecordingHost : public StartupHost {
public:
    // Calls are kept as flat strings, so comparing one list checks the calls, their order and
    // their texts together.
    QStringList events;
    // Holds both accepted fonts, which keeps the font warning out of tests about other checks.
    QStringList fonts{"DejaVu Sans", "Meiryo", "Noto Sans CJK JP"};

    void closeSplash() override { events << "closeSplash"; }
    void showError(const QString& text) override { events << "error:" + text; }
    void showInformation(const QString& title, const QString& text) override
    {
        events << "info:" + title + ":" + text;
    }
    QStringList fontFamilies() override { return fonts; }
};

// The ASSERT macros need a void function and return only from this helper; the calling test goes
// on after a failure here.
void putAdvertisement(const TempHome& home, qint64 size)
{
    home.mkdir("system");
    QFile f(home.path("system/default.mp4"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(size));
}

// Stops at the opening bracket; each test appends the number it expects and the closing one.
const QString kEr04 = QStringLiteral("error:エラーコード：ER-04\n広告動画不正ErrPropaty[");

}  // namespace

TEST(Startup, ExpectedAdvertisementSizeIsTheShippedFile)
{
    const QFileInfo shipped(QStringLiteral(VEMO_SHIPPED_ADVERTISEMENT));
    ASSERT_TRUE(shipped.exists());
    EXPECT_EQ(expectedAdvertisementSize(), shipped.size());
}

TEST(Startup, MissingAdvertisementEndsBeforeAnyFolderIsCreated)
{
    TempHome home;
    RecordingHost host;
    SettingsStore store;
    EXPECT_EQ(runStartupChecks(home.path(), 1000, store, host), StartupOutcome::EndProgram);
    // With no file there is no size to show, and the message carries 100 instead.
    EXPECT_EQ(host.events, (QStringList{"closeSplash", kEr04 + "100]"}));
    EXPECT_FALSE(home.exists("system"));
    EXPECT_FALSE(home.exists("movies"));
}

TEST(Startup, AdvertisementOfAnotherSizeShowsTheActualSize)
{
    // 999 and 1001 lie one byte either side of the expected 1000. A real file of 100 bytes gives
    // the same text as a missing one.
    for (qint64 size : {qint64(0), qint64(999), qint64(1001), qint64(100)}) {
        SCOPED_TRACE(size);
        TempHome home;
        putAdvertisement(home, size);
        RecordingHost host;
        SettingsStore store;
        EXPECT_EQ(runStartupChecks(home.path(), 1000, store, host), StartupOutcome::EndProgram);
        EXPECT_EQ(host.events, (QStringList{"closeSplash", kEr04 + QString::number(size) + "]"}));
        EXPECT_FALSE(home.exists("movies"));
        EXPECT_FALSE(home.exists("system/setting.ini"));
    }
}

TEST(Startup, GoodInstallationCreatesFoldersAndSettingsSilently)
{
    TempHome home;
    putAdvertisement(home, 1000);
    RecordingHost host;
    SettingsStore store;
    EXPECT_EQ(runStartupChecks(home.path(), 1000, store, host), StartupOutcome::Proceed);
    EXPECT_TRUE(host.events.isEmpty()) << host.events.join("|").toStdString();
    EXPECT_TRUE(QFileInfo(home.path("movies")).isDir());
    EXPECT_TRUE(home.exists("system/setting.ini"));
    EXPECT_EQ(store.entry(SettingEntry::onlineId), "guest");
}

TEST(Startup, ResetAndMissingFontAreReportedAndStartupGoesOn)
{
    TempHome home;
    putAdvertisement(home, 1000);
    // The first line holds another version, so the file is reset: the id "old" becomes "guest"
    // below.
    home.write("system/setting.ini", "1.50\r\nold\r\n1\r\n1\r\n1\r\n1\r\n/o\r\n");
    RecordingHost host;
    // Near misses only: a longer family name does not count as the font itself.
    host.fonts = {"DejaVu Sans", "Meiryo UI", "メイリオ Bold"};
    SettingsStore store;
    EXPECT_EQ(runStartupChecks(home.path(), 1000, store, host), StartupOutcome::Proceed);
    // The splash is closed before each message, hence twice here, and the reset is reported before
    // the fonts.
    EXPECT_EQ(host.events,
              (QStringList{"closeSplash",
                           "info:初期化:バージョン違いを検出したため、システム構成を初期化しました",
                           "closeSplash",
                           "error:エラーコード：ER-02\nフォント「メイリオ」「Noto Sans CJK JP」がインストールされていません"}));
    EXPECT_EQ(store.entry(SettingEntry::onlineId), "guest");
}

TEST(Startup, UnreadableSettingsAreReportedByNameAndStartupGoesOn)
{
    TempHome home;
    putAdvertisement(home, 1000);
    // A folder in the place of the settings file cannot be opened as a file, whatever rights the
    // test runs with.
    home.mkdir("system/setting.ini");
    RecordingHost host;
    SettingsStore store;
    EXPECT_EQ(runStartupChecks(home.path(), 1000, store, host), StartupOutcome::Proceed);
    ASSERT_EQ(host.events.size(), 2);
    EXPECT_EQ(host.events[0], "closeSplash");
    EXPECT_TRUE(host.events[1].startsWith("error:")) << host.events[1].toStdString();
    EXPECT_TRUE(host.events[1].contains(home.path("system/setting.ini")));
}

TEST(Startup, TheFontWarningComesOnlyWhenNeitherMeiryoNorTheFallbackIsInstalled)
{
    // The bare text, without the "error:" that RecordingHost puts in front.
    const QString neither =
        QStringLiteral("エラーコード：ER-02\nフォント「メイリオ」「Noto Sans CJK JP」がインストールされていません");
    // Names must match exactly: the fourth row differs from the accepted ones only by case, a
    // trailing space or a suffix, and still warns.
    const struct {
        QStringList fonts;
        std::optional<QString> warning;
    } cases[] = {
        {{"Arial", "メイリオ"}, std::nullopt},
        {{"Meiryo"}, std::nullopt},                       // Meiryo under its Latin name
        {{"DejaVu Sans", "Noto Sans CJK JP"}, std::nullopt},  // the fallback alone
        {{"Meiryo UI", "meiryo", "メイリオ ", "Noto Sans CJK JP Bold", "noto sans cjk jp"}, neither},
        {{}, neither},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fonts.join(",").toStdString());
        EXPECT_EQ(fontWarning(c.fonts), c.warning);
    }

    // With the fallback present the start-up says nothing about fonts.
    TempHome home;
    putAdvertisement(home, 1000);
    RecordingHost host;
    host.fonts = {"DejaVu Sans", "Noto Sans CJK JP"};
    SettingsStore store;
    EXPECT_EQ(runStartupChecks(home.path(), 1000, store, host), StartupOutcome::Proceed);
    EXPECT_TRUE(host.events.isEmpty()) << host.events.join("|").toStdString();
}
