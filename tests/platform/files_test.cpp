#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/FileOps.h"
#include "platform/TextCodec.h"
#include "platform/TextFile.h"
#include "support/TestSupport.h"

using namespace vemo::platform;

TEST(Listing, UsesTheNtfsOrderAndSkipsHiddenEntries)
{
    vemo::test::TempHome home;
    for (const char* name : {"b.mp4", "A.mp4", "a.mp4", "_x.mp4", "Z.mp4", ".hidden", "あ.mp4"})
        home.write(QStringLiteral("m/") + QString::fromUtf8(name), "");
    home.mkdir("m/folder");
    // Upper-casing each unit makes "a" sort with "A" and before "_" (0x5F) ... except that "_"
    // lies between "Z" (0x5A) and "a" once letters are upper-cased: A/a < B < Z < _ < あ.
    const QStringList expected{"A.mp4", "a.mp4", "b.mp4", "folder", "Z.mp4", "_x.mp4",
                               QStringLiteral("あ.mp4")};
    EXPECT_EQ(listEntries(home.path("m")), expected);
    QStringList files = expected;
    files.removeAll("folder");
    EXPECT_EQ(listEntries(home.path("m"), EntryKind::FilesOnly), files);
    EXPECT_EQ(listEntries(home.path("m"), EntryKind::FoldersOnly), QStringList{"folder"});
}

TEST(Listing, TheComparisonIgnoresCaseFirstThenTakesTheCodeUnits)
{
    struct Case {
        const char* a;
        const char* b;
        bool less;
    } cases[] = {
        {"a", "B", true},          {"B", "a", false},   {"A", "a", true},  {"a", "A", false},
        {"ab", "AB", false},       {"AB", "ab", true},  {"Ab", "aB", true}, {"ab", "abc", true},
        {"ABC", "ab", false},      {"Z", "_", true},    {"z", "_", true},  {"a", "a", false},
        {"\xc3\xa9", "\xc3\x89", false},  // é and É: equal ignoring case, É's unit is lower
        {"\xc3\xa9x", "\xc3\x89y", true},  {"\xe3\x81\x82", "A", false},
    };
    for (const Case& c : cases) {
        const QString a = QString::fromUtf8(c.a), b = QString::fromUtf8(c.b);
        EXPECT_EQ(ntfsLess(a, b), c.less) << c.a << " < " << c.b;
        EXPECT_EQ(compareIgnoringCase(a, b) < 0, c.less && a.toUpper() != b.toUpper()) << c.a << " " << c.b;
    }
}

TEST(Moves, NeverReplaceAnExistingFile)
{
    vemo::test::TempHome home;
    home.write("a", "A");
    home.write("b", "B");
    EXPECT_TRUE(renameNoReplace(home.path("a"), home.path("b")).error().is(MoveStatus::TargetExists));
    EXPECT_TRUE(moveNoReplace(home.path("a"), home.path("b")).error().is(MoveStatus::TargetExists));
    EXPECT_EQ(home.read("a"), QByteArray("A"));
    EXPECT_EQ(home.read("b"), QByteArray("B"));
    EXPECT_TRUE(renameNoReplace(home.path("missing"), home.path("c")).error().is(MoveStatus::SourceMissing));
    EXPECT_TRUE(renameNoReplace(home.path("a"), home.path("c")).ok());
    EXPECT_FALSE(home.exists("a"));
    EXPECT_EQ(home.read("c"), QByteArray("A"));
}

