#pragma once
// "vemo check-setlist": a dry run of the setlist for the operator before an event. It builds
// the catalogue as the show would, reads system/setlist.txt with the show's parser and says, line
// by line, what each line will put into the queue or why it puts nothing there.
#include <QString>
#include <QStringList>

namespace vemo::show {

struct SetlistCheckOptions {
    QString appFolder;
    int startMode = 0;      // settings entry 3
    int numberingMode = 0;  // settings entry 1
};

struct SetlistCheckReport {
    // One line per line of the file: number (from 1), TAB, what it yields. Or, when the check
    // could not run, the reason.
    QStringList lines;
    int exitCode = 0;  // 0: every command enters the queue; 1 otherwise or when the check failed
};

SetlistCheckReport checkSetlist(const SetlistCheckOptions& options);

}  // namespace vemo::show
