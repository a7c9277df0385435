// Which folder the program keeps its files in, and the first start of the user's data folder.
#include <QDir>
#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

#include "platform/AppFolder.h"
#include "support/TestSupport.h"

using namespace vemo::platform;
using vemo::test::TempHome;

TEST(HomeFolderChoice, Table)
{
    TempHome place;
    place.mkdir("plain");
    place.mkdir("installed");
    // The marker file is all that sets this folder apart from plain; it is written empty, so its
    // presence alone has to count.
    place.write(QStringLiteral("installed/") + QLatin1String(kInstalledMarker), {});
    const QString plain = place.path("plain");
    const QString installed = place.path("installed");
    const QString data = place.path("data/vemo");

    struct Case {
        const char* what;
        QString given;
        QString program;
        bool writable;
        QString expectedPath;
        HomeKind expectedKind;
    };
    // The rows go from no given folder to a given one, which wins over both other rules. The path
    // mine/../mine must come back tidied as mine, and neither that folder nor data exists on disk.
    const Case cases[] = {
        {"writable program folder: portable", {}, plain, true, plain, HomeKind::Portable},
        {"read-only program folder: user data", {}, plain, false, data, HomeKind::UserData},
        {"installed copy, even writable (root)", {}, installed, true, data, HomeKind::UserData},
        {"--home wins over a read-only folder", place.path("mine/../mine"), plain, false, place.path("mine"),
         HomeKind::Given},
        {"--home wins over an installed copy", place.path("mine"), installed, true, place.path("mine"),
         HomeKind::Given},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList asked;
        // Passing the check in as a function lets the read-only rows work without changing
        // permissions, which would not stop root. It also records which folders were asked about.
        const HomeFolder home = chooseHomeFolder(c.given, c.program, data, [&](const QString& folder) {
            asked.append(folder);
            return c.writable;
        });
        EXPECT_EQ(home.path, c.expectedPath);
        EXPECT_EQ(home.kind, c.expectedKind);
        // Whether the check is called at all is left open for the installed copy and for a given
        // folder.
        if (c.given.isEmpty() && c.program == plain) {
            EXPECT_EQ(asked, QStringList{plain});  // the program folder is the one checked
        }
    }
}

TEST(HomeFolderChoice, UserDataFolderFollowsXdgDataHome)
{
    // The environment belongs to the whole process. A null value means the variable was unset,
    // which differs from set but empty, so at the end it is put back only if it existed.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // The trailing slash must not turn into a double one in the result.
    qputenv("XDG_DATA_HOME", "/srv/data/");
    EXPECT_EQ(userDataFolder(), "/srv/data/vemo");
    qputenv("XDG_DATA_HOME", "relative/data");  // not absolute: ignored, as the standard says
    EXPECT_EQ(userDataFolder(), QDir::homePath() + "/.local/share/vemo");
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(userDataFolder(), QDir::homePath() + "/.local/share/vemo");
    if (!saved.isNull())
        qputenv("XDG_DATA_HOME", saved);
}

TEST(HomeFolderChoice, WritabilityIsAskedOfTheSystem)
{
    TempHome place;
    EXPECT_TRUE(folderWritable(place.path()));
    EXPECT_FALSE(folderWritable(place.path("missing")));
}

TEST(UserDataFolder, FirstStartMakesTheFoldersAndCopiesTheAdvertisement)
{
    TempHome place;
    place.write("program/system/default.mp4", "shipped advertisement");
    // Not even share exists yet, so the parent folders have to be made as well.
    const QString home = place.path("share/vemo");

    ASSERT_TRUE(prepareUserDataFolder(home, place.path("program")));
    EXPECT_TRUE(QFileInfo(home + "/movies").isDir());
    EXPECT_EQ(place.read("share/vemo/system/default.mp4"), "shipped advertisement");
    // Hidden files are listed too, so a temporary copy left beside the advertisement would fail
    // this.
    EXPECT_EQ(QDir(home + "/system").entryList(QDir::Files | QDir::Hidden), QStringList{"default.mp4"});

    // Later starts keep what is there.
    place.write("share/vemo/system/default.mp4", "the operator's own");
    ASSERT_TRUE(prepareUserDataFolder(home, place.path("program")));
    EXPECT_EQ(place.read("share/vemo/system/default.mp4"), "the operator's own");
}

TEST(UserDataFolder, FailuresNameWhatIsMissing)
{
    TempHome place;
    // Nothing shipped to copy.
    const auto noAd = prepareUserDataFolder(place.path("share/vemo"), place.path("program"));
    ASSERT_FALSE(noAd);
    EXPECT_TRUE(noAd.message().contains(place.path("program/system/default.mp4"))) << noAd.message().toStdString();
    // A failed copy must leave no file behind, because a later start would keep it as the
    // operator's own.
    EXPECT_FALSE(place.exists("share/vemo/system/default.mp4"));
    // A file where the folder should be.
    place.write("blocked", "x");
    // A folder cannot be made beneath a plain file, whatever the user's rights, so this fails for
    // root too.
    const auto blocked = prepareUserDataFolder(place.path("blocked/vemo"), place.path("program"));
    ASSERT_FALSE(blocked);
    EXPECT_TRUE(blocked.message().contains(place.path("blocked/vemo"))) << blocked.message().toStdString();
}

TEST(HomeFolderChoice, Description)
{
    // The text is built from path and kind alone; these folders need not exist.
    EXPECT_EQ(describeHomeFolder({"/home/u/.local/share/vemo", HomeKind::UserData}),
              "/home/u/.local/share/vemo (ユーザーのデータフォルダ)");
    EXPECT_EQ(describeHomeFolder({"/opt/vemo", HomeKind::Portable}), "/opt/vemo (プログラムのフォルダ)");
    EXPECT_EQ(describeHomeFolder({"/show", HomeKind::Given}), "/show (--home で指定)");
}
