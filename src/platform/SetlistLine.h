#pragma once
// The lines of system/setlist.txt, one command a line. The show runs them, the setlist editor
// writes them and the library manager appends play lines; all of them read and write the lines
// here.
//
//   play(123456)          reserve the song
//   play(123456,title)    the same, with the title to show for it
//   print(t,c,text)       show the text for t seconds in colour digit c
//   start(hh:mm)          wait until the time
//   start(hh:mm,music)    the same, with waiting music
//
// Lines are matched, not parsed whole: the first of these commands whose pattern matches
// anywhere in a line (letter case ignored) gives the line its fields; other lines hold no
// command. Every match of that pattern in the line counts, joined in order: the number, times
// and colour are those of the first match, and a text runs from the first match's text to the
// ")" that ends the last one. A text thus runs to the last ")" of the line, and two commands of
// one kind on a line make one command whose text holds the second.
#include <QString>

namespace vemo::platform {

enum class SetlistCommandKind { None, Play, PlayTitled, Print, Start, StartMusic };

struct SetlistCommand {
    SetlistCommandKind kind = SetlistCommandKind::None;
    QString number;   // play: the six digits as written
    QString seconds;  // print: t, digits as written
    QString colour;   // print: c, one digit
    QString hour;     // start: hh
    QString minute;   // start: mm
    QString text;     // play: title; print: text to show; start: waiting-music path

    bool operator==(const SetlistCommand&) const = default;
};

// The command a line holds (kind None when it holds none).
SetlistCommand parseSetlistLine(const QString& line);

// The line of a command; empty for kind None. Fields go in as they stand.
QString setlistLineText(const SetlistCommand& command);

// The lines by their parts, as typed (the setlist editor writes what the operator typed):
// "play(" number ")", "play(" number "," title ")" (also for an empty title),
// "print(" seconds "," colour "," text ")", "start(" time ")", "start(" time "," music ")".
QString playLine(const QString& number);
QString playLine(const QString& number, const QString& title);
QString printLine(const QString& seconds, const QString& colour, const QString& text);
QString startLine(const QString& time);
QString startLine(const QString& time, const QString& music);

}  // namespace vemo::platform
