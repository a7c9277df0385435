/*
 * Turns the waiting queue into the text of the snapshot file and back. Writing goes from entries
 * to lines, to CR LF text, to encoded bytes, and then to one atomic replacement; reading decodes
 * the bytes and splits each line at its first four slashes. The note helpers share one head text,
 * so the form that is written and the forms that are cut or recognised stay in step.
 */
#include "platform/QueueSnapshot.h"

#include "platform/TextCodec.h"
#include "platform/TextFile.h"

namespace vemo::platform {

namespace {

const QString kNoteHead = QStringLiteral(" (予約：");

}  // namespace

QString snapshotPath(const QString& onlineFolder)
{
    return onlineFolder + u'/' + QLatin1String(kSnapshotFileName);
}

QString reserverNote(const QString& name) { return kNoteHead + name + u')'; }

QString snapshotName(const QString& note)
{
    // A character is chopped off the end only when the note is longer than the head, because
    // chopped() must not be asked for more than is there. A note of six characters gives an empty
    // name.
    if (note.isEmpty())
        return {};
    // Five characters off the front (the head's length) and one off the end, whatever they are.
    return note.mid(kNoteHead.size()).chopped(note.size() > kNoteHead.size() ? 1 : 0);
}

QString reserverName(const QString& note)
{
    // The head does not end in ")", so a note that passes both tests has at least six characters
    // and the length cannot go negative.
    if (note.startsWith(kNoteHead) && note.endsWith(u')'))
        return note.mid(kNoteHead.size(), note.size() - kNoteHead.size() - 1);
    return {};
}

QStringList snapshotLines(const std::vector<SnapshotEntry>& entries)
{
    QStringList lines;
    lines.reserve(qsizetype(entries.size()));
    // Nothing is escaped, so the order matters: the name may hold "/" because it comes last.
    for (const SnapshotEntry& e : entries)
        lines << QString::number(e.number) + u'/' + e.title + u'/' + e.tag + u'/' + e.detail + u'/' + e.name;
    return lines;
}

QByteArray snapshotBytes(const std::vector<SnapshotEntry>& entries)
{
    return encodeText(joinLinesCrLf(snapshotLines(entries)));
}

Status writeSnapshot(const QString& path, const std::vector<SnapshotEntry>& entries)
{
    return writeBytesAtomic(path, snapshotBytes(entries));
}

std::vector<SnapshotEntry> parseSnapshot(const QString& text)
{
    std::vector<SnapshotEntry> entries;
    for (const QString& line : splitLines(text)) {
        // "12/Song/a/b/x/y" gives 12, "Song", "a", "b", and the rest, "x/y", as the name.
        qsizetype from = 0;
        QString fields[4];
        bool complete = true;
        for (QString& field : fields) {
            const qsizetype slash = line.indexOf(u'/', from);
            if (slash < 0) {
                complete = false;
                break;
            }
            field = line.mid(from, slash - from);
            from = slash + 1;
        }
        if (!complete)
            continue;
        SnapshotEntry e;
        // Text that is not a number gives 0, and the entry is still kept.
        e.number = fields[0].toInt();
        e.title = fields[1];
        e.tag = fields[2];
        e.detail = fields[3];
        e.name = line.mid(from);
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<SnapshotEntry> readSnapshot(QByteArrayView bytes) { return parseSnapshot(decodeText(bytes)); }

}  // namespace vemo::platform
