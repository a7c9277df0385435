/*
 * Runs the account check and the song-list upload behind the web setting window. checkAccount
 * works synchronously; a reply starting with N or P stores the ID and sets unlocked_, without
 * which upload returns at once. An upload is two background jobs in a row: the first scans, writes
 * the temporary file and sends it by FTP, then uploadSent starts the second, which makes the
 * history request. busy_ is shared by both actions, so neither starts while the other runs, and
 * every path that sets it has to clear it again.
 */
#include "web/WebSettingLogic.h"

#include <QDir>
#include <QTemporaryFile>

#include "platform/Format.h"
#include "platform/ProgressThrottle.h"
#include "platform/TextCodec.h"
#include "web/FtpClient.h"
#include "web/ServiceConfig.h"

namespace vemo::web {

using platform::MessageIcon;
using platform::Preselect;

namespace {

const QString kCheckTitle = QStringLiteral("認証");
const QString kErrorTitle = QStringLiteral("エラー");
const QString kUploadTitle = QStringLiteral("アップロード");
const QString kUploadQuestion =
    QStringLiteral("この処理は数分かかることがあります。実行しますか？");
const QString kFtpConnectFailed = QStringLiteral("FTPサーバへ接続できませんでした。");
const QString kFtpFolderFailed = QStringLiteral("ディレクトリの移動に失敗しました。");
const QString kFtpPutFailed = QStringLiteral("ファイルの取得に失敗しました。");
const QString kUnsafeAccountId = QStringLiteral(
    "このIDではアップロードできません。\n"
    "「/」「\\」「..」や制御文字を含むIDは、サーバのフォルダ名に使えません。");

// Long loops show their progress and let events run at most every 30 ms.
using platform::ProgressThrottle;

}  // namespace

WebSettingLogic::WebSettingLogic(WebSettingView& view, platform::Dialogs& dialogs, Browser& browser,
                                 SettingsAccess settings, QString appFolder, QString programVersion,
                                 UploadParts upload)
    : view_(view),
      dialogs_(dialogs),
      browser_(browser),
      settings_(std::move(settings)),
      appFolder_(std::move(appFolder)),
      programVersion_(std::move(programVersion)),
      uploadParts_(std::move(upload))
{
}

void WebSettingLogic::load()
{
    // Only the ID is taken over; unlocked_ stays as it is, so a stored ID alone does not permit an
    // upload.
    accountId_ = settings_.entries.onlineId();
    view_.setIdText(accountId_);
}

void WebSettingLogic::fieldsChanged(const QString& id, const QString& password)
{
    // An edit during a check or an upload must not switch the check button on again.
    if (busy_)
        return;
    if (!id.isEmpty() && !password.isEmpty())
        view_.setCheckButton(true, QString::fromUtf16(kCheckCaption));
}

QString WebSettingLogic::accountCheckPath(const QString& id, const QString& password) const
{
    return QStringLiteral("/vemo/main.cgi?mode=online_id_check&ver=") + queryValue(programVersion_)
           + QStringLiteral("&stt=") + queryValue(id) + QStringLiteral("&stt_pw=")
           + queryValue(password);
}

QString WebSettingLogic::historyLoadPath(const QString& id) const
{
    return QStringLiteral("/vemo/main.cgi?mode=upload_history_load&ver=")
           + queryValue(programVersion_) + QStringLiteral("&stt=") + queryValue(id);
}

QString WebSettingLogic::historyAddPath(const QString& id) const
{
    return QStringLiteral("/vemo/main.cgi?mode=upload_history_add&ver=")
           + queryValue(programVersion_) + QStringLiteral("&stt=") + queryValue(id);
}

void WebSettingLogic::showHistoryReply(const QString& reply)
{
    // A failed request leaves the history text shown so far in place.
    if (reply.isEmpty()) {
        dialogs_.message(kErrorTitle, QString::fromUtf16(kNetworkFailedText), MessageIcon::Error);
        return;
    }
    view_.setHistoryText(reply);
}

void WebSettingLogic::checkAccount(const QString& id, const QString& password)
{
    if (busy_)
        return;
    // Set before the first dialog, so that a call arriving while one is open returns at the guard
    // above.
    busy_ = true;
    view_.setCheckButton(false, QString::fromUtf16(kCheckingCaption));

    const ServiceConfig config = ServiceConfig::load(appFolder_);
    if (!config.webConfigured()) {
        // Nothing to ask: the service's address is still a placeholder.
        dialogs_.message(kCheckTitle, QString::fromUtf16(kServiceNotSetUpText), MessageIcon::Information);
        view_.focusWindow();
        view_.setCheckButton(true, QString::fromUtf16(kCheckCaption));
        busy_ = false;
        return;
    }
    int_onlineid.setTimeoutSeconds(config.timeoutSeconds);
    int_onlineid.RequestUrl(config.webUrl(accountCheckPath(id, password)));
    const QString reply = int_onlineid.OpenRequest();

    if (reply.isEmpty()) {
        dialogs_.message(kErrorTitle, QString::fromUtf16(kNetworkFailedText), MessageIcon::Error);
    } else {
        const QString bracketed = u'[' + id + u']';
        // Only the first character decides, and at(0) is valid because the empty reply was handled
        // above.
        switch (reply.at(0).unicode()) {
        case u'G':
            if (dialogs_.askYesNo(kCheckTitle,
                                  QStringLiteral("ゲストアカウントです\n"
                                                 "[はい]をクリックすると、登録ページへ移動します"),
                                  MessageIcon::Information, Preselect::Yes))
                browser_.openUrl(config.registration);
            break;
        case u'N':
        case u'P':
            dialogs_.message(
                  kCheckTitle,
                  bracketed
                      + (reply.at(0) == u'N'
                             ? QStringLiteral("のアカウントは、一般と確認が取れました ")
                             : QStringLiteral("のアカウントは、プラチナと確認が取れました ")),
                  MessageIcon::Information);
            // upload works with this stored ID, not with the field's text, so an ID typed
            // afterwards has no effect until it has been checked.
            accountId_ = id;
            unlocked_ = true;
            view_.setUploadSectionEnabled(true);
            view_.setUploadButton(true, QString::fromUtf16(kUploadCaption));
            break;
        case u'I':
            dialogs_.message(kCheckTitle, QStringLiteral("未登録のIDか、IDが間違っています"),
                             MessageIcon::Information);
            break;
        case u'W':
            dialogs_.message(kCheckTitle, QStringLiteral("PWを間違えています"),
                             MessageIcon::Information);
            break;
        case u'O':
            dialogs_.message(kCheckTitle,
                             bracketed + QStringLiteral("のアカウントは、規制されたアカウントです"),
                             MessageIcon::Information);
            accountId_ = id;
            break;
        default:
            break;  // an answer this program does not know: ignored
        }

        // The history is requested after any non-empty answer, refusals included; only the guest
        // ID is left out.
        if (id != QString::fromUtf16(kGuestId)) {
            int_upload.setTimeoutSeconds(config.timeoutSeconds);
            int_upload.RequestUrl(config.webUrl(historyLoadPath(id)));
            showHistoryReply(int_upload.OpenRequest());
        }
    }

    // accountId_ changes only on N, P and O, so after a network failure or another answer this
    // writes back the ID that was in force before.
    if (settings_.setId)
        settings_.setId(accountId_);
    view_.focusWindow();
    view_.setCheckButton(true, QString::fromUtf16(kCheckCaption));
    busy_ = false;
}

void WebSettingLogic::upload()
{
    if (busy_ || !unlocked_)
        return;
    // remoteFolderFor appends the ID as it is, so an ID that could lead out of /upload_db/ has to
    // stop here, before anything is written or sent.
    if (!accountIdIsFolderSafe(accountId_)) {
        dialogs_.message(kErrorTitle, kUnsafeAccountId, MessageIcon::Error);
        return;
    }
    // Both servers are needed: FTP takes the file and the web server the history request that
    // follows.
    if (const ServiceConfig config = ServiceConfig::load(appFolder_);
        !config.webConfigured() || !config.ftpConfigured()) {
        dialogs_.message(kUploadTitle, QString::fromUtf16(kServiceNotSetUpText), MessageIcon::Information);
        return;
    }
    if (!dialogs_.askYesNo(kUploadTitle, kUploadQuestion, MessageIcon::Question, Preselect::Yes))
        return;

    // The job gets copies of the ID, the folders and the numbering mode, all taken here before it
    // starts, so later changes to the members or settings do not reach a running upload.
    const QString id = accountId_;
    busy_ = true;
    view_.setUploadButton(false, QString::fromUtf16(kUploadingButtonCaption));

    // Shared by both callbacks: the job fills it in and the completion callback reads it, and the
    // last holder frees it.
    auto steps = std::make_shared<UploadSteps>();
    job_.start(
        [this, steps, id, scan = uploadParts_.scan, folder = appFolder_, temp = uploadParts_.tempFolder,
         beforeSend = uploadParts_.beforeSend,
         numberingMode = settings_.entries.numberingMode()](const platform::BackgroundJob::Control& control) {
            // View calls go through control.post instead of being made from the job body. The text
            // is captured by value because the posted call may run after this lambda has returned.
            const auto caption = [this, &control](const QString& text) {
                control.post([this, text] { view_.setCaption(text); });
            };
            UploadScanProgress progress;
            progress.collecting = [&caption](int count) { caption(collectingCaption(count)); };
            progress.numbering = [&caption](const QString& percent) { caption(numberingCaption(percent)); };
            // Without a scan function an error result is made up, so this case takes the same path
            // as a failed scan.
            Result<std::vector<UploadSong>> songs =
                scan ? scan(folder, numberingMode, progress)
                     : Result<std::vector<UploadSong>>(Error{QStringLiteral("楽曲の一覧を読み込めません")});
            if (!songs)
                steps->stopped = songs.message();  // an incomplete list must not replace the server's
            else
                writeAndSend(*songs, id, folder, temp, caption, beforeSend, *steps);
        },
        [this, steps, id] { uploadSent(*steps, id); });
}

void WebSettingLogic::uploadSent(const UploadSteps& steps, const QString& id)
{
    // stopped means that nothing was sent, so the history request is left out too. An FTP failure
    // only adds its message, and the history request still follows.
    if (!steps.stopped.isEmpty()) {
        dialogs_.message(kErrorTitle, steps.stopped, MessageIcon::Error);
        uploadEnded();
        return;
    }
    if (!steps.ftpFailure.isEmpty())
        dialogs_.message(QString::fromUtf16(kProgramTitle), steps.ftpFailure, MessageIcon::None);

    view_.setCaption(QString::fromUtf16(kGetInfoCaption));
    const ServiceConfig config = ServiceConfig::load(appFolder_);
    auto reply = std::make_shared<QString>();
    // The URL and the time-out are worked out here, before the job runs. The job has a UrlFetch of
    // its own and leaves int_upload to checkAccount. Since this runs in the first job's completion
    // callback, job_ must accept a new start at that point.
    job_.start(
        [reply, timeout = config.timeoutSeconds, url = config.webUrl(historyAddPath(id))](
            const platform::BackgroundJob::Control&) {
            UrlFetch history;
            history.setTimeoutSeconds(timeout);
            history.RequestUrl(url);
            *reply = history.OpenRequest();
        },
        [this, reply] {
            showHistoryReply(*reply);
            uploadEnded();
        });
}

void WebSettingLogic::uploadEnded()
{
    // Both ends of an upload pass through here. busy_ is cleared last, so calls that come in while
    // the view is being updated are still refused.
    view_.setCaption(QString::fromUtf16(kWebSettingCaption));
    view_.setUploadButton(true, QString::fromUtf16(kUploadCaption));
    view_.focusWindow();
    busy_ = false;
}

// Runs inside the background job and therefore opens no dialog. Problems go into steps, as stopped
// when they come before the sending and as ftpFailure when an FTP step fails; uploadSent shows
// them later.
void WebSettingLogic::writeAndSend(const std::vector<UploadSong>& songs, const QString& id, const QString& appFolder,
                                   const QString& tempFolder, const std::function<void(const QString&)>& caption,
                                   const std::function<void(const QString&)>& beforeSend, UploadSteps& steps)
{
    // The upload file: private to this user, with a name of its own, removed on every path
    // (QTemporaryFile removes it at the latest when it goes out of scope).
    QTemporaryFile file(tempFolder + QStringLiteral("/vemo_db_XXXXXX.txt"));
    if (!file.open()) {
        steps.stopped = QStringLiteral("アップロード用のファイルを作れませんでした。\n") + file.errorString();
        return;
    }
    const QString path = file.fileName();  // gives the file its name in the folder now
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QStringList lines;
    lines.reserve(qsizetype(songs.size()));
    for (const UploadSong& song : songs)
        lines.append(uploadLine(song));
    // One code page for the whole file, chosen by the rule every text file of the program is
    // written with (encodeText): CP932 when the file reads back as the same text, else UTF-8
    // behind a byte-order mark. The file is written line by line, with progress in between.
    const QString lineEnd = QStringLiteral("\r\n");
    const QByteArray bom("\xEF\xBB\xBF", 3);
    // The whole text is encoded once just to learn the choice: a leading byte-order mark means
    // UTF-8. The joined text must equal what the loop writes, final line end included, or the
    // choice would be made for a different text. An empty list stands for an empty text, not for a
    // lone line end.
    const bool cp932 =
        !platform::encodeText(lines.isEmpty() ? QString() : lines.join(lineEnd) + lineEnd).startsWith(bom);
    // written carries the first failure along. CP932 has no mark to write and starts as true;
    // after a short write the loop ends and the flush is skipped.
    bool written = cp932 || file.write(bom) == bom.size();

    ProgressThrottle throttle;
    const qsizetype count = lines.size();
    for (qsizetype i = 0; written && i < count; ++i) {
        // The last song is flagged to the throttle; its caption is the one that reads 100%.
        if (throttle.due(i + 1 == count))
            caption(writingCaption(i, count));
        const QString line = lines.at(i) + lineEnd;
        const QByteArray bytes = cp932 ? platform::encodeCp932(line) : line.toUtf8();
        written = file.write(bytes) == bytes.size();
    }
    // QFile buffers its writes, so a full disk may show only at the flush. Without this check a
    // truncated list could be sent.
    written = written && file.flush();
    if (!written) {
        steps.stopped = QStringLiteral("アップロード用のファイルを書き込めませんでした。\n") + file.errorString();
        return;  // nothing sent: an incomplete list would replace the server's
    }
    // Closing a QTemporaryFile leaves it on the disk, so putFile can read it by its path; remove
    // deletes it at the end.
    file.close();

    caption(QString::fromUtf16(kUploadingCaption));
    // The hook gets the path of the finished, closed file before any connection is made.
    if (beforeSend)
        beforeSend(path);

    const ServiceConfig config = ServiceConfig::load(appFolder);
    FtpClient ftp;
    QString failure;
    // Each step runs only if the one before it succeeded, and the assignments inside the
    // conditions keep the failing Status in step for its code. An empty password, for example,
    // ends at connect with CURLE_LOGIN_DENIED, so the message is the connection text followed by
    // 67.
    Status step = ftp.openSession();
    if (!step) {
        failure = kFtpConnectFailed;
    } else if (!(step = ftp.connect(config.ftpHost, config.ftpPort, config.ftpUser, config.ftpPassword,
                                    config.timeoutSeconds))) {
        failure = kFtpConnectFailed;
    } else if (!(step = ftp.changeFolder(remoteFolderFor(id)))) {
        failure = kFtpFolderFailed;
    } else if (!(step = ftp.putFile(path, QStringLiteral("db.txt")))) {
        failure = kFtpPutFailed;
    }
    if (!failure.isEmpty())
        steps.ftpFailure = failure + QString::number(step.code());
    ftp.close();
    file.remove();
}

}  // namespace vemo::web
