#pragma once
// The scan of the library: the folder `movies` of the application folder is read into a song
// catalogue. The show, the library manager and the upload each run it on a catalogue of their own.
#include <QString>
#include <functional>

#include "catalogue/SongCatalogue.h"
#include "platform/Result.h"

namespace vemo::catalogue {

// numberingMode values (settings entry 1).
inline constexpr int kUpdateTimeOrder = 0;  // "更新日時順（標準）"
inline constexpr int kNameOrder = 1;        // "曲名順"

// Progress of a scan (and of the database reader, which has only the second phase). The caller
// turns the figures into its own texts and lets pending window events run in the callbacks.
// Reports come at most every `intervalMs` milliseconds (0: every report); the last report of
// each phase always comes.
struct ScanProgress {
    // Phase 1, collecting: the position of a file within its folder (1 for the second file).
    std::function<void(int count)> collecting;
    // Phase 2, numbering: the percentage done in the form "#00.0" ("05.3", "100.0").
    std::function<void(const QString& percent)> numbering;
    // Asked after every report; true ends the scan (ScanFailure::Stopped).
    std::function<bool()> stopRequested;
    int intervalMs = 30;
};

// The code of a failed scan's error (error().is(ScanFailure::X)).
enum class ScanFailure {
    None,            // no failure (the code of an unclassified error)
    NumberRange,     // a fixed number outside 100000..899999
    FolderMismatch,  // a file is not in the folder of its number
    Limit,           // the library is larger than the numbering allows
    Unreadable,      // a folder or the database cannot be read, or the database is damaged
    Stopped,         // stopRequested said so
};

// Rebuilds `catalogue` from appFolder/movies. On failure the error holds the message to show and
// its ScanFailure code; the songs numbered before the failure stay in the catalogue.
Status load_file(SongCatalogue& catalogue, const QString& appFolder, int numberingMode,
                 const ScanProgress& progress = {});

// Fills the folder slots from the entries of appFolder/movies, in listing order; more entries
// than there are slots fail with ScanFailure::Limit.
Status fillMovieFolders(SongCatalogue& catalogue, const QString& appFolder);

// The percentage of numbering step i (from 0) of n: Int((i + 1) / n * 1000) / 10 as "#00.0".
QString numberingPercent(qsizetype i, qsizetype n);

// The failure texts.
QString numberRangeMessage(const QString& fixedNumber, bool firstFileOfFolder);
QString folderMismatchMessage(const QString& fixedNumber, const QString& folder,
                              const QString& fileName);
QString tooManyRootEntriesMessage(const QString& firstEntryOver);
QString folderSlotTooHighMessage(const QString& folder);
QString blockFullMessage(const QString& folder);
QString scanStoppedMessage();

}  // namespace vemo::catalogue
