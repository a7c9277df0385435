#pragma once
// The setlist language: system/setlist.txt turned into queue entries.
//
// Each line is read as a command line (platform/SetlistLine.h); lines without a command are
// skipped. At most 101 lines are read; the rest of the file is ignored.
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

#include "platform/AppFolder.h"
#include "platform/SetlistLine.h"
#include "show/MarqueeBar.h"  // Colour

namespace vemo::catalogue {
class SongCatalogue;
}

namespace vemo::show {

inline constexpr int kSetlistMaxLines = 101;     // setlistLines 0..100
inline constexpr int kSetlistFirstPrint = 1000;  // print entries 1000, 1001, ...
inline constexpr int kSetlistLastPrint = 1099;   // the queue takes print numbers up to here
inline constexpr int kSetlistStart = 1101;       // start(hh:mm)
inline constexpr int kSetlistStartMusic = 1102;  // start(hh:mm,str)
inline const QString kSetlistPrintTitle = QStringLiteral("SETLIST-PRINT");
inline const QString kSetlistStartTitle = QStringLiteral("SETLIST-START");

// The path of the setlist under the application folder.
using platform::setlistPath;

// setlistColours: colour digit 0..9 of a print command -> colour value.
const std::array<Colour, 10>& setlistColours();
// The colour of a colour-digit text ("0".."9"); white for anything else.
Colour setlistColour(const QString& digit);

// The command lines themselves (platform/SetlistLine.h).
using platform::parseSetlistLine;
using platform::SetlistCommand;
using platform::SetlistCommandKind;

// One step of loading, for one line that holds a command: the catalogue entry to write (when
// entryNumber > 0), then the number to put into the input line for Process_Input.
struct SetlistStep {
    int lineIndex = 0;  // 0-based index in the file
    SetlistCommand command;
    enum class Write { None, Entry, Title } write = Write::None;
    int entryNumber = 0;  // catalogue number written (Entry: all four fields; Title: title only)
    QString title, tag, detail, file;
    QString reserveText;  // typed into txt_input
};

struct SetlistPlan {
    QStringList lines;  // the lines read, at most kSetlistMaxLines (setlistLines)
    std::vector<SetlistStep> steps;
    int ignoredLines = 0;  // lines beyond the 101st
};

SetlistPlan planSetlist(const QStringList& fileLines);

// Writes the step's catalogue entry (nothing for a plain play).
void applySetlistStep(const SetlistStep& step, catalogue::SongCatalogue& catalogue);

// The waiting-music path as the player gets it: backslashes become "/", and a relative path is
// taken relative to the application folder.
QString setlistMusicPath(const QString& appFolder, const QString& path);

// The setlist loading at the end of Process_Load. When the file exists it is read, each step's
// catalogue entry is written and `reserve` is called with its input text, one step after the
// other, and `loaded` becomes true (setlistLoaded = 1). A missing file does nothing. The first
// `alreadyReserved` steps only write their catalogue entries: their reservations were made by the
// show before a crash and come back with its queue.
struct SetlistLoadOutcome {
    bool loaded = false;   // setlistLoaded
    QString error;         // the file exists but could not be read
    SetlistPlan plan;
};
SetlistLoadOutcome loadSetlist(const QString& appFolder, catalogue::SongCatalogue& catalogue,
                               const std::function<void(const QString& inputText)>& reserve,
                               int alreadyReserved = 0);

}  // namespace vemo::show