TEST(Moves, CrossFileSystemMoveCopiesThenDeletes)
{
    // /dev/shm is a tmpfs on Linux; skip where the temporary folder is on it too.
    QTemporaryDir other(QStringLiteral("/dev/shm/vemo-test-XXXXXX"));
    if (!other.isValid())
        GTEST_SKIP() << "no second file system";
    vemo::test::TempHome home;
    home.write("song.mp4", QByteArray(200000, 'v'));
    const QString target = other.path() + "/song.mp4";
    auto r = moveNoReplace(home.path("song.mp4"), target);
    ASSERT_TRUE(r.ok()) << r.message().toStdString();
    EXPECT_FALSE(home.exists("song.mp4"));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(200000, 'v'));
    // And back onto an existing name: refused, both kept.
    home.write("song.mp4", "other");
    EXPECT_TRUE(moveNoReplace(target, home.path("song.mp4")).error().is(MoveStatus::TargetExists));
    EXPECT_TRUE(QFile::exists(target));
}

TEST(Listing, FileStampsGiveThePlainFilesWithTheirTimesInListingOrder)
{
    vemo::test::TempHome home;
    for (const char* name : {"b.mp4", "A.mp4", "a.mp4", ".hidden", "あ.mp4", "sub/deep.mp4"})
        home.write(QStringLiteral("m/") + QString::fromUtf8(name), "");
    const QDateTime when(QDate(2021, 3, 4), QTime(5, 6, 7));
    home.touch("m/b.mp4", when);
    QFile::link(home.path("m/b.mp4"), home.path("m/link.mp4"));
    QFile::link(home.path("m/gone.mp4"), home.path("m/broken.mp4"));

    const QStringList expected{"A.mp4", "a.mp4", "b.mp4", "link.mp4", QStringLiteral("あ.mp4")};
    auto stamps = listFileStamps(home.path("m"));
    ASSERT_TRUE(stamps.ok()) << stamps.message().toStdString();
    QStringList names;
    for (const FileStamp& f : *stamps)
        names << f.name;
    EXPECT_EQ(names, expected);
    EXPECT_EQ((*stamps)[2].modified, when.toSecsSinceEpoch());
    EXPECT_EQ((*stamps)[3].modified, when.toSecsSinceEpoch());  // the link's target

    auto unsortedStamps = listFileStamps(home.path("m"), NameOrder::Unsorted);
    ASSERT_TRUE(unsortedStamps.ok());
    QStringList stampNames;
    for (const FileStamp& f : *unsortedStamps)
        stampNames << f.name;
    sortNtfs(stampNames);
    EXPECT_EQ(stampNames, expected);

    auto plain = listFileNames(home.path("m"));
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(*plain, expected);
    auto unsorted = listFileNames(home.path("m"), NameOrder::Unsorted);
    ASSERT_TRUE(unsorted.ok());
    QStringList names2 = *unsorted;
    sortNtfs(names2);
    EXPECT_EQ(names2, expected);

    // A plain file or a missing path holds no files; neither is an error.
    EXPECT_TRUE(listFileStamps(home.path("m/b.mp4"))->empty());
    EXPECT_TRUE(listFileNames(home.path("missing"))->isEmpty());
}

TEST(Listing, FileNameSetsAnswerForThePlainFilesOfAFolder)
{
    vemo::test::TempHome home;
    const QStringList files{"a.mp4", "A.MP4", QStringLiteral("曲【タグ】.mp4"), QStringLiteral("😀.mp4"),
                            "no extension"};
    for (const QString& f : files)
        home.write("m/" + f, "");
    home.write("m/.hidden", "");
    home.mkdir("m/sub");
    QFile::link(home.path("m/a.mp4"), home.path("m/link.mp4"));
    // A name whose bytes are no UTF-8 is found under the text the listings show for it.
    const QByteArray raw = QFile::encodeName(home.path("m")) + "/bad\xff.mp4";
    ::close(::open(raw.constData(), O_WRONLY | O_CREAT, 0644));

    auto set = FileNameSet::read(home.path("m"));
    ASSERT_TRUE(set.ok()) << set.message().toStdString();
    auto names = listFileNames(home.path("m"));
    ASSERT_TRUE(names.ok());
    EXPECT_EQ(set->size(), 7);
    EXPECT_EQ(set->size(), names->size());
    for (const QString& name : *names)
        EXPECT_TRUE(set->contains(name)) << name.toStdString();
    for (const QString& f : files + QStringList{"link.mp4"})
        EXPECT_TRUE(names->contains(f)) << f.toStdString();
    for (const QString& absent : {QString("sub"), QString(".hidden"), QString("a.MP4"), QString("a.mp"),
                                  QString(""), QString(QChar(0xD800)) + "x"})
        EXPECT_FALSE(set->contains(absent)) << absent.toStdString();
    EXPECT_EQ(FileNameSet::read(home.path("missing"))->size(), 0);
}

