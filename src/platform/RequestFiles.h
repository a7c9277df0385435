#pragma once
// The request files through which the reservation page hands requests to the show: one request
// on the first line of a small file in the online folder, the show reads it and deletes the file.
//
//   add_song.tmp     number "," name      reserve the number for that person
//   change_song.tmp  slot "," operation   0 = move the waiting entry in that slot to the top,
//                                         1 = cancel it
//
// Lines end CR LF and are written in the program's codec (CP932 when exact, else UTF-8 with a
// byte-order mark). Fields are read in the comma-separated sequential-input form (below), so the
// writer quotes the name: a comma stays in it. A name never holds a double quote.
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>

namespace vemo::platform {

inline const QString kAddSongFile = QStringLiteral("add_song.tmp");
inline const QString kChangeSongFile = QStringLiteral("change_song.tmp");

// `123456,"name"` CR LF.
QByteArray addSongBytes(int number, const QString& name);
// `3,0` CR LF.
QByteArray changeSongBytes(int slot, int operation);

// The fields of one line in the comma-separated sequential-input form: fields end at a comma or
// at the end of the line; spaces and tabs around an unquoted field are dropped; a field that
// begins with a double quote runs to the next double quote (commas inside are kept, the quotes
// removed), and what follows the closing quote up to the next comma is skipped.
QStringList readRequestFields(const QString& line);
// The fields of a request file's first line, its bytes decoded with the program's codec;
// nothing when the file holds no line.
std::optional<QStringList> requestFileFields(QByteArrayView bytes);

}  // namespace vemo::platform
