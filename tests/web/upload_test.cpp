// The song-list upload: the upload file, a real FTP server (pyftpdlib) and the history request
// on a real web server, all on 127.0.0.1.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/TextCodec.h"
#include "support/TestSupport.h"
#include "web/CatalogueSongListScan.h"
#include "web/FtpClient.h"
#include "web/ServiceConfig.h"
#include "web/TestServers.h"
#include "web/WebRecorders.h"
#include "web/WebSettingLogic.h"

using namespace vemo;
using namespace vemo::web;
using vemo::platform::MessageIcon;

namespace {

// Both the server account and the service.ini that SetUp writes use this value, so a login fails
// only where a test configures another one.
const QString kPassword = QStringLiteral("upload-pw");

// The songs cover the awkward field shapes: an empty fourth field, an empty third field next to a
// title that holds a slash, and 899999, the top of the permitted number range.
std::vector<UploadSong> threeSongs()
{
    return {
        {101234, QStringLiteral("Song A"), QStringLiteral("Live"), QString()},
        {110000, QStringLiteral("A/B 「歌」"), QString(), QStringLiteral("TV size")},
        {899999, QStringLiteral("最後の曲"), QStringLiteral("アニメ"), QStringLiteral("フル")},
    };
}

// The expected bytes keep a slash for an empty field and leave a slash inside a title as it is, so
// song 110000 reads "110000/A/B 「歌」//TV size".
const QByteArray kThreeSongLines = platform::encodeCp932(QStringLiteral(
    "101234/Song A/Live/\n110000/A/B 「歌」//TV size\n899999/最後の曲/アニメ/フル\n"));

// What the server stored, with ASCII mode's line-end conversion undone.
QByteArray storedLines(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives a marker text and not empty bytes, because an empty
    // stored file is a valid result that one test expects.
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll().replace("\r\n", "\n");
}

// The two servers are started once and shared by the tests of the suite, while the home folder,
// the recorders and the logic are new for each test. Whatever a test leaves on a server therefore
// has to be reset in SetUp.
class UploadTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so the servers must sit in static
    // members to outlive a single test.
    static void SetUpTestSuite()
    {
        web_ = new test::ServiceServer;
        ftp_ = new test::FtpServer(QStringLiteral("vemo"), kPassword);
    }
    static void TearDownTestSuite()
    {
        delete web_;
        delete ftp_;
        web_ = nullptr;
        ftp_ = nullptr;
    }

    // The order matters: the replies and service.ini have to be in place before openLogic, which
    // already sends an account check to the web server.
    void SetUp() override
    {
        // A port of 0 means that the server did not come up. The fatal check ends SetUp here, and
        // GoogleTest then skips the test body.
        ASSERT_NE(web_->port(), 0) << "the test web server did not start";
        ASSERT_NE(ftp_->port(), 0) << "the test FTP server did not start";
        web_->clearRequests();
        // The web server picks its reply by the request's mode. The answer "N" to the account
        // check unlocks the upload, and the two history texts differ so that a test can tell which
        // request filled the view.
        web_->reply(QStringLiteral("online_id_check"), "N");
        web_->reply(QStringLiteral("upload_history_load"), "old history");
        web_->reply(QStringLiteral("upload_history_add"), "2024/06/01 3曲");
        // The upload enters the account's folder but does not create it, so the folder must exist
        // beforehand. An earlier test may have removed it, or have left a db.txt that would hide a
        // failed transfer.
        QDir().mkpath(ftp_->root(QStringLiteral("upload_db/abc")));
        QFile::remove(ftp_->root(QStringLiteral("upload_db/abc/db.txt")));
        home_.mkdir(QStringLiteral("system"));
        home_.mkdir(QStringLiteral("tmp"));
        configure(ftp_->port(), kPassword);
        openLogic([this](const QString&, int mode, const UploadScanProgress& progress) {
            scanModes_.append(mode);
            progress.collecting(1);
            progress.numbering(QStringLiteral("100.0"));
            return scanResult_;
        });
    }

