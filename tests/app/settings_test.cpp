/*
 * Checks how the settings store reads, resets, completes and saves its small text file: a version
 * line followed by six entries. Most tests place chosen bytes in a temporary folder, load them,
 * then compare both the entries in memory and the bytes left on disk. A file that can be read but
 * has an old or unusable version is reset to the defaults, while one that cannot be read is kept
 * and later saves leave it alone. The helpers build the expected defaults from the same temporary
 * folder, as the default web folder lies below it.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <unistd.h>

#include "app/SettingsStore.h"
#include "platform/TextCodec.h"
#include "support/TestSupport.h"

using vemo::app::SettingsStore;
using vemo::platform::SettingEntry;
using vemo::test::TempHome;

namespace {

const char* kIni = "system/setting.ini";

// Every line gets its break, the last one included, so the result can be compared byte for byte
// with a saved file.
QByteArray crlf(const QStringList& lines)
{
    QString text;
    for (const QString& l : lines)
        text += l + QStringLiteral("\r\n");
    return vemo::platform::encodeText(text);
}

// The order is the ID, four number entries and the folder. The list is built per test because the
// folder depends on the temporary path.
QStringList defaultEntries(const TempHome& home)
{
    return {"guest", "0", "0", "0", "0", home.path() + "/web/vemo"};
}

QByteArray defaultFile(const TempHome& home)
{
    return crlf(QStringList{"2.00"} + defaultEntries(home));
}

}  // namespace

TEST(SettingsLoad, MissingFileIsCreatedWithTheDefaultsSilently)
{
    TempHome home;
    // Only the file is missing here, not its folder, so creating it can succeed; a later case
    // blocks the folder and gets an error.
    home.mkdir("system");
    SettingsStore store;
    const auto outcome = store.load(home.path());
    EXPECT_TRUE(outcome.created);
    EXPECT_FALSE(outcome.reset);
    EXPECT_TRUE(outcome.error.isEmpty());
    EXPECT_EQ(store.entries(), defaultEntries(home));
    EXPECT_EQ(home.read(kIni), defaultFile(home));
}

// First lines and what they do to the file and the store.
TEST(SettingsLoad, VersionLineDecidesBetweenResetAndRead)
{
    struct Case {
        const char* name;
        QByteArray file;
        bool reset;
        QStringList entries;  // expected when not reset
    };
    // Values such as "7", "x" and "-3" come back unchanged, so loading does not check the entries,
    // only the version line.
    const QStringList unusual{"someone", "7", "x", "1", "-3", "/srv/web"};
    const Case cases[] = {
        {"older version", crlf(QStringList{"1.50"} + unusual), true, {}},
        {"letters", crlf(QStringList{"abc"} + unusual), true, {}},
        {"empty file", QByteArray(), true, {}},
        {"empty first line", crlf(QStringList{""} + unusual), true, {}},
        {"same version", crlf(QStringList{"2.00"} + unusual), false, unusual},
        {"newer version", crlf(QStringList{"3.00"} + unusual), false, unusual},
        {"LF only", QByteArray("2.00\nid\n1\n1\n1\n1\n/x\n"), false, {"id", "1", "1", "1", "1", "/x"}},
        {"extra lines", crlf(QStringList{"2.00"} + unusual + QStringList{"8th", "9th"}), false, unusual},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        home.write(kIni, c.file);
        SettingsStore store;
        const auto outcome = store.load(home.path());
        EXPECT_FALSE(outcome.created);
        EXPECT_EQ(outcome.reset, c.reset);
        EXPECT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
        if (c.reset) {
            // A reset replaces everything: no entry of the old file survives in memory or on disk.
            EXPECT_EQ(store.entries(), defaultEntries(home));
            EXPECT_EQ(home.read(kIni), defaultFile(home));
        } else {
            EXPECT_EQ(store.entries(), c.entries);
            EXPECT_EQ(home.read(kIni), c.file) << "reading never writes the file";
        }
    }
}

TEST(SettingsLoad, ShortFileTakesDefaultsForTheMissingEntries)
{
    TempHome home;
    // The version, the ID and one number are present, so entries 2 to 5 are filled from the
    // defaults.
    home.write(kIni, "2.00\r\nmy-id\r\n1\r\n");
    SettingsStore store;
    EXPECT_FALSE(store.load(home.path()).reset);
    EXPECT_EQ(store.entries(), (QStringList{"my-id", "1", "0", "0", "0", home.path() + "/web/vemo"}));
}

TEST(SettingsSave, WritesSevenLinesAndExtraLinesDisappear)
{
    TempHome home;
    home.write(kIni, "2.00\r\na\r\n1\r\n0\r\n1\r\n0\r\n/f\r\nextra\r\n");
    SettingsStore store;
    // Loading takes the six entries and drops the eighth line; as the store never holds it, the
    // save cannot write it back.
    store.load(home.path());
    ASSERT_TRUE(store.save(home.path()).ok());
    EXPECT_EQ(home.read(kIni), QByteArray("2.00\r\na\r\n1\r\n0\r\n1\r\n0\r\n/f\r\n"));
}

TEST(SettingsSave, JapaneseFolderRoundTripsInCp932)
{
    TempHome home;
    home.mkdir("system");
    const QString folder = QStringLiteral("/home/ショー/ウェブ～髙橋/vemo");
    SettingsStore store = SettingsStore::defaults(home.path());
    store.replaceAll({"guest", "1", "0", "1", "0", folder});
    ASSERT_TRUE(store.save(home.path()).ok());
    const QByteArray bytes = home.read(kIni);
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << "CP932 holds this text, no UTF-8 needed";
    // The folder must appear in exactly its CP932 bytes; reading it back correctly would not by
    // itself show which encoding was used.
    EXPECT_TRUE(bytes.contains(vemo::platform::encodeCp932(folder)));

    SettingsStore again;
    again.load(home.path());
    EXPECT_EQ(again.entry(SettingEntry::onlineFolder), folder);
    EXPECT_EQ(again.entries(), store.entries());

    // A character CP932 cannot hold survives through UTF-8 with a byte-order mark.
    const QString wave = QStringLiteral("/srv/a\u301Cb");
    store.replaceAll({"guest", "0", "0", "0", "0", wave});
    ASSERT_TRUE(store.save(home.path()).ok());
    // The same call reads both encodings without being told which one was written. It also
    // replaces the entries left from the first load.
    again.load(home.path());
    EXPECT_EQ(again.entry(SettingEntry::onlineFolder), wave);
}

TEST(SettingsSave, LineBreaksInsideAnEntryCannotShiftTheLaterLines)
{
    TempHome home;
    home.mkdir("system");
    SettingsStore store = SettingsStore::defaults(home.path());
    // Written as it is, this ID would fill three lines: "3.00" would be read as entry 1, "x" as
    // entry 2, and entry 5 would get a "0" instead of the folder. The breaks are dropped, which
    // joins the parts to "evil3.00x".
    store.setId("evil\r\n3.00\nx");
    ASSERT_TRUE(store.save(home.path()).ok());
    SettingsStore again;
    again.load(home.path());
    EXPECT_EQ(again.entry(0), "evil3.00x");
    EXPECT_EQ(again.entry(5), home.path() + "/web/vemo");
}

TEST(SettingsStoreEntries, ReplaceAllSetIdAndNumbers)
{
    TempHome home;
    SettingsStore store = SettingsStore::defaults(home.path());
    // An empty folder that is given stays empty; only a value missing from the list takes its
    // default, as the short list below shows.
    store.replaceAll({"id", "1", "0", "1", "0", ""});
    EXPECT_EQ(store.entries(), (QStringList{"id", "1", "0", "1", "0", ""}));
    store.setId("other");
    EXPECT_EQ(store.entries(), (QStringList{"other", "1", "0", "1", "0", ""}));
    store.replaceAll({"short"});  // missing values take the defaults
    EXPECT_EQ(store.entries(), (QStringList{"short", "0", "0", "0", "0", home.path() + "/web/vemo"}));

    // As numbers: " 1" gives 1 despite the blank, "abc" gives 0, the long row of nines stops at
    // the largest int, and "-1" keeps its sign.
    store.replaceAll({"x", "1", " 1", "abc", "99999999999999", "-1"});
    EXPECT_EQ(store.view().number(SettingEntry(1)), 1);
    EXPECT_EQ(store.view().number(SettingEntry(2)), 1);
    EXPECT_EQ(store.view().number(SettingEntry(3)), 0);
    EXPECT_EQ(store.view().number(SettingEntry(4)), std::numeric_limits<int>::max());
    EXPECT_EQ(store.view().number(SettingEntry(5)), -1);
    // Valid indexes run from 0 to 5; one beyond either end gives an empty string.
    EXPECT_EQ(store.entry(6), QString());
    EXPECT_EQ(store.entry(-1), QString());
}

TEST(SettingsLoad, BadFilesNeverCrashAndLoseNothing)
{
    // Binary garbage does not decode: it cannot be read, so it is kept (not reset), the defaults
    // stand in, the message names the file and the first bad byte, and no save writes it.
    {
        TempHome home;
        QByteArray garbage;
        // A fixed formula gives the same bytes on each run, starting with 13 and 252. As 7919 is
        // odd, each block of 256 bytes holds every byte value once.
        for (int i = 0; i < 4096; ++i)
            garbage.append(char((i * 7919 + 13) % 256));
        home.write(kIni, garbage);
        SettingsStore store;
        const auto outcome = store.load(home.path());
        EXPECT_FALSE(outcome.reset);
        EXPECT_TRUE(outcome.error.contains(home.path(kIni))) << outcome.error.toStdString();
        EXPECT_TRUE(outcome.error.contains(QStringLiteral("オフセット"))) << outcome.error.toStdString();
        EXPECT_EQ(store.entries(), defaultEntries(home));
        EXPECT_TRUE(store.keepsFile());
        // ok() also holds when the save was skipped on purpose, so it does not prove that anything
        // was written.
        EXPECT_TRUE(store.save(home.path()).ok());
        EXPECT_EQ(home.read(kIni), garbage);
    }
    // 10 MB in one line of digits: no usable version number, so the file is reset.
    {
        TempHome home;
        // This stays within the read limit and decodes, so it counts as readable and is reset,
        // unlike the garbage above.
        home.write(kIni, QByteArray(10 * 1024 * 1024, '9'));
        SettingsStore store;
        const auto outcome = store.load(home.path());
        EXPECT_TRUE(outcome.reset);
        EXPECT_TRUE(outcome.error.isEmpty());
        EXPECT_EQ(store.entries(), defaultEntries(home));
        EXPECT_EQ(home.read(kIni), defaultFile(home));
    }
    // A settings "file" that is a folder cannot be read: reported with its name, defaults in force.
    {
        TempHome home;
        home.mkdir(kIni);
        SettingsStore store;
        const auto outcome = store.load(home.path());
        EXPECT_FALSE(outcome.created);
        EXPECT_TRUE(outcome.error.contains(home.path(kIni))) << outcome.error.toStdString();
        EXPECT_EQ(store.entries(), defaultEntries(home));
        // Kept for the rest of the run: the save leaves the folder as it is.
        EXPECT_TRUE(store.keepsFile());
        EXPECT_TRUE(store.save(home.path()).ok());
        EXPECT_TRUE(QFileInfo(home.path(kIni)).isDir());
    }
    // A folder where "system" is a file: the new settings file cannot be created.
    {
        TempHome home;
        home.write("system", "not a folder");
        SettingsStore store;
        const auto outcome = store.load(home.path());
        // The flag tells that no settings file was there, even though writing the new one failed;
        // the error text carries the failure.
        EXPECT_TRUE(outcome.created);
        EXPECT_TRUE(outcome.error.contains(home.path(kIni))) << outcome.error.toStdString();
        EXPECT_EQ(store.entries(), defaultEntries(home));
        EXPECT_EQ(home.read("system"), QByteArray("not a folder"));
    }
}

TEST(SettingsLoad, FileWithoutReadPermissionIsReportedAndKept)
{
    // Permission bits do not stop root from reading, so the load would succeed and the test would
    // have nothing to check.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    TempHome home;
    const QByteArray content = "2.00\r\nkeep\r\n1\r\n1\r\n1\r\n1\r\n/k\r\n";
    home.write(kIni, content);
    // Writing stays allowed, so when the content survives the save below, it is because the store
    // held back and not because the system refused.
    QFile::setPermissions(home.path(kIni), QFileDevice::WriteOwner);
    SettingsStore store;
    const auto outcome = store.load(home.path());
    EXPECT_TRUE(outcome.error.contains(home.path(kIni)));
    EXPECT_EQ(store.entries(), defaultEntries(home));
    EXPECT_TRUE(store.save(home.path()).ok());  // the close of the main window writes nothing
    // The test needs read permission again to compare the content.
    QFile::setPermissions(home.path(kIni), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(home.read(kIni), content);
}

TEST(SettingsPeek, NeverCreatesOrRewritesTheFile)
{
    TempHome home;
    home.mkdir("system");
    EXPECT_EQ(SettingsStore::peek(home.path()).entries(), defaultEntries(home));
    EXPECT_FALSE(home.exists(kIni));

    home.write(kIni, "1.00\r\nold\r\n1\r\n1\r\n1\r\n1\r\n/o\r\n");
    // An old version yields the defaults just as load() does, but without the reset on disk.
    EXPECT_EQ(SettingsStore::peek(home.path()).entries(), defaultEntries(home));
    EXPECT_EQ(home.read(kIni), QByteArray("1.00\r\nold\r\n1\r\n1\r\n1\r\n1\r\n/o\r\n"));

    // A short file is completed from the defaults in the same way as by load().
    home.write(kIni, "2.00\r\nnew\r\n1\r\n");
    EXPECT_EQ(SettingsStore::peek(home.path()).entries(),
              (QStringList{"new", "1", "0", "0", "0", home.path() + "/web/vemo"}));
}
