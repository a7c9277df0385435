/*
 * Turns a three-line-per-song text list into file moves, renaming each numbered video to its
 * title, and collects one text line for each song that cannot be moved. A run goes through
 * askForUpdate, moveSongs and showRunEnd in that order, and runUpdateNow chains them on the
 * calling thread. RunResult carries the outcome from step to step, so no state is kept between
 * runs. Only the first and last steps touch the dialogs; the moving step reports through its
 * result and the progress callback.
 */
#include "migrate/Pord2Vemo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/AppFolder.h"
#include "platform/FileOps.h"
#include "platform/TextFile.h"

namespace vemo::migrate {

QString windowCaption() { return QStringLiteral("pord2vemo"); }

QString warningText()
{
    const QStringList lines{
        QStringLiteral("これから行う作業で注意点があります。"),
        QStringLiteral("・現在設定しているタグは付与されず、曲名だけ引き継ぎます。"),
        QStringLiteral("・曲名にハートなどの特殊文字が含まれている場合はエラーが発生する可能性があります。"),
        QStringLiteral("・曲名にファイル名として使用できない文字（/など）がある場合はエラーが発生する可能性があります。"),
        QStringLiteral("・動画はコピーではなく移動になりますので、再びpordで使用する際はインストールが必要です。"),
        QStringLiteral("上記内容が大丈夫かチェックしてから行ってください。なお、動画に不具合が発生しても責任は負いません｡"),
        QStringLiteral("準備ができたら[はい]を選択してください"),
    };
    return lines.join(QLatin1Char('\n'));
}

QString folderPrompt() { return QStringLiteral("pord.exeが置いてあるパスを入力してください"); }

QString invalidPathText() { return QStringLiteral("入力されたパスは不正です"); }

QString successText() { return QStringLiteral("正常に終了しました。change_pord2vemoフォルダに移動されました"); }

QString failureSummaryText(int count)
{
    return QString::number(count) + QStringLiteral("件の動画が正常に処理できませんでした。詳細は、err.txtに記載しております");
}

Result<QList<PordRecord>> readSongList(const QString& listPath, const Progress& progress)
{
    auto lines = platform::readLines(listPath);
    if (!lines)
        return Error{lines.error()};
    const QStringList& l = *lines;
    QList<PordRecord> records;
    // Rounds up so that a last incomplete record fits too: 7 lines give 7 / 3 + 1 = 3 records.
    records.reserve(l.size() / 3 + 1);
    // Records are found by position alone, so one line missing in the middle of the list shifts
    // the number, title and extra of all later records.
    for (qsizetype i = 0; i < l.size(); i += 3) {
        PordRecord r;
        r.numberLine = l.at(i);
        r.title = i + 1 < l.size() ? l.at(i + 1) : QString();
        r.extra = i + 2 < l.size() ? l.at(i + 2) : QString();
        // Only a fully blank record is dropped. One with a title but a blank number line is kept,
        // and migrateSongs later lists it as BadNumber.
        if (r.numberLine.trimmed().isEmpty() && r.title.trimmed().isEmpty() && r.extra.trimmed().isEmpty())
            continue;
        // Calling an empty std::function throws, hence the test. The count is taken before the
        // append, so the first record shows 0.
        if (progress)
            progress(QStringLiteral("reading list...") + QString::number(records.size()) + QStringLiteral("/*"));
        records.append(std::move(r));
    }
    return records;
}

std::optional<qint64> parseSongNumber(const QString& line)
{
    const QString t = line.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // toLongLong alone would also take a sign, as in "-5" or "+5"; this loop leaves only the ASCII
    // digits 0 to 9.
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok, 10);
    // With digits only, what still fails here is overflow: 9223372036854775807 passes,
    // 9223372036854775808 does not.
    if (!ok)
        return std::nullopt;
    return n;
}

