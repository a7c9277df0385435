#pragma once
// What vemo's own reservation page adds to a request, in a note beside the request file. The
// request files keep the two fields every front end speaks (RequestFiles.h); what only vemo's page
// knows (the guest's phone, a chosen key or audio track, the entry a change means) travels here.
//
//   add_song.tmp.vemo, change_song.tmp.vemo    UTF-8, lines end CR LF, one key=value a line
//     vemo-request-note=1
//     for=<SHA-1 of the request file's bytes, lower-case hex>
//     key=value ...                             keys are [a-z0-9_-]; a value holds no line break
//
// The note is bound to its request by the bytes' digest, so a note left over from an earlier
// request, or one beside a request another front end wrote, is never read as this request's.
// The page writes the note (replacing any old one) only while no request file waits, then the
// request file; the show reads both, and removes the note before the request file, so that a note
// the page writes after seeing the request file gone is never the one removed.
#include <QByteArray>
#include <QByteArrayView>
#include <QMap>
#include <QString>
#include <optional>

namespace vemo::platform {

using RequestNoteFields = QMap<QString, QString>;

// The phone a reservation came from (vemo's page: a digest of its cookie, never the cookie).
inline constexpr char kRequestNoteGuest[] = "guest";

// The note's path beside a request file's path.
QString requestNotePath(const QString& requestPath);

// A change request of vemo's page names the entry it means, so that the show acts on it only
// while that entry is still in the slot (a song that started in between moved it on):
//   entry_number=<song number>  entry_name=<the reserver's name as pr_list.db lists it>
//   id=<the page's number of the request>
inline const QString kNoteEntryNumber = QStringLiteral("entry_number");
inline const QString kNoteEntryName = QStringLiteral("entry_name");
inline const QString kNoteId = QStringLiteral("id");
// The show's answer to a noted change request, beside the request file and written (whole)
// before the request file is deleted: a note of the same form, bound to the request's bytes,
// with the request's id and result=done (carried out) or result=moved (the entry was no longer
// in that slot; the queue was left alone).
//   change_song.tmp.answer.vemo
QString requestAnswerPath(const QString& requestPath);
inline const QString kAnswerResult = QStringLiteral("result");
inline const QString kAnswerDone = QStringLiteral("done");
inline const QString kAnswerMoved = QStringLiteral("moved");

// The note's bytes for a request file of these bytes. Keys that are not [a-z0-9_-]+ are left out;
// line breaks and other control characters in a value become spaces.
QByteArray requestNoteBytes(QByteArrayView requestBytes, const RequestNoteFields& fields);

// The note's fields when it was written for exactly these request bytes; nothing when it was not
// (another request's note, a newer note version, or bytes that are no note).
std::optional<RequestNoteFields> readRequestNote(QByteArrayView noteBytes, QByteArrayView requestBytes);

}  // namespace vemo::platform