    // The window's rules with the given scan, loaded and unlocked by an account check.
    void openLogic(SongListScan scan)
    {
        UploadParts parts;
        parts.scan = std::move(scan);
        parts.tempFolder = home_.path(QStringLiteral("tmp"));
        // While the upload file exists (just before the FTP step, on the upload's worker), note
        // what it is.
        parts.beforeSend = [this](const QString&) {
            const QStringList files =
                QDir(home_.path(QStringLiteral("tmp"))).entryList(QDir::Files);
            // The file is gone once the upload ends, so this hook is the one place where the tests
            // can look at it. The names and permissions are kept here and compared afterwards.
            tempFilesDuringUpload_ = files;
            for (const QString& f : files) {
                // The zeroed struct makes a failed stat record mode 0, which then differs from the
                // expected 0600 and does not pass by chance.
                struct stat st {};
                ::stat(QFile::encodeName(home_.path(QStringLiteral("tmp/") + f)).constData(), &st);
                // The mask drops the file type bits and keeps the nine permission bits.
                tempModes_.append(st.st_mode & 0777);
            }
        };
        // The old logic is destroyed before the new one is built. With the assignment alone, both
        // would exist for a moment on the same view, dialogs and settings.
        logic_.reset();
        logic_ = std::make_unique<WebSettingLogic>(view_, boxes_, shell_, settings_.access(),
                                                   home_.path(), QStringLiteral("2.00"), std::move(parts));
        logic_->load();
        logic_->checkAccount(QStringLiteral("abc"), QStringLiteral("pw"));
        // A fatal check leaves only this function. SetUp calls it last, so a failure there still
        // keeps the test body from running.
        ASSERT_TRUE(logic_->uploadUnlocked());
        // The account check has left a message box and web requests behind. Dropping them lets the
        // tests count from zero, so one box after an upload is the upload's own.
        boxes_.boxes.clear();
        web_->clearRequests();
    }

    // Tests may call this again while the logic exists. The FTP failure cases do so between
    // uploads and expect the next upload to use the new port and password.
    void configure(int ftpPort, const QString& password)
    {
        test::writeServiceIni(home_, web_->base(), ftpPort, password);
    }

    // Hidden files are listed too, so a leftover whose name starts with a dot also counts as not
    // cleaned up.
    QStringList tempFiles() const
    {
        return QDir(home_.path(QStringLiteral("tmp"))).entryList(QDir::Files | QDir::Hidden);
    }

    // A click on the upload button; its long steps run on a worker, so this waits for their end.
    void upload()
    {
        // The wait allows 30 seconds and ends as soon as busy() is false. An upload that is
        // refused or declined goes through the same call, and its test looks at the recorders
        // afterwards.
        logic_->upload();
        ASSERT_TRUE(test::waitFor([this] { return !logic_->busy(); }, 30000));
    }

    // This holds after success and failure alike, provided that the upload got far enough to set a
    // caption. With no captions the index is -1, for which QList::value gives an empty string, so
    // the first check fails without reading out of bounds.
    void expectRestored()
    {
        EXPECT_EQ(view_.captions.value(view_.captions.size() - 1), QStringLiteral(" WebSetting"));
        EXPECT_TRUE(view_.uploadEnabled);
        EXPECT_EQ(view_.uploadCaption, QStringLiteral("アップロード"));
        EXPECT_FALSE(logic_->busy());
        EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(u' ').toStdString();
    }

    static test::ServiceServer* web_;
    static test::FtpServer* ftp_;
    test::TempHome home_;
    test::RecordingWebSettingView view_;
    test::RecordingDialogs boxes_;
    test::RecordingBrowser shell_;
    test::FakeSettings settings_;
    // Members are destroyed in reverse order, so the logic goes before the view, dialogs, browser,
    // settings and home folder it was built on. Keep it declared below them.
    std::unique_ptr<WebSettingLogic> logic_;
    // It holds either the songs or an Error, and the error stands for a scan that stopped.
    Result<std::vector<UploadSong>> scanResult_{threeSongs()};
    // One entry is added per scan, so an empty list also proves that no scan was started.
    QList<int> scanModes_;
    QStringList tempFilesDuringUpload_;
    QList<unsigned> tempModes_;
};
test::ServiceServer* UploadTest::web_ = nullptr;
test::FtpServer* UploadTest::ftp_ = nullptr;

