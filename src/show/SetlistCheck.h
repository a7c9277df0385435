#pragma once
// "vemo check-setlist": a dry run of the setlist for the operator before an event. It builds
// the catalogue as the show would, reads system/setlist.txt with the show's parser and says, line
// by line, what each line will put into the queue or why it puts nothing there.
#include <QString>
#include <QStringList>
#include <QTextStream>

#include "platform/SettingsEntries.h"

namespace vemo::show {

struct SetlistCheckOptions {
    QString appFolder;
    platform::StartMode startMode = platform::StartMode::Scan;  // settings entry 3
    int numberingMode = 0;  // settings entry 1
};

struct SetlistCheckReport {
    // One line per line of the file: number (from 1), TAB, what it yields.
    QStringList lines;
    // Why the check could not run (no setlist, unreadable file, catalogue failure); lines empty.
    QString failure;
    int exitCode = 0;  // 0: every command enters the queue; 1 otherwise or when the check failed
};

SetlistCheckReport checkSetlist(const SetlistCheckOptions& options);

// The command itself: `args` are the arguments after "check-setlist" (--home already taken
// off). Prints the report on `out` (LF line ends) or the failure on `err`. Exit status 0, 1, or
// 2 for a usage error.
int runCheckSetlistCommand(const QStringList& args, const SetlistCheckOptions& options, QTextStream& out,
                           QTextStream& err);

inline constexpr char kCheckSetlistUsage[] =
    "check-setlist      system/setlist.txt を試し読みし、各行が予約に入るかを表示します";

}  // namespace vemo::show
