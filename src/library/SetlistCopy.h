#pragma once
// The library manager's copy of system/setlist.txt (txt_setlist): read once when the window
// opens, lines joined by CR LF with no line break after the last line. Adding a song appends a
// play(...) line to the copy and writes the whole copy back, replacing the file.
#include <QString>

#include "platform/Result.h"

namespace vemo::library {

class SetlistCopy {
public:
    // Reads <appFolder>/system/setlist.txt. A missing file gives an empty copy. A file that
    // exists but cannot be read gives an error, and the copy then refuses to add (writing would
    // throw away the file's lines).
    Status load(const QString& appFolder);

    const QString& text() const { return text_; }

    // Appends play(number,title) and writes the copy + CR LF to the file. A failed write leaves
    // the copy as it was before and returns the message.
    Status add(int number, const QString& title);

    // "play(" + six-digit number + "," + title + ")"
    static QString playLine(int number, const QString& title);
    static QString filePath(const QString& appFolder);

private:
    QString appFolder_;
    QString text_;
    QString loadError_;
};

}  // namespace vemo::library