namespace {

// Compares the part before the first dot, without trailing spaces and in upper case, so "nul .txt"
// becomes "NUL" and matches. COM and LPT count only with one digit from 1 to 9: "com1" is
// reserved, "COM0" and "COM10" are not.
bool isReservedDeviceName(const QString& title)
{
    // Windows reserves these names with any extension ("CON.flv", "nul.txt.flv").
    QString base = title.section(QLatin1Char('.'), 0, 0);
    while (base.endsWith(QLatin1Char(' ')))
        base.chop(1);
    base = base.toUpper();
    static const QStringList plain{"CON", "PRN", "AUX", "NUL"};
    if (plain.contains(base))
        return true;
    if (base.size() == 4 && (base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT")))) {
        const QChar d = base.at(3);
        return d >= u'1' && d <= u'9';
    }
    return false;
}

}  // namespace

bool isValidTitle(const QString& title)
{
    if (title.isEmpty())
        return false;
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (QChar c : title) {
        if (c.category() == QChar::Other_Control || forbidden.contains(c))
            return false;
    }
    // A leading "." would hide the file: vemo lists no hidden entries, so the song would vanish.
    // A trailing "." or space is harmless, since ".flv" follows it in the target name.
    if (title.startsWith(QLatin1Char('.')))
        return false;
    if (isReservedDeviceName(title))
        return false;
    // The limits include the extension, so a title has at most 251 characters. The byte limit can
    // bite earlier: in UTF-8, 83 characters of three bytes make 249 + 4 = 253 and pass, while 84
    // make 256 and fail.
    const QString name = title + QStringLiteral(".flv");
    return name.size() <= 255 && QFile::encodeName(name).size() <= 255;
}

QString failureReasonText(Failure failure)
{
    // Without a default label, compilers can warn when a new Failure value has no text here.
    switch (failure) {
    case Failure::InvalidName: return QStringLiteral("ERR(ファイル名不正)> ");
    case Failure::SourceMissing: return QStringLiteral("ERR(元動画がない)  > ");
    case Failure::TargetExists: return QStringLiteral("ERR(同じファイル名)> ");
    case Failure::BadNumber: return QStringLiteral("ERR(番号不正)> ");
    case Failure::MoveFailed: return QStringLiteral("ERR(移動失敗)> ");
    }
    return {};
}

QString failureLine(Failure failure, const QString& number, const QString& title)
{
    return failureReasonText(failure) + number + QLatin1Char(' ') + title;
}

QString changeCaption(qsizetype index, qsizetype count, const QString& title)
{
    const qint64 done = index + 1;
    // Integer division rounds down: index 1 of 3 gives 2 * 100 / 3 = 66. The test on count avoids
    // dividing by zero.
    const qint64 percent = count > 0 ? done * 100 / count : 0;
    return QStringLiteral("change...") + QString::number(done) + QLatin1Char('/') + QString::number(count)
           + QLatin1Char('[') + QString::number(percent) + QStringLiteral("%] > ") + title;
}

// Checks run from number to title to source file, and the first one that fails decides the song's
// error line. Nothing is undone when a later song fails, so videos already moved stay in their new
// place.
MigrationResult migrateSongs(const QList<PordRecord>& records, const QString& pordFolder,
                             const QString& toolFolder, const Progress& progress)
{
    MigrationResult result;
    result.songs = records.size();
    const QString outputRoot = toolFolder + QLatin1Char('/') + QLatin1String(kOutputFolder);
    for (qsizetype i = 0; i < records.size(); ++i) {
        const PordRecord& r = records.at(i);
        if (progress)
            progress(changeCaption(i, records.size(), r.title));

        const std::optional<qint64> number = parseSongNumber(r.numberLine);
        if (!number) {
            // There is no parsed number to print yet, so the raw line goes into the report; the
            // later failures use the normalised digits.
            result.failures.append(failureLine(Failure::BadNumber, r.numberLine, r.title));
            continue;
        }
        // Formatting the parsed value again drops blanks and leading zeros: " 0012" looks for
        // src/12.
        const QString digits = QString::number(*number);
        if (!isValidTitle(r.title)) {
            result.failures.append(failureLine(Failure::InvalidName, digits, r.title));
            continue;
        }
        const QString source = pordFolder + QStringLiteral("/src/") + digits;
        if (!QFileInfo(source).isFile()) {
            result.failures.append(failureLine(Failure::SourceMissing, digits, r.title));
            continue;
        }
        // Song 1234 goes to folder "12" and song 7 to folder "7". Songs 1234 and 1250 share a
        // folder, so if their titles are equal the second one ends as TargetExists.
        const QString folder = outputRoot + QLatin1Char('/') + digits.left(2);
        if (!QFileInfo(folder).isDir())
            QDir().mkpath(folder);  // a failure shows in the move below
        const QString target = folder + QLatin1Char('/') + r.title + QStringLiteral(".flv");
        const Status moved = platform::moveNoReplace(source, target);
        if (moved)
            continue;
        switch (moved.error().codeAs<platform::MoveStatus>()) {
        case platform::MoveStatus::TargetExists:
            result.failures.append(failureLine(Failure::TargetExists, digits, r.title));
            break;
        case platform::MoveStatus::SourceMissing:
            // The source was there a moment ago: the target folder is what is missing.
            result.failures.append(failureLine(QFileInfo(source).isFile() ? Failure::MoveFailed : Failure::SourceMissing,
                                               digits, r.title));
            break;
        case platform::MoveStatus::Failed:
            result.failures.append(failureLine(Failure::MoveFailed, digits, r.title));
            break;
        }
    }
    return result;
}

std::optional<UpdatePlan> askForUpdate(platform::Dialogs& dialogs, const QString& toolFolder, RunResult& run)
{
    // The reset leaves the outcome at Cancelled, which is what the two early returns below rely
    // on. It is still Cancelled when a plan is returned, so the caller must take the result of
    // moveSongs instead.
    run = RunResult{};
    const QString title = windowCaption();
    if (!dialogs.askYesNo(title, warningText(), platform::MessageIcon::Warning, platform::Preselect::Yes))
        return std::nullopt;
    const QString pordFolder = dialogs.askText(title, folderPrompt(), platform::nativePath(toolFolder));
    if (pordFolder.isEmpty())
        return std::nullopt;

    // The suggested folder was shown with native separators; the answer is turned back to "/"
    // because the paths below are joined with it.
    UpdatePlan plan{QDir::fromNativeSeparators(pordFolder), toolFolder};
    if (!QFileInfo(plan.pordFolder + QLatin1Char('/') + QLatin1String(kSongListPath)).isFile()) {
        dialogs.message(title, invalidPathText(), platform::MessageIcon::Error);
        run.outcome = RunOutcome::InvalidPath;
        return std::nullopt;
    }
    return plan;
}

RunResult moveSongs(const UpdatePlan& plan, const Progress& progress)
{
    RunResult run;
    const QString outputRoot = plan.toolFolder + QLatin1Char('/') + QLatin1String(kOutputFolder);
    // Done before the list is read, so the output folder exists even after a run that moves
    // nothing.
    if (!QFileInfo(outputRoot).isDir())
        QDir().mkpath(outputRoot);  // a failure shows in every move

    auto records = readSongList(plan.pordFolder + QLatin1Char('/') + QLatin1String(kSongListPath), progress);
    if (!records) {
        // Reading nothing must not look like an empty list that moved without a fault.
        run.listError = records.message();
        run.outcome = RunOutcome::ListUnreadable;
        return run;
    }

    run.migration = migrateSongs(*records, plan.pordFolder, plan.toolFolder, progress);
    // An empty list has no failures either and counts as Succeeded.
    if (run.migration.failures.isEmpty()) {
        run.outcome = RunOutcome::Succeeded;
        return run;
    }
    run.outcome = RunOutcome::HadFailures;
    // Written only when songs failed, so a successful run leaves an existing err.txt as it is. A
    // failed write does not change the outcome; it is kept in reportWritten for showRunEnd.
    run.reportWritten = platform::writeLinesAtomic(plan.toolFolder + QLatin1Char('/') + QLatin1String(kReportFile),
                                                   run.migration.failures);
    return run;
}

void showRunEnd(platform::Dialogs& dialogs, const RunResult& run)
{
    const QString title = windowCaption();
    const auto showMessage = [&](const QString& text) { dialogs.message(title, text, platform::MessageIcon::Error); };
    switch (run.outcome) {
    case RunOutcome::Cancelled:
    case RunOutcome::InvalidPath:
        // Nothing to add: the operator ended the run, or askForUpdate has already shown the
        // invalid path message.
        return;
    case RunOutcome::ListUnreadable:
        showMessage(run.listError);
        return;
    case RunOutcome::Succeeded:
        showMessage(successText());
        return;
    case RunOutcome::HadFailures:
        showMessage(failureSummaryText(int(run.migration.failures.size())));
        // The summary refers to err.txt, so a second message tells why that file could not be
        // written.
        if (!run.reportWritten)
            showMessage(run.reportWritten.message());
        return;
    }
}

RunResult runUpdateNow(platform::Dialogs& dialogs, const QString& toolFolder, const Progress& progress)
{
    RunResult run;
    const std::optional<UpdatePlan> plan = askForUpdate(dialogs, toolFolder, run);
    // Here run already holds the outcome askForUpdate set, and no final message is shown.
    if (!plan)
        return run;
    run = moveSongs(*plan, progress);
    showRunEnd(dialogs, run);
    return run;
}

}  // namespace vemo::migrate
