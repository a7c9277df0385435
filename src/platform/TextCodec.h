#pragma once
// The one codec every text file of the program goes through.
//
// Reading: a UTF-8 byte-order mark means UTF-8; otherwise text that is valid UTF-8 and holds
// non-ASCII bytes is UTF-8; otherwise Shift_JIS (code page 932, Microsoft's table).
// Writing: CP932 when its bytes read back (by the rule above) as the same text, otherwise UTF-8 with a
// byte-order mark, so that no character is ever replaced by "?".
#include <QByteArray>
#include <QString>

namespace vemo::platform {

QString decodeText(const QByteArray& bytes);
QByteArray encodeText(const QString& text);

// True when the text encodes to CP932 and decodes back to exactly the same text.
bool cp932CanHold(const QString& text);

// Plain CP932 conversions (no UTF-8 detection, no byte-order mark).
QString decodeCp932(const QByteArray& bytes);
QByteArray encodeCp932(const QString& text);

}  // namespace vemo::platform
