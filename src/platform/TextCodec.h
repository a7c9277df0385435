#pragma once
// The one codec every text file of the program goes through.
//
// Reading: a UTF-8 byte-order mark means UTF-8; otherwise text that is valid UTF-8 and holds
// non-ASCII bytes is UTF-8; otherwise Shift_JIS (code page 932, Microsoft's table).
// Writing: CP932 when its bytes read back (by the rule above) as the same text, otherwise UTF-8 with a
// byte-order mark, so that no character is ever replaced by "?".
//
// Bytes 0x00-0x7F are the same code points in both directions, as on Windows. Bytes that do not
// decode are reported with the offset of the first one (the checked forms); the plain forms put
// U+FFFD in their place, so a damaged file never passes for a good one.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringEncoder>
#include <optional>
#include <vector>

namespace vemo::platform {

// A decoded text, and the offset of the first byte that did not decode (-1: none).
struct DecodedText {
    QString text;
    qsizetype badByte = -1;
    bool ok() const { return badByte < 0; }
};

DecodedText decodeTextChecked(QByteArrayView bytes);
QString decodeText(QByteArrayView bytes);
QByteArray encodeText(const QString& text);

// True when the text encodes to CP932 and decodes back to exactly the same text.
bool cp932CanHold(const QString& text);

// Plain CP932 conversions (no UTF-8 detection, no byte-order mark).
DecodedText decodeCp932Checked(QByteArrayView bytes);
QString decodeCp932(QByteArrayView bytes);
// Characters CP932 cannot hold become "?" (callers that must not lose them ask cp932CanHold first).
QByteArray encodeCp932(const QString& text);

// Encodes a large text piece by piece, by encodeText's rule, without holding the whole text:
// each piece is encoded to CP932 and checked to read back as itself. The bytes can be taken out in
// parts as they settle (takeSettled) and the rest at the end (take). take() gives nothing when
// encodeText would not write the whole text as CP932 (a character CP932 cannot hold, or bytes the
// reader would take as UTF-8): the caller then writes the whole text with encodeText instead.
class Cp932Builder {
public:
    Cp932Builder();
    // Once a piece does not read back as itself, the rest is not encoded any more.
    void append(QStringView piece);
    // Once at least minBytes wait: the bytes up to the last ASCII byte among them (no character
    // is cut). Empty otherwise.
    QByteArray takeSettled(qsizetype minBytes);
    std::optional<QByteArray> take();

private:
    void noteTaken(QByteArrayView part);

    QStringEncoder encoder_;
    QByteArray bytes_;
    bool holds_ = true;
    bool tookSome_ = false;
    bool startsWithMark_ = false;  // the first bytes are the UTF-8 byte-order mark
    bool nonAscii_ = false;
    bool invalidUtf8_ = false;
};

// Offset of the first byte that is not part of valid UTF-8, or -1.
qsizetype firstInvalidUtf8(QByteArrayView bytes);

// The text shown for a file name given as the bytes the file system holds: UTF-8 when the bytes
// are UTF-8, else CP932 (names copied from a Windows disk), with every byte that decodes as
// neither shown as a visible escape such as "\xFD".
QString displayFileName(QByteArrayView bytes);

// The readable text of a file name's bytes, for the operator to edit: as displayFileName, but every
// byte that decodes as neither UTF-8 nor CP932 is U+FFFD; with, for each UTF-16 unit of the text,
// the offset in the bytes where it ends (the high unit of a surrogate pair ends where it starts).
struct ReadableName {
    QString text;
    std::vector<qsizetype> unitEnds;
};
ReadableName readableFileName(QByteArrayView bytes);

// The bytes of a name the operator edited from the readable text of `oldBytes`. A name that reads
// cleanly (UTF-8, or CP932 throughout) is written anew in UTF-8. In a name with bytes that read as
// neither (U+FFFD in its readable text), what the edit left as it was (the same text at the start
// and at the end) keeps its old bytes, and the text typed in between is written in CP932 where
// CP932 holds it (the encoding such a name came in), else in UTF-8; when the edit took out every
// unreadable byte, the whole name is written anew in UTF-8.
QByteArray editedFileName(QByteArrayView oldBytes, const QString& edited);

}  // namespace vemo::platform
