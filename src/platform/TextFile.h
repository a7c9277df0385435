#pragma once
// Line-based text files in the program's codec (see TextCodec.h), lines ended by CR LF.
// Every file the program owns is written whole: into a temporary file in the same folder,
// flushed, then renamed over the old one, so a crash or a full disk never leaves half a file.
#include <QByteArray>
#include <QString>
#include <functional>
#include <QStringList>

#include "platform/Result.h"

namespace vemo::platform {

// Largest file the readers accept; larger files are refused with a message.
inline constexpr qint64 kMaxTextFileBytes = 64 * 1024 * 1024;

// Reads the raw bytes of a file. Missing, unreadable or oversized files give an error.
Result<QByteArray> readBytes(const QString& path, qint64 maxBytes = kMaxTextFileBytes);

// Reads and decodes a whole text file.
Result<QString> readText(const QString& path, qint64 maxBytes = kMaxTextFileBytes);

// As readText, but bytes that do not decode are an error naming the file and the offset of the
// first such byte. For files that are later written back whole: a text that had to be repaired to
// be read must never replace the file it came from.
Result<QString> readTextExact(const QString& path, qint64 maxBytes = kMaxTextFileBytes);

// Splits text into lines at CR LF, LF or CR. A final line break does not make an empty last line.
QStringList splitLines(const QString& text);

// Reads a text file as lines (see splitLines).
Result<QStringList> readLines(const QString& path, qint64 maxBytes = kMaxTextFileBytes);

// Reads a text file as lines, refusing bytes that do not decode (see readTextExact).
Result<QStringList> readLinesExact(const QString& path, qint64 maxBytes = kMaxTextFileBytes);

// Writes bytes whole through a temporary file and a rename. The old file stays intact on failure.
Status writeBytesAtomic(const QString& path, const QByteArray& bytes);

// Writes a text given in pieces the way writeTextAtomic writes it whole, without holding the whole
// text: `produce` hands every piece, in order, to the function it is given. Pieces are encoded and
// written as they come; only a text the codec writes as UTF-8 makes `produce` run a second time,
// and that text is then joined and written whole.
using PieceSink = std::function<void(QStringView piece)>;
Status writePiecesAtomic(const QString& path, const std::function<void(const PieceSink&)>& produce);

// Encodes the text with the program's codec and writes it whole. The text is written as it
// stands: callers put in the CR LF line ends themselves.
Status writeTextAtomic(const QString& path, const QString& text);

// Writes every line followed by CR LF, whole.
Status writeLinesAtomic(const QString& path, const QStringList& lines);

// Joins lines, each followed by CR LF.
QString joinLinesCrLf(const QStringList& lines);

}  // namespace vemo::platform
