#pragma once
// pord2vemo: moves the videos of a pord library (db/musiclist.txt and src/<number>) into
// change_pord2vemo/<first two digits>/<title>.flv beside the tool, where vemo's scan picks them up.
//
// Everything the tool decides lives here; the window (ui/) and the command line only show the
// texts and answer the questions through platform::Dialogs.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/Dialogs.h"
#include "platform/Result.h"

namespace vemo::migrate {

// Title of the window, of every message box and of the input box.
QString windowCaption();
// The warning asked before anything happens (seven lines).
QString warningText();
// The input box asking for the pord folder.
QString folderPrompt();
// The pord folder has no db/musiclist.txt.
QString invalidPathText();
// Every song moved.
QString successText();
// count songs failed; the details are in err.txt.
QString failureSummaryText(int count);

// Where the lists and the videos live, relative to their folders.
inline constexpr const char* kSongListPath = "db/musiclist.txt";
inline constexpr const char* kOutputFolder = "change_pord2vemo";
inline constexpr const char* kReportFile = "err.txt";

// One record of the song list: three lines, the third one unused.
struct PordRecord {
    QString numberLine;
    QString title;
    QString extra;
};

// Progress texts, shown in the window caption.
using Progress = std::function<void(const QString& caption)>;

// Reads db/musiclist.txt in records of three lines (missing lines of a last, incomplete record
// read as empty; records whose three lines are all blank are left out). progress gets
// "reading list..." + index + "/*" for each record.
Result<QList<PordRecord>> readSongList(const QString& listPath, const Progress& progress = {});

// The song number of a record's number line: decimal digits (surrounding blanks allowed) that
// fit a 64-bit integer. Anything else is not a song number.
std::optional<qint64> parseSongNumber(const QString& line);

// True when title + ".flv" is a file name both Windows and Linux accept: no "/", "\", ":", "*",
// "?", '"', "<", ">", "|" or control character, not empty, not a reserved device name of Windows
// (CON, NUL, COM1, ...), at most 255 characters and 255 bytes; and not beginning with a dot, which
// would hide the file from vemo's listings. A trailing dot or space is fine: ".flv" follows it.
bool isValidTitle(const QString& title);

enum class Failure {
    InvalidName,    // "ERR(ファイル名不正)> "
    SourceMissing,  // "ERR(元動画がない)  > "
    TargetExists,   // "ERR(同じファイル名)> "
    BadNumber,      // "ERR(番号不正)> "
    MoveFailed,     // "ERR(移動失敗)> ": the move failed for any other reason
};

QString failureReasonText(Failure failure);
// The line of err.txt: the reason text directly followed by the number, a space and the title.
QString failureLine(Failure failure, const QString& number, const QString& title);

// The caption while song index (0-based) of count is moved.
QString changeCaption(qsizetype index, qsizetype count, const QString& title);

struct MigrationResult {
    qsizetype songs = 0;
    QStringList failures;  // lines of err.txt, in the order of the moves
};

// Moves every listed video from pordFolder/src/<number> to
// toolFolder/change_pord2vemo/<first two digits>/<title>.flv. Never replaces a file; a song
// that cannot be moved is listed in the result and the run goes on with the next one.
MigrationResult migrateSongs(const QList<PordRecord>& records, const QString& pordFolder,
                             const QString& toolFolder, const Progress& progress = {});


enum class RunOutcome {
    Cancelled,     // No to the warning, or no folder given
    InvalidPath,   // no db/musiclist.txt in the given folder
    ListUnreadable,
    Succeeded,
    HadFailures,   // some songs were not moved (err.txt lists them)
};

struct RunResult {
    RunOutcome outcome = RunOutcome::Cancelled;
    MigrationResult migration;
    Status reportWritten;  // the writing of err.txt, when there were failures
    QString listError;     // why db/musiclist.txt could not be read (ListUnreadable)
};

// runUpdateNow in its three steps, so that a window can ask and answer on its own thread and move
// the files on a worker. A run that was asked for: the other program's folder and this tool's.
struct UpdatePlan {
    QString pordFolder;  // with "/" separators
    QString toolFolder;
};
// The warning, the folder question and the check of the folder's list (its message shown).
// Nothing when the run ends here; `run` then says how.
std::optional<UpdatePlan> askForUpdate(platform::Dialogs& dialogs, const QString& toolFolder, RunResult& run);
// The list read, every song moved and err.txt written; asks nothing and shows nothing.
RunResult moveSongs(const UpdatePlan& plan, const Progress& progress = {});
// The messages that end a run of moveSongs.
void showRunEnd(platform::Dialogs& dialogs, const RunResult& run);

// One click on "update now": warning, folder question, list, moves, report and final message.
// Every box is titled "pord2vemo": the warning has the warning icon and Yes and No (Yes
// preselected; true only for Yes), the folder question is an input box (an empty answer means
// Cancel), and every outcome is a message with the error icon and OK. The window answers with
// Qt's dialogs, the command line with its arguments, the tests with scripted answers.
RunResult runUpdateNow(platform::Dialogs& dialogs, const QString& toolFolder, const Progress& progress = {});

// The command line: "--pord DIR --yes [--home DIR]" runs a migration without dialogs, printing
// the texts the dialogs would show. args excludes the program name. Returns the exit status:
// 0 every song moved, 1 a failure was reported, 2 a usage error.
int runCommandLine(QStringList args, const std::function<void(const QString&)>& print,
                   const std::function<void(const QString&)>& printError);

// The usage text of the command line.
QString usageText();

}  // namespace vemo::migrate
