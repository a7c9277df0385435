#pragma once
// The rules of the setlist editor: the command lines it writes, where they go in the text, the
// colour list, and how the text comes from and goes to system/setlist.txt.
//
// The editor's text uses "\n" between lines (the text box's own line break); the file has CR LF.
// Caret positions count characters of the editor's text, a line break being one character.
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/Result.h"

namespace vemo::setlist {

// system/setlist.txt under the application folder.
QString setlistFilePath();

// The file's lines as the editor's text: the first line, then every further line after a line
// break, so the file's final line break adds no empty line. A missing file gives an empty text.
Result<QString> loadSetlistText(const QString& path);

// What "save" writes: the text with CR LF line ends, followed by one CR LF.
QString setlistFileText(const QString& editorText);

// Writes the file whole (creating its folder when missing) through the program's codec.
Status saveSetlistText(const QString& path, const QString& editorText);

// An inserted command line: text goes in at position; the caret then stands at caretAfter,
// just after the new line.
struct Insertion {
    qsizetype position = 0;
    QString text;
    qsizetype caretAfter = 0;
};

// The command line and its line break at the caret (the selection start).
Insertion insertionAt(qsizetype caret, const QString& commandLine);
QString applyInsertion(const QString& editorText, const Insertion& insertion);

// "play(n)" or "play(n,title)", only for a number of at least 100000. The number field must be
// a number: decimal digits, blanks around them allowed; it goes into the line as typed.
std::optional<QString> playCommand(const QString& numberText, const QString& title);

// "print(t,c,text)", only for a non-empty text and a time whose leading decimal number is above
// 0; the time goes into the line as typed. colourCode is the position in the colour list.
std::optional<QString> printCommand(const QString& text, const QString& timeText, int colourCode);

// "start(answer)" for any non-empty answer, as typed.
std::optional<QString> startCommand(const QString& answer);

// The colour list of the print panel; a colour's code is its position.
QStringList colourNames();

// The input box of the start command.
QString startInputTitle();
QString startInputPrompt();

}  // namespace vemo::setlist