// Names copied from a Windows disk are CP932 bytes, not UTF-8. They keep their place in the
// listing under their CP932 text (or an escape for a byte that is neither), and a path built from
// that text reaches the real bytes: for stat, for renames, and for whatever opens the file.
TEST(Listing, NamesThatAreNoUtf8KeepTheirPlaceAndTheirBytes)
{
    vemo::test::TempHome home;
    home.mkdir("m");
    const QByteArray m = QFile::encodeName(home.path("m"));
    for (const QByteArray& name : {QByteArray("\x83\x41"), QByteArray("b\xFF"), QByteArray("B"), QByteArray("z")})
        ::close(::open((m + '/' + name).constData(), O_WRONLY | O_CREAT, 0644));
    ::mkdir((m + "/\x83\x45").constData(), 0755);  // ウ, a folder
    const QStringList expected{"B", "b\\xFF", "z", QStringLiteral("ア"), QStringLiteral("ウ")};
    EXPECT_EQ(listEntries(home.path("m")), expected);
    EXPECT_EQ(listEntries(home.path("m"), EntryKind::FoldersOnly), QStringList{QStringLiteral("ウ")});
    auto stamps = listFileStamps(home.path("m"));
    ASSERT_TRUE(stamps.ok());
    ASSERT_EQ(stamps->size(), 4u);
    EXPECT_EQ(stamps->at(3).name, QStringLiteral("ア"));

    EXPECT_EQ(fileSystemPath(home.path(QStringLiteral("m/ア"))), m + "/\x83\x41");
    EXPECT_EQ(fileSystemPath(home.path("m/b\\xFF")), m + "/b\xFF");
    EXPECT_TRUE(pathInfo(home.path("m/b\\xFF")).isFile);
    EXPECT_TRUE(pathInfo(home.path(QStringLiteral("m/ウ"))).isFolder);
    EXPECT_FALSE(pathInfo(home.path("m/missing")).exists);
    // A new name inside a folder named in CP932: the folder's bytes, the new name in UTF-8.
    EXPECT_EQ(fileSystemPath(home.path(QStringLiteral("m/ウ/新.mp4"))), m + "/\x83\x45/" + QStringLiteral("新.mp4").toUtf8());

    EXPECT_TRUE(renameNoReplace(home.path(QStringLiteral("m/ア")), home.path("m/z")).error().is(MoveStatus::TargetExists));
    ASSERT_TRUE(renameNoReplace(home.path(QStringLiteral("m/ア")), home.path(QStringLiteral("m/ウ/ア"))).ok());
    struct stat st {};
    EXPECT_EQ(::lstat((m + "/\x83\x45/" + QStringLiteral("ア").toUtf8()).constData(), &st), 0);
    EXPECT_NE(::lstat((m + "/\x83\x41").constData(), &st), 0);
    // The temporary folder's clean-up goes by decoded names: remove these by their bytes.
    ::unlink((m + "/\x83\x45/" + QStringLiteral("ア").toUtf8()).constData());
    ::rmdir((m + "/\x83\x45").constData());
    ::unlink((m + "/b\xFF").constData());
}