TEST_F(UploadTest, SendsTheSongListAndShowsTheNewHistory)
{
    // Settings entry 1 is the mode handed to the scan: the text "1" arrives as the number 1 in
    // scanModes_.
    settings_.entries[1] = QStringLiteral("1");
    boxes_.yesNoAnswers = {true};
    upload();

    ASSERT_EQ(boxes_.boxes.size(), 1) << boxes_.texts().join(u'|').toStdString();
    EXPECT_EQ(boxes_.boxes[0].kind, test::RecordingDialogs::Kind::Question);
    EXPECT_EQ(boxes_.boxes[0].title, QStringLiteral("アップロード"));
    EXPECT_EQ(boxes_.boxes[0].text,
              QStringLiteral("この処理は数分かかることがあります。実行しますか？"));
    EXPECT_EQ(boxes_.boxes[0].icon, MessageIcon::Question);
    EXPECT_EQ(scanModes_, QList<int>{1});

    EXPECT_EQ(storedLines(ftp_->root(QStringLiteral("upload_db/abc/db.txt"))), kThreeSongLines);
    // Three songs would give 33, 66 and 100 percent by writingCaption, but only the first and the
    // last are expected here, so the middle song sends no caption of its own.
    EXPECT_EQ(view_.captions, (QStringList{"(1/5) 1counts", "(2/5) 100.0%", "(3/5)33%", "(3/5)100%",
                                           "(4/5)Uploading...", "(5/5)Get info", " WebSetting"}));
    EXPECT_EQ(view_.history, QStringLiteral("2024/06/01 3曲"));
    // The account check's requests were cleared in openLogic, which leaves the history request as
    // the only one.
    ASSERT_EQ(web_->requests().size(), 1);
    const QJsonObject add = web_->requests()[0].value("params").toObject();
    EXPECT_EQ(add.value("mode").toString(), QStringLiteral("upload_history_add"));
    EXPECT_EQ(add.value("ver").toString(), QStringLiteral("2.00"));
    EXPECT_EQ(add.value("stt").toString(), QStringLiteral("abc"));

    // The upload file was private while it existed, and is gone now.
    EXPECT_EQ(tempFilesDuringUpload_.size(), 1);
    // Mode 0600 lets only the owner read and write the song list while it waits in the temporary
    // folder.
    EXPECT_EQ(tempModes_, QList<unsigned>{0600u});
    expectRestored();

    // Active mode, ASCII, the account's folder entered (never created), the file stored.
    const QString log = ftp_->log();
    EXPECT_TRUE(log.contains(QStringLiteral("CWD /upload_db/abc"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("TYPE A")));
    // Either command starts an active transfer, in which the server connects back to the client.
    // PASV and EPSV would be the passive counterparts.
    EXPECT_TRUE(log.contains(QStringLiteral("PORT")) || log.contains(QStringLiteral("EPRT")));
    EXPECT_FALSE(log.contains(QStringLiteral("PASV")) || log.contains(QStringLiteral("EPSV")));
    EXPECT_FALSE(log.contains(QStringLiteral("MKD")));
    EXPECT_TRUE(log.contains(QStringLiteral("STOR db.txt")));
}

// The long steps run on a worker: the click returns at once with the button off, every caption
// comes later through the window's events, and nothing else starts until the upload has ended.
TEST_F(UploadTest, TheWindowsThreadIsFreeWhileTheUploadRuns)
{
    // The second answer is a spare for a question the second click might ask. The box count of 1
    // shows that it was not asked.
    boxes_.yesNoAnswers = {true, true};
    // This calls the logic directly and not the fixture's upload(), which would wait for the end
    // and hide the state in between.
    logic_->upload();
    EXPECT_TRUE(logic_->busy());
    EXPECT_FALSE(view_.uploadEnabled);
    EXPECT_EQ(view_.uploadCaption, QStringLiteral("uploading..."));
    // No events have been processed since the click, so a caption here would mean that the worker
    // had touched the view directly.
    EXPECT_TRUE(view_.captions.isEmpty());
    logic_->upload();  // a second click: no question
    logic_->checkAccount(QStringLiteral("abc"), QStringLiteral("pw"));  // refused while busy
    EXPECT_EQ(boxes_.boxes.size(), 1);
    ASSERT_TRUE(test::waitFor([this] { return !logic_->busy(); }, 30000));
    EXPECT_EQ(boxes_.boxes.size(), 1) << boxes_.texts().join(u'|').toStdString();
    EXPECT_EQ(scanModes_.size(), 1);
    ASSERT_EQ(web_->requests().size(), 1);  // the history only, no account check
    EXPECT_EQ(web_->requests()[0].value("params").toObject().value("mode").toString(),
              QStringLiteral("upload_history_add"));
    EXPECT_EQ(storedLines(ftp_->root(QStringLiteral("upload_db/abc/db.txt"))), kThreeSongLines);
    expectRestored();
}

TEST_F(UploadTest, AnEmptyLibrarySendsAnEmptyFile)
{
    // An empty vector is a successful scan without songs, unlike an Error, so the upload has to go
    // through.
    scanResult_ = std::vector<UploadSong>{};
    // Old content is put in place first, so an empty file afterwards proves that the upload
    // replaced it.
    QFile old(ftp_->root(QStringLiteral("upload_db/abc/db.txt")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("100000/old/x/\r\n");
    old.close();
    boxes_.yesNoAnswers = {true};
    upload();
    EXPECT_EQ(boxes_.boxes.size(), 1);
    EXPECT_EQ(storedLines(ftp_->root(QStringLiteral("upload_db/abc/db.txt"))), QByteArray());
    expectRestored();
}

TEST_F(UploadTest, TitlesOutsideCp932GoAsUtf8WithAByteOrderMark)
{
    // The é has no place in CP932, and one such character switches the entire file to UTF-8.
    scanResult_ = std::vector<UploadSong>{{120001, QStringLiteral("Pokémon 〜"), {}, {}}};
    boxes_.yesNoAnswers = {true};
    upload();
    // The three bytes EF BB BF are the UTF-8 byte-order mark, which stands once at the start of
    // the file and not on each line.
    EXPECT_EQ(storedLines(ftp_->root(QStringLiteral("upload_db/abc/db.txt"))),
              QByteArray("\xEF\xBB\xBF") + QStringLiteral("120001/Pokémon 〜//\n").toUtf8());
}

// The upload file follows the program's one codec rule: CP932 only when its bytes read back as
// the same text. Half-width katakana such as "ﾋｰﾛｰ" are CP932 bytes that also pass for UTF-8
// (CB B0 DB B0), so a list holding them goes as UTF-8 with a byte-order mark.
TEST_F(UploadTest, TheFileReadsBackAsTheSameTextByTheProgramsCodec)
{
    // In the second title "ｱ" is byte B1 and in the third "歌" starts with 89. Neither byte can
    // begin a UTF-8 character, so these lists cannot be mistaken for UTF-8 and stay CP932.
    const struct {
        const char* title;
        bool cp932;
    } cases[] = {{"ﾋｰﾛｰ", false}, {"ｱﾆﾒ ﾋｰﾛｰ", true}, {"歌", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const QString title = QString::fromUtf8(c.title);
        scanResult_ = std::vector<UploadSong>{{120002, title, {}, {}}};
        boxes_.yesNoAnswers = {true};
        upload();
        const QByteArray stored = storedLines(ftp_->root(QStringLiteral("upload_db/abc/db.txt")));
        // Decoding must give back the exact text in both encodings; the next check then tells
        // which of them was used.
        EXPECT_EQ(platform::decodeText(stored), QStringLiteral("120002/") + title + QStringLiteral("//\n"));
        EXPECT_EQ(stored.startsWith("\xEF\xBB\xBF"), !c.cp932);
    }
}

TEST_F(UploadTest, FtpFailuresShowTheirTextAndCodeThenTheHistoryIsStillRequested)
{
    // The expected message ends with the libcurl error code, so 25 at the end of the first case is
    // part of the text shown to the user.
    struct Case {
        const char* name;
        int port;
        QString password;
        bool removeFolder;
        QString message;
    };
    // Nobody listens on this port, so the connection is refused at once and the case does not have
    // to wait for a timeout.
    const int deadPort = test::freeLoopbackPort();
    // A server on which the account may enter its folder but not store a file.
    test::FtpServer readOnly(QStringLiteral("vemo"), kPassword, QStringLiteral("elr"));
    // In pyftpdlib's permission letters e enters a folder, l lists and r reads. Storing needs w,
    // which is missing, so this server refuses the file itself.
    ASSERT_NE(readOnly.port(), 0);
    // The folder must exist here as well, or the case would fail on entering it and show code 9 in
    // place of 25.
    QDir().mkpath(readOnly.root(QStringLiteral("upload_db/abc")));
    const Case cases[] = {
        {"file refused", readOnly.port(), kPassword, false,
         QStringLiteral("ファイルの取得に失敗しました。25")},  // CURLE_UPLOAD_FAILED
        {"missing account folder", ftp_->port(), kPassword, true,
         QStringLiteral("ディレクトリの移動に失敗しました。9")},  // CURLE_REMOTE_ACCESS_DENIED
        {"wrong password", ftp_->port(), QStringLiteral("nope"), false,
         QStringLiteral("FTPサーバへ接続できませんでした。67")},  // CURLE_LOGIN_DENIED
        {"no password configured", ftp_->port(), QString(), false,
         QStringLiteral("FTPサーバへ接続できませんでした。67")},
        {"server not running", deadPort, kPassword, false,
         QStringLiteral("FTPサーバへ接続できませんでした。7")},  // CURLE_COULDNT_CONNECT
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configure(c.port, c.password);
        // One case removes the account folder and the following ones put it back, so each case
        // meets only its own fault.
        if (c.removeFolder)
            QDir(ftp_->root(QStringLiteral("upload_db/abc"))).removeRecursively();
        else
            QDir().mkpath(ftp_->root(QStringLiteral("upload_db/abc")));
        boxes_.boxes.clear();
        view_.captions.clear();
        view_.history.clear();
        web_->clearRequests();
        boxes_.yesNoAnswers = {true};
        upload();

        // The first box is the question and the second the failure. The check is fatal because the
        // lines below read the second box.
        ASSERT_EQ(boxes_.boxes.size(), 2) << boxes_.texts().join(u'|').toStdString();
        EXPECT_EQ(boxes_.boxes[1].title, QStringLiteral("vemo"));
        EXPECT_EQ(boxes_.boxes[1].text, c.message);
        EXPECT_EQ(boxes_.boxes[1].icon, MessageIcon::None);
        EXPECT_EQ(web_->modes(), QStringList{QStringLiteral("upload_history_add")});
        EXPECT_EQ(view_.history, QStringLiteral("2024/06/01 3曲"));
        EXPECT_FALSE(QFile::exists(ftp_->root(QStringLiteral("upload_db/abc/db.txt"))));
        EXPECT_FALSE(QFile::exists(readOnly.root(QStringLiteral("upload_db/abc/db.txt"))));
        // Only the case that removed the folder can fail here, since the condition is false
        // whenever removeFolder is false.
        EXPECT_FALSE(QDir(ftp_->root(QStringLiteral("upload_db/abc"))).exists() && c.removeFolder)
            << "the account folder must never be created";
        expectRestored();
    }
}

TEST_F(UploadTest, NoScanNoFileNoRequestWhenTheAnswerIsNo)
{
    boxes_.yesNoAnswers = {false};
    upload();
    EXPECT_EQ(boxes_.boxes.size(), 1);
    EXPECT_TRUE(scanModes_.isEmpty());
    // No caption was set at all, which is why this test checks the button itself and does not call
    // expectRestored, whose first check needs a last caption.
    EXPECT_TRUE(view_.captions.isEmpty());
    EXPECT_TRUE(web_->requests().isEmpty());
    EXPECT_FALSE(QFile::exists(ftp_->root(QStringLiteral("upload_db/abc/db.txt"))));
    EXPECT_TRUE(view_.uploadEnabled);
}

TEST_F(UploadTest, AScanThatStopsUploadsNothing)
{
    // The content differs from anything this upload could send, and it is compared byte for byte
    // below, line ends included.
    const QByteArray before = "100000/kept/x/\r\n";
    QFile old(ftp_->root(QStringLiteral("upload_db/abc/db.txt")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(before);
    old.close();
    // The number 999999 lies above the limit of 899999, and the scan's error text is expected in
    // the message box unchanged.
    scanResult_ = Error{QStringLiteral("999999/楽曲番号は100000-899999の範囲で決めてください")};
    boxes_.yesNoAnswers = {true};
    upload();

    ASSERT_EQ(boxes_.boxes.size(), 2);
    EXPECT_EQ(boxes_.boxes[1].title, QStringLiteral("エラー"));
    EXPECT_EQ(boxes_.boxes[1].icon, MessageIcon::Error);
    EXPECT_EQ(boxes_.boxes[1].text,
              QStringLiteral("999999/楽曲番号は100000-899999の範囲で決めてください"));
    QFile after(ftp_->root(QStringLiteral("upload_db/abc/db.txt")));
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
    EXPECT_TRUE(web_->requests().isEmpty());
    EXPECT_FALSE(view_.captions.contains(QStringLiteral("(4/5)Uploading...")));
    expectRestored();
}

TEST_F(UploadTest, AnIdThatWouldLeaveTheAccountFolderIsRefusedBeforeAnything)
{
    // SetUp does not clear the FTP log, so the test compares its size before and after the loop.
    const qsizetype logBefore = ftp_->log().size();
    // remoteFolderFor puts the ID behind "/upload_db/", so "../abc" would lead to
    // "/upload_db/../abc", outside the folder for accounts. The tab stands for control characters,
    // which are refused too.
    for (const QString& id :
         {QStringLiteral("../abc"), QStringLiteral("a/b"), QStringLiteral("a\\b"),
          QStringLiteral(".."), QStringLiteral("x\ty"), QStringLiteral(".")}) {
        SCOPED_TRACE(id.toStdString());
        web_->clearRequests();
        logic_->checkAccount(id, QStringLiteral("pw"));  // the server answers N
        // The logic keeps such an ID exactly as entered once the server has accepted it, so the
        // upload has to make its own check.
        ASSERT_EQ(logic_->accountId(), id);
        web_->clearRequests();
        boxes_.boxes.clear();
        upload();
        ASSERT_EQ(boxes_.boxes.size(), 1);
        // The box is a message and not the question, so the refusal comes before the user is asked
        // anything.
        EXPECT_EQ(boxes_.boxes[0].kind, test::RecordingDialogs::Kind::Message);
        EXPECT_EQ(boxes_.boxes[0].icon, MessageIcon::Error);
        // The list is not cleared inside the loop, so this covers the earlier IDs as well.
        EXPECT_TRUE(scanModes_.isEmpty());
        EXPECT_TRUE(web_->requests().isEmpty());
        EXPECT_TRUE(tempFiles().isEmpty());
    }
    EXPECT_EQ(ftp_->log().size(), logBefore) << "nothing reached the FTP server";
}

TEST_F(UploadTest, ScansTheMoviesFolderOfTheApplication)
{
    // The file name supplies the fields: 【Anime】 becomes the third, [101234] the number and ｛TV
    // size｝ the fourth. The two files without a number get 100000 and, in the other folder,
    // 110000.
    home_.write(QStringLiteral("movies/Anime/【Anime】[101234]Opening｛TV size｝.mp4"), "x");
    home_.write(QStringLiteral("movies/Anime/AC／DC.mp4"), "x");
    home_.write(QStringLiteral("movies/Pops/Ballad.mp4"), "x");
    // This replaces the logic from SetUp by one with the real scan, so from here on scanResult_
    // plays no part.
    openLogic(catalogueSongListScan());
    boxes_.yesNoAnswers = {true};
    upload();
    EXPECT_EQ(boxes_.boxes.size(), 1) << boxes_.texts().join(u'|').toStdString();
    EXPECT_EQ(storedLines(ftp_->root(QStringLiteral("upload_db/abc/db.txt"))),
              platform::encodeCp932(QStringLiteral(
                  "100000/AC／DC//\n101234/Opening/Anime/TV size\n110000/Ballad//\n")));
    EXPECT_TRUE(view_.captions.contains(QStringLiteral("(2/5) 100.0%")));
    expectRestored();

    // A file whose number is out of range stops the scan: its message, and nothing is sent.
    home_.write(QStringLiteral("movies/Pops/[999999]Bad.mp4"), "x");
    boxes_.boxes.clear();
    web_->clearRequests();
    boxes_.yesNoAnswers = {true};
    upload();
    ASSERT_EQ(boxes_.boxes.size(), 2);
    EXPECT_EQ(boxes_.boxes[1].title, QStringLiteral("エラー"));
    EXPECT_TRUE(boxes_.boxes[1].text.contains(
        QStringLiteral("楽曲番号は100000-899999の範囲で決めてください")))
        << boxes_.boxes[1].text.toStdString();
    EXPECT_TRUE(web_->requests().isEmpty());
    // The list from the first upload must still be there, since the stopped scan ends the second
    // one before the transfer.
    EXPECT_EQ(storedLines(ftp_->root(QStringLiteral("upload_db/abc/db.txt"))),
              platform::encodeCp932(QStringLiteral(
                  "100000/AC／DC//\n101234/Opening/Anime/TV size\n110000/Ballad//\n")));
    expectRestored();
}

TEST(UploadRules, LinesAndCaptions)
{
    // A line always has its three separators, so an empty last field leaves a slash at the end.
    EXPECT_EQ(uploadLine({101234, QStringLiteral("Song A"), QStringLiteral("Live"), {}}),
              QStringLiteral("101234/Song A/Live/"));
    EXPECT_EQ(uploadLine({100000, QStringLiteral("a/b"), {}, QStringLiteral("c/d")}),
              QStringLiteral("100000/a/b//c/d"));
    // The index counts from 0, so the share is (index + 1) of the total with the fraction cut off:
    // 2 of 3 is 66.67 and shows as 66.
    EXPECT_EQ(writingCaption(0, 3), QStringLiteral("(3/5)33%"));
    EXPECT_EQ(writingCaption(1, 3), QStringLiteral("(3/5)66%"));
    EXPECT_EQ(writingCaption(2, 3), QStringLiteral("(3/5)100%"));
    // In floating point 0.29 * 100 comes out just below 29 and would be cut to 28, so this case
    // catches a calculation that is not done in whole numbers.
    EXPECT_EQ(writingCaption(28, 100), QStringLiteral("(3/5)29%"));  // exact, no rounding down
    EXPECT_EQ(collectingCaption(12), QStringLiteral("(1/5) 12counts"));
    EXPECT_EQ(numberingCaption(QStringLiteral("05.3")), QStringLiteral("(2/5) 05.3%"));
    EXPECT_EQ(remoteFolderFor(QStringLiteral("abc")), QStringLiteral("/upload_db/abc"));
    // A single dot inside an ID and letters outside ASCII are permitted; the list below holds what
    // is not.
    EXPECT_TRUE(accountIdIsFolderSafe(QStringLiteral("abc.def_ユーザー")));
    for (const char* bad : {"", ".", "..", "a..b", "/abc", "a\\b", "a\nb", "a\x7f"})
        EXPECT_FALSE(accountIdIsFolderSafe(QString::fromUtf8(bad))) << bad;
}

}  // namespace

TEST_F(UploadTest, AServiceThatIsNotSetUpIsAskedNothing)
{
    // An account checked earlier, then the addresses put back to placeholders.
    for (const char* ini : {"[service]\r\nweb=https://vemo-service.invalid\r\nftp_host=127.0.0.1\r\n",
                            "[service]\r\nweb=WEB\r\nftp_host=vemo-service.invalid\r\n",
                            "[service]\r\nweb=WEB\r\nftp_host=\r\n"}) {
        SCOPED_TRACE(ini);
        // The replacement is case-sensitive, so it fills in the upper-case WEB and leaves the key
        // "web" alone. The first text has no such mark and keeps its placeholder address.
        home_.write(QStringLiteral("system/service.ini"),
                    QByteArray(ini).replace("WEB", web_->base().toUtf8()));
        boxes_.boxes.clear();
        boxes_.yesNoAnswers = {true};
        upload();
        // The single box is the notice itself. If the question had come first, there would be two.
        ASSERT_EQ(boxes_.boxes.size(), 1);
        EXPECT_EQ(boxes_.boxes[0].text, QString::fromUtf16(kServiceNotSetUpText));
        EXPECT_TRUE(scanModes_.isEmpty());
        EXPECT_TRUE(web_->requests().isEmpty());
        EXPECT_FALSE(QFile::exists(ftp_->root(QStringLiteral("upload_db/abc/db.txt"))));
        EXPECT_TRUE(view_.uploadEnabled);
        EXPECT_FALSE(logic_->busy());
    }
}
