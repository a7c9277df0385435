/*
 * Builds the bytes of the two kinds of request and takes a received request apart into fields.
 * Writer and reader share one text codec, and the quotes put around the name are what lets
 * readRequestFields keep a comma inside it. Fields come back as plain text, so checking their
 * number and meaning is left to the caller.
 */
#include "platform/RequestFiles.h"

#include "platform/TextCodec.h"
#include "platform/TextFile.h"

namespace vemo::platform {

namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

}  // namespace

QByteArray addSongBytes(int number, const QString& name)
{
    return encodeText(QString::number(number) + QStringLiteral(",\"") + name + QStringLiteral("\"\r\n"));
}

QByteArray changeSongBytes(int slot, int operation)
{
    return encodeText(QString::number(slot) + u',' + QString::number(operation) + QStringLiteral("\r\n"));
}

QStringList readRequestFields(const QString& line)
{
    QStringList fields;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (true) {
        while (i < n && isBlank(line.at(i)))
            ++i;
        QString field;
        // `123456,"a,b"x` gives `123456` and `a,b`: the x after the closing quote is dropped.
        // Without a closing quote the field takes the rest of the line.
        if (i < n && line.at(i) == u'"') {
            const qsizetype close = line.indexOf(u'"', i + 1);
            if (close < 0) {
                field = line.mid(i + 1);
                i = n;
            } else {
                field = line.mid(i + 1, close - i - 1);
                i = close + 1;
            }
            // Whatever stands between the closing quote and the next comma is not part of it.
            while (i < n && line.at(i) != u',')
                ++i;
        } else {
            const qsizetype comma = line.indexOf(u',', i);
            const qsizetype end = comma < 0 ? n : comma;
            field = line.mid(i, end - i);
            while (!field.isEmpty() && isBlank(field.back()))
                field.chop(1);
            i = end;
        }
        fields << field;
        // The end is tested before the comma is skipped, so a comma at the very end still yields a
        // last, empty field: "3," gives "3" and "". An empty line gives one empty field.
        if (i >= n)
            break;
        ++i;  // the comma
    }
    return fields;
}

std::optional<QStringList> requestFileFields(QByteArrayView bytes)
{
    const QStringList lines = splitLines(decodeText(bytes));
    if (lines.isEmpty())
        return std::nullopt;
    return readRequestFields(lines.first());
}

}  // namespace vemo::platform
