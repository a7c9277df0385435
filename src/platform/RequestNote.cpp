/*
 * Writes and reads the note that ties extra fields to one request file. Writing puts a digest of
 * the request's bytes on the `for` line; reading hashes the bytes it is given and hands out the
 * fields only if both digests agree. Both directions share the head line and the key test, so a
 * change to either affects what the other accepts.
 */
#include "platform/RequestNote.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QStringList>

namespace vemo::platform {

namespace {

const QString kHead = QStringLiteral("vemo-request-note=1");
const QString kFor = QStringLiteral("for");

bool isNoteKey(const QString& key)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9_-]+$"));
    return pattern.match(key).hasMatch();
}

QString oneLine(const QString& value)
{
    QString line = value;
    // Each character is replaced one for one, so "a\r\nb" becomes "a", two spaces, "b"; a line
    // break left in would let the rest of the value be read as another field.
    for (QChar& c : line) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return line;
}

QByteArray digestOf(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

}  // namespace

QString requestNotePath(const QString& requestPath) { return requestPath + QStringLiteral(".vemo"); }

QString requestAnswerPath(const QString& requestPath) { return requestPath + QStringLiteral(".answer.vemo"); }

QByteArray requestNoteBytes(QByteArrayView requestBytes, const RequestNoteFields& fields)
{
    QString text = kHead + QStringLiteral("\r\n") + kFor + u'=' + QString::fromLatin1(digestOf(requestBytes)) +
                   QStringLiteral("\r\n");
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        // A caller's own `for` would come after the real one and override it on reading.
        if (it.key() == kFor || !isNoteKey(it.key()))
            continue;
        text += it.key() + u'=' + oneLine(it.value()) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

std::optional<RequestNoteFields> readRequestNote(QByteArrayView noteBytes, QByteArrayView requestBytes)
{
    const QString text = QString::fromUtf8(noteBytes);
    QStringList lines = text.split(u'\n');
    for (QString& line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    if (lines.isEmpty() || lines.first() != kHead)
        return std::nullopt;
    RequestNoteFields fields;
    bool bound = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype eq = lines.at(i).indexOf(u'=');
        // Skips lines without "=" or with nothing before it, including the empty piece after the
        // final line end.
        if (eq <= 0)
            continue;
        const QString key = lines.at(i).left(eq);
        // Only the first "=" separates: "id=a=b" gives the value "a=b".
        const QString value = lines.at(i).mid(eq + 1);
        if (key == kFor)
            bound = value.toLatin1() == digestOf(requestBytes);
        else if (isNoteKey(key))
            fields.insert(key, value);
    }
    // A matching note without other fields gives an empty map, not nullopt.
    if (!bound)
        return std::nullopt;
    return fields;
}

}  // namespace vemo::platform