TEST(Listing, AFolderThatCannotBeOpenedIsAnError)
{
    vemo::test::TempHome home;
    // A loop of symbolic links cannot be opened, not even by root.
    QFile::link(home.path("loop1"), home.path("loop2"));
    QFile::link(home.path("loop2"), home.path("loop1"));
    auto stamps = listFileStamps(home.path("loop1"));
    ASSERT_FALSE(stamps.ok());
    EXPECT_TRUE(stamps.message().contains("loop1")) << stamps.message().toStdString();
    EXPECT_FALSE(listFileNames(home.path("loop1")).ok());
    EXPECT_FALSE(FileNameSet::read(home.path("loop1")).ok());
}

namespace {

QStringList allEntries(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// The id of a process that has ended.
qint64 endedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// A temporary name as this machine's process `pid` gives it.
QString temporaryNameOf(const char* target, qint64 pid)
{
    QByteArray name = temporaryFileName(target);
    const QByteArray own = '.' + QByteArray::number(qint64(::getpid())) + '.';
    name.replace(name.lastIndexOf(own), own.size(), '.' + QByteArray::number(pid) + '.');
    return QString::fromLatin1(name);
}

}  // namespace

TEST(AtomicWrites, ReplaceTheWholeFileKeepItsPermissionsAndLeaveNothingBeside)
{
    vemo::test::TempHome home;
    home.write("system/service.ini", "old\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(home.path("system/service.ini")).constData(), 0600), 0);
    ASSERT_TRUE(writeTextAtomic(home.path("system/service.ini"), QStringLiteral("new\r\n")));
    ASSERT_TRUE(writeLinesAtomic(home.path("system/new.txt"), {QStringLiteral("a")}));
    EXPECT_EQ(home.read("system/service.ini"), QByteArray("new\r\n"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(home.path("system/service.ini")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(allEntries(home.path("system")), (QStringList{"new.txt", "service.ini"}));

    // A write that cannot start leaves nothing either.
    home.mkdir("system/folder.txt");
    EXPECT_FALSE(writeTextAtomic(home.path("system/folder.txt"), QStringLiteral("x")));
    EXPECT_EQ(allEntries(home.path("system")), (QStringList{"folder.txt", "new.txt", "service.ini"}));

    // The temporary name: hidden, the target's name, then the program's mark.
    const QByteArray name = temporaryFileName("pr_list.db");
    EXPECT_TRUE(name.startsWith(".pr_list.db.vemo-tmp.")) << name.constData();
    EXPECT_TRUE(name.contains('.' + QByteArray::number(qint64(::getpid())) + '.')) << name.constData();
    EXPECT_NE(name, temporaryFileName("pr_list.db"));
}

TEST(AtomicWrites, AStartRemovesOnlyWhatKilledWritersOfTheProgramLeft)
{
    vemo::test::TempHome home;
    const qint64 ended = endedProcess();
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    const QString foreignHost =
        QStringLiteral(".pr_list.db.vemo-tmp.elsewhere-%1.%2.AbC123").arg(qint64(::getpid())).arg(ended);
    const struct {
        QString name;
        bool old;
        bool removed;
    } cases[] = {
        {temporaryNameOf("pr_list.db", ended), false, true},           // a killed writer's
        {temporaryNameOf("web_journal.txt", ended), true, true},
        {temporaryNameOf("pr_list.db", ::getpid()), false, false},     // a running writer's
        {temporaryNameOf("pr_list.db", ::getppid()), false, false},
        {foreignHost, true, false},                                    // another machine's
        {QStringLiteral("pr_list.db.aB3dE9"), true, false},            // the operator's copies, old or new
        {QStringLiteral("setting.ini.Qx81zz"), true, false},
        {QStringLiteral("pr_list.db.aB3dE8"), false, false},
        {QStringLiteral("song.mp4.aB3dE9"), true, false},              // not the program's files
        {temporaryNameOf("pr_list.db", 0), true, false},               // no process has these ids
        {temporaryNameOf("pr_list.db", qint64(1) << 40), true, false},
        {QStringLiteral("pr_list.db.aB3dE"), true, false},
        {QStringLiteral("pr_list.db"), true, false},
        {QStringLiteral("add_song.tmp"), true, false},
        {QStringLiteral(".web-request-3.part"), true, false},
        {QStringLiteral(".pr_list.db.vemo-tmp.x"), true, false},
    };
    QStringList kept;
    for (const auto& c : cases) {
        home.write(QStringLiteral("web/vemo/") + c.name, "x");
        if (c.old)
            home.touch(QStringLiteral("web/vemo/") + c.name, old);
        if (!c.removed)
            kept << c.name;
    }
    // A folder under such a name is no file of an atomic write.
    const QString folderName = temporaryNameOf("run.db", ended);
    home.mkdir(QStringLiteral("web/vemo/") + folderName);
    kept << folderName;
    kept.sort();

    EXPECT_EQ(removeLeftoverTemporaryFiles(home.path("web/vemo")), 2);
    EXPECT_EQ(allEntries(home.path("web/vemo")), kept);
    EXPECT_EQ(removeLeftoverTemporaryFiles(home.path("missing")), 0);
}

TEST(NameBytes, PathTextsGiveTheirBytesBackAndEditsKeepWhatWasNotEdited)
{
    // pathText and fileSystemPath: exactly the bytes, UTF-8 or not, without looking anything up.
    const QByteArray cp932 = QByteArray("/m/") + encodeCp932(QStringLiteral("ロック魂.mp4"));
    for (const QByteArray& bytes : {QByteArray("/m/a.mp4"), QStringLiteral("/m/ロック魂.mp4").toUtf8(), cp932,
                                    QByteArray("/m/caf\xE9 song.mp4"), QByteArray("/m/\xFF\xFE")}) {
        const QString text = pathText(bytes);
        EXPECT_EQ(fileSystemPath(text), bytes) << bytes.toHex().constData();
        if (bytes.isValidUtf8()) {
            EXPECT_EQ(text, QString::fromUtf8(bytes));
        }
    }

    // The readable text of a name, and the bytes of an edit of it.
    const QByteArray cafe("caf\xE9 song.mp4");
    EXPECT_EQ(readableFileName(cafe).text, QStringLiteral("caf\uFFFD song.mp4"));
    EXPECT_EQ(readableFileName(QByteArray("caf\xE9 song.mp4")).unitEnds.size(), size_t(13));
    const struct {
        QByteArray old;
        QString edited;
        QByteArray expected;
    } edits[] = {
        // Appending keeps the byte that reads as nothing.
        {cafe, QStringLiteral("caf\uFFFD song (live).mp4"), QByteArray("caf\xE9 song (live).mp4")},
        {cafe, QStringLiteral("new caf\uFFFD song.mp4"), QByteArray("new caf\xE9 song.mp4")},
        // Text typed next to it goes in CP932, the encoding such a name came in, where it can.
        {cafe, QStringLiteral("caf\uFFFD ライブ.mp4"), QByteArray("caf\xE9 ") + encodeCp932(QStringLiteral("ライブ")) + ".mp4"},
        // The unreadable byte edited away: a clean name, in UTF-8.
        {cafe, QStringLiteral("café song.mp4"), QStringLiteral("café song.mp4").toUtf8()},
        // Names that read cleanly are written anew in UTF-8.
        {encodeCp932(QStringLiteral("オープニング.mp4")), QStringLiteral("エンディング.mp4"),
         QStringLiteral("エンディング.mp4").toUtf8()},
        {QStringLiteral("夏.mp4").toUtf8(), QStringLiteral("夏 (2).mp4"), QStringLiteral("夏 (2).mp4").toUtf8()},
        // Nothing edited: the old bytes.
        {cafe, QStringLiteral("caf\uFFFD song.mp4"), cafe},
    };
    for (const auto& e : edits)
        EXPECT_EQ(editedFileName(e.old, e.edited).toHex(), e.expected.toHex()) << e.edited.toStdString();
}
