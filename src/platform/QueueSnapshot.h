#pragma once
// The queue snapshot pr_list.db in the online folder: the show replaces it whole at every change
// of its queue, the reservation page reads it to tell what the show took and what still waits.
//
// One line per queue slot from 0 (the entry started last) to the last waiting one, in slot order:
//
//   number "/" title "/" tag "/" detail "/" reserver's name        each line ending CR LF
//
// The number is a plain decimal; the name is empty for an entry nobody reserved from the web and
// may itself hold "/" (it is the rest of the line). Written in the program's codec (CP932 when
// exact, else UTF-8 with a byte-order mark), read back through the same codec.
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/Result.h"

namespace vemo::platform {

// The waiting reservations a queue holds at most (slots 1..99); a change request names one of
// these slots.
inline constexpr int kQueueCapacity = 99;

inline constexpr char kSnapshotFileName[] = "pr_list.db";
// The snapshot's path in an online folder.
QString snapshotPath(const QString& onlineFolder);

struct SnapshotEntry {
    int number = 0;
    QString title;
    QString tag;
    QString detail;
    QString name;  // the reserver's name, empty when none

    bool operator==(const SnapshotEntry&) const = default;
};

// A queue entry's note for a reservation made under a name: " (予約：" + name + ")".
QString reserverNote(const QString& name);
// The name the snapshot carries for a note: the note without its first five characters
// (" (予約：") and its last one (")"); empty for an empty note. Any note is cut this way, so a
// snapshot line always ends with what the note held between those characters.
QString snapshotName(const QString& note);
// The reserver's name in a note that reserverNote wrote; empty for any other note (a setlist
// step's, or none). Unlike snapshotName, a note of another form yields no name.
QString reserverName(const QString& note);

// The lines of the file, without their line ends.
QStringList snapshotLines(const std::vector<SnapshotEntry>& entries);
// The whole file as it goes to the disk.
QByteArray snapshotBytes(const std::vector<SnapshotEntry>& entries);
// Replaces the file whole (temporary file and rename).
Status writeSnapshot(const QString& path, const std::vector<SnapshotEntry>& entries);

// The entries of the file's text; a line with fewer than four "/" is skipped.
std::vector<SnapshotEntry> parseSnapshot(const QString& text);
// The entries of the file's bytes, decoded with the program's codec.
std::vector<SnapshotEntry> readSnapshot(QByteArrayView bytes);

}  // namespace vemo::platform
