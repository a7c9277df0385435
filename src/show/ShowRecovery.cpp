/*
 * Turns a show's state into the text of the recovery file and back, and decides when that file is
 * written, renamed or removed. Encoding joins a head, the slot lines and a tail; RecoveryStore
 * keeps the encoded slot lines between calls, so a change of position alone costs little. Decoding
 * reads line by line, gathers paths and reservers on the side, and ties them to their slots once
 * all lines are read. lastWritten_ holds the state last written or handed out for writing, and it
 * is cleared whenever the file may no longer match it. askToRestore() reads the file before the
 * show opens and turns the operator's answer into a decision.
 */
#include "show/ShowRecovery.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <sys/stat.h>

#include "platform/AppFolder.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/TextCodec.h"
#include "platform/TextFile.h"

namespace vemo::show {

namespace {

const QString kVersionKey = QStringLiteral("vemo-recovery");
// Index, number, title, tag, detail, file and note, as encodeSlots() writes them. The reader
// refuses a slot line with any other count, so further data about a slot goes on lines with a key
// of their own.
constexpr int kSlotFields = 7;
const QByteArray kBom("\xEF\xBB\xBF");

// The path's bytes as text of the file: "%" and the bytes below "!" (tab, line breaks, space) as
// "%XX"; bytes from 0x80 on as they are when the whole is UTF-8, else as "%XX" too.
QString pathField(const QByteArray& bytes)
{
    // Asked once for the whole path: a single byte that is no UTF-8 sends every high byte through
    // the escape, so that what is left always decodes without replacement characters.
    const bool utf8 = bytes.isValidUtf8();
    QByteArray out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // "%" is escaped too, or a name that holds "%20" would come back with a space. "a b%"
        // becomes "a%20b%25".
        if (b <= 0x20 || b == '%' || b == 0x7F || (b >= 0x80 && !utf8)) {
            out += '%';
            // The padding matters for the low bytes: a tab is 9 in hex and must become "%09",
            // since pathBytes() expects two digits.
            out += QByteArray::number(b, 16).rightJustified(2, '0').toUpper();
        } else {
            out += c;
        }
    }
    // A name may begin with the bytes of a byte-order mark: kept as a character.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(out);
}

// The inverse of pathField(): toUtf8() gives back the bytes that were kept as they are, and the
// percent decoding gives back the rest.
QByteArray pathBytes(const QString& field) { return QByteArray::fromPercentEncoding(field.toUtf8()); }

// The lines of the file. The program writes UTF-8 with a byte-order mark, and then each line is
// read on its own: a line whose bytes are no UTF-8 comes back empty with `bad` set, and costs only
// itself. A file without the mark is read as the program's codec reads any text.
struct FileLine {
    QString text;
    bool bad = false;
};
// Each line keeps its place in the result, even a bad or empty one, so that the caller can name a
// line by its number in the file.
std::vector<FileLine> fileLines(const QByteArray& bytes)
{
    std::vector<FileLine> out;
    if (!bytes.startsWith(kBom)) {
        for (const QString& line : platform::splitLines(platform::decodeText(bytes)))
            out.push_back({line, false});
        return out;
    }
    const QByteArrayView body = QByteArrayView(bytes).sliced(kBom.size());
    qsizetype from = 0;
    while (from < body.size()) {
        // Cutting at the byte is sound before the UTF-8 check, because a line feed never occurs
        // inside a multi-byte character.
        qsizetype end = body.indexOf('\n', from);
        if (end < 0)
            end = body.size();
        QByteArrayView line = body.sliced(from, end - from);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isValidUtf8())
            out.push_back({QString::fromUtf8(line), false});
        else
            out.push_back({QString(), true});
        // Steps over the line feed. When the file ends in one, from reaches body.size() and the
        // loop stops without adding an empty last line.
        from = end + 1;
    }
    return out;
}

// Keeps a field free of tabs and line breaks, which divide the fields and lines of the file. The
// backslash is doubled so that a backslash followed by "t" in a title is not read back as a tab.
QString escapeField(const QString& text)
{
    const auto special = [](QChar c) { return c == u'\\' || c == u'\t' || c == u'\r' || c == u'\n'; };
    // Most calls need no escape, and returning the text itself spares the copy.
    if (std::none_of(text.cbegin(), text.cend(), special))
        return text;
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        default: out += c; break;
        }
    }
    return out;
}

// The inverse of escapeField(), and lenient: a lone backslash at the end stays, and a backslash
// before an unknown letter is dropped while the letter is kept.
QString unescapeField(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar n = text.at(++i);
        switch (n.unicode()) {
        case u't': out += u'\t'; break;
        case u'r': out += u'\r'; break;
        case u'n': out += u'\n'; break;
        default: out += n; break;
        }
    }
    return out;
}

// The order is the one readMark() takes apart. None of the four parts can hold a comma, so no
// escape is needed.
QString markText(const RequestMark& m)
{
    return QString::number(m.inode) + u',' + QString::number(m.modifiedNs) + u',' + QString::number(m.size) + u',' +
           QString::fromLatin1(m.digest);
}

std::optional<RequestMark> readMark(const QString& value)
{
    const QStringList f = value.split(u',');
    if (f.size() != 4)
        return std::nullopt;
    bool ok1 = false, ok2 = false, ok3 = false;
    RequestMark m{f[0].toLongLong(&ok1), f[1].toLongLong(&ok2), f[2].toLongLong(&ok3), f[3].toLatin1()};
    // The digest is a SHA-1 in hex.
    const bool digest = m.digest.size() == 40 && std::all_of(m.digest.cbegin(), m.digest.cend(), [](char c) {
                            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                        });
    // Upper-case hex is refused as well: requestMark() writes lower case, and marks are compared
    // byte for byte.
    if (!ok1 || !ok2 || !ok3 || !digest)
        return std::nullopt;
    return m;
}

Error damaged(const QString& what) { return Error{QStringLiteral("復元ファイルが壊れています（") + what + u'）'}; }

class DiskFiles : public RecoveryFiles {
public:
    bool exists(const QString& path) override { return QFileInfo::exists(path); }
    Result<QByteArray> read(const QString& path) override { return platform::readBytes(path, 16 * 1024 * 1024); }
    Status writeWhole(const QString& path, const QByteArray& bytes) override
    {
        return platform::writeBytesAtomic(path, bytes);
    }
    Status renameNoReplace(const QString& from, const QString& to) override
    {
        return platform::renameNoReplace(from, to);
    }
    // Succeeds when the file is gone afterwards, so removing a file that was not there is no
    // failure.
    bool remove(const QString& path) override { return QFile::remove(path) || !QFileInfo::exists(path); }
};

}  // namespace

RequestMark requestMark(const QString& path, const QByteArray& bytes)
{
    RequestMark mark;
    struct stat info;
    // The mark goes back unset, with an empty digest, and encodeHead() then writes no line for it.
    if (::stat(platform::fileSystemPath(path).constData(), &info) != 0)
        return mark;
    mark.inode = qint64(info.st_ino);
    // Whole seconds and the rest in one number of nanoseconds: 1.5 s gives 1500000000.
    mark.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    // Size and digest describe the bytes the caller read, while inode and time describe the file
    // at the path at the moment of this call.
    mark.size = qint64(bytes.size());
    mark.digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
    return mark;
}

namespace {

// The file's first lines, with the byte-order mark: UTF-8, which the program's codec reads as
// UTF-8 (the file is written every few seconds, and the CP932 round trip would cost more than the
// write).
QByteArray encodeHead(const RecoveryState& s)
{
    QStringList lines;
    // Must stay the first line: decodeRecovery() looks for the version there and nowhere else.
    lines << kVersionKey + u'=' + QString::number(kRecoveryVersion);
    lines << QStringLiteral("volume=") + QString::number(s.volume);
    lines << QStringLiteral("jukebox=") + QString::number(s.jukeboxOn ? 1 : 0);
    lines << QStringLiteral("setlist=") + QString::number(s.setlistSteps) + u',' +
                 QString::number(s.setlistLoaded ? 1 : 0);
    // The position goes out with a song and the tag with a setlist entry; in the other states
    // those two values are not saved.
    switch (s.running) {
    case RecoveryState::Running::None: lines << QStringLiteral("running=none"); break;
    case RecoveryState::Running::Song:
        lines << QStringLiteral("running=song,") + QString::number(s.positionMs);
        break;
    case RecoveryState::Running::Setlist:
        lines << QStringLiteral("running=setlist,") + QString::number(s.setlistTag);
        break;
    }
    // An unset mark has to be left out. Written as "0,0,-1," it would fail readMark() and be
    // reported to the operator as a damaged line.
    if (s.addRequest.isSet())
        lines << QStringLiteral("request.add=") + markText(s.addRequest);
    if (s.changeRequest.isSet())
        lines << QStringLiteral("request.change=") + markText(s.changeRequest);
    return QByteArray("\xEF\xBB\xBF") + platform::joinLinesCrLf(lines).toUtf8();
}

// The slot lines that follow the head, with the lines of each slot's file and reserver, each
// ending in CR LF: the bulk of the file, made again only when the queue changed.
QByteArray encodeSlots(const RecoveryState& s)
{
    QStringList lines;
    lines.reserve(qsizetype(s.slots.size()));
    // An empty slot 0 gets its line too, so the indexes in the file are the positions in the
    // vector.
    for (std::size_t slot = 0; slot < s.slots.size(); ++slot) {
        const QueueEntry& e = s.slots[slot];
        lines << QStringLiteral("slot=") + QString::number(slot) + u'\t' + QString::number(e.number) + u'\t' +
                     escapeField(e.title) + u'\t' + escapeField(e.tag) + u'\t' + escapeField(e.detail) + u'\t' +
                     escapeField(e.file) + u'\t' + escapeField(e.note);
        if (const QByteArray path = s.slotPath(slot); !path.isEmpty())
            lines << QStringLiteral("slot.path=") + QString::number(slot) + u'\t' + pathField(path);
    }
    for (std::size_t slot = 0; slot < s.slots.size(); ++slot) {
        const QueueEntry& e = s.slots[slot];
        // Left out when there is nothing to tell; the reader then leaves the entry's round and
        // guest as they were built.
        if (e.round > 0 || !e.guest.isEmpty())
            lines << QStringLiteral("slot.reserver=") + QString::number(slot) + u'\t' + QString::number(e.round) +
                         u'\t' + escapeField(e.guest);
    }
    return platform::joinLinesCrLf(lines).toUtf8();
}

// The rotation's rounds, after the slots.
QByteArray encodeTail(const RecoveryState& s)
{
    QStringList lines;
    if (s.lastRound > 0)
        lines << QStringLiteral("rotation=") + QString::number(s.lastRound);
    // Name and guest are free text and are escaped like the slot fields; the round comes first as
    // a plain number.
    for (const RotationTurn& t : s.turns)
        lines << QStringLiteral("rotation.turn=") + QString::number(t.round) + u'\t' + escapeField(t.reserver.name) +
                     u'\t' + escapeField(t.reserver.guest);
    return lines.isEmpty() ? QByteArray() : platform::joinLinesCrLf(lines).toUtf8();
}

}  // namespace

// The head must come first, as it carries the byte-order mark and the version line. The same three
// parts, in the same order, make up RecoveryStore::encode().
QByteArray encodeRecovery(const RecoveryState& s) { return encodeHead(s) + encodeSlots(s) + encodeTail(s); }

QByteArray RecoveryStore::encode(const RecoveryState& state)
{
    // Slots and slotPaths are all that encodeSlots() reads from the state, so comparing these two
    // is enough. If it comes to read another member, that member must join this test, or the file
    // will keep old lines.
    if (!slotLines_ || slotLines_->slots != state.slots || slotLines_->paths != state.slotPaths)
        slotLines_ = SlotLines{state.slots, state.slotPaths, encodeSlots(state)};
    return encodeHead(state) + slotLines_->bytes + encodeTail(state);
}

Result<RecoveryState> decodeRecovery(const QByteArray& bytes)
{
    const std::vector<FileLine> lines = fileLines(bytes);
    // Without a sound first line nothing else in the file is trusted. This is also where an empty
    // file ends.
    if (lines.empty() || lines.front().bad || !lines.front().text.startsWith(kVersionKey + u'='))
        return damaged(QStringLiteral("先頭行"));
    bool ok = false;
    // Skips the key and its "=": the key has 13 characters, so the number starts at position 14.
    const int version = lines.front().text.mid(kVersionKey.size() + 1).toInt(&ok);
    if (!ok || version < 1)
        return damaged(QStringLiteral("版"));
    if (version > kRecoveryVersion)
        return Error{QStringLiteral("復元ファイルはこのvemoより新しい版のものです（ファイルの版 ") +
                     QString::number(version) + QStringLiteral("、読める版 ") + QString::number(kRecoveryVersion) +
                     QStringLiteral(" まで）")};
    RecoveryState s;
    // Counts refused lines as well as accepted ones, and starts at -1 so that slot 0 can pass.
    int lastIndex = -1;                 // the slot index of the last slot line read
    std::vector<int> indexOfSlot;       // per slot of s.slots: its index in the file
    std::vector<std::pair<int, QByteArray>> paths;  // slot.path lines: index in the file, bytes
    std::vector<std::pair<int, QStringList>> reservers;  // slot.reserver lines: index in the file, fields
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const QString& line = lines[i].text;
        if (lines[i].bad) {
            // The key of such a line is unknown, so its number, counted from 1, is all the
            // operator can be told.
            s.damaged << QStringLiteral("%1 行目").arg(i + 1);
            continue;
        }
        // The first "=" divides key and value, so a title may contain more of them. Lines without
        // one are skipped silently.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1);
        if (key == QLatin1String("volume")) {
            s.volume = value.toInt(&ok);
            // toInt() gives 0 on failure, which would pass for a real volume; -1 means not known.
            if (!ok)
                s.volume = -1;
        } else if (key == QLatin1String("jukebox")) {
            s.jukeboxOn = value == QLatin1String("1");
        } else if (key == QLatin1String("setlist")) {
            const QStringList f = value.split(u',');
            // value() gives an empty string for a missing part, so a short line reads as 0 steps
            // and not loaded.
            s.setlistSteps = std::max(0, f.value(0).toInt());
            s.setlistLoaded = f.value(1) == QLatin1String("1");
        } else if (key == QLatin1String("running")) {
            // The last line of the key holds, as a whole.
            const QStringList f = value.split(u',');
            s.running = RecoveryState::Running::None;
            s.positionMs = 0;
            s.setlistTag = 0;
            if (f.value(0) == QLatin1String("song")) {
                s.running = RecoveryState::Running::Song;
                s.positionMs = std::max<qint64>(0, f.value(1).toLongLong());
            } else if (f.value(0) == QLatin1String("setlist")) {
                s.running = RecoveryState::Running::Setlist;
                s.setlistTag = f.value(1).toInt();
            }
        } else if (key == QLatin1String("request.add") || key == QLatin1String("request.change")) {
            // A mark that does not read is no mark: the request file, if still there, is taken.
            if (const auto mark = readMark(value))
                (key == QLatin1String("request.add") ? s.addRequest : s.changeRequest) = *mark;
            else
                s.damaged << key;
        } else if (key == QLatin1String("slot")) {
            const QStringList f = value.split(u'\t');
            bool indexOk = false;
            const int index = f.value(0).toInt(&indexOk);
            QueueEntry e;
            bool numberOk = false;
            if (f.size() == kSlotFields) {
                e.number = f[1].toInt(&numberOk);
                e.title = unescapeField(f[2]);
                e.tag = unescapeField(f[3]);
                e.detail = unescapeField(f[4]);
                e.file = unescapeField(f[5]);
                e.note = unescapeField(f[6]);
            }
            // Slot 0 may be free (nothing started yet), a waiting slot never is; slots go up.
            const bool waiting = index > 0;
            // Slot 0 comes on top of the waiting slots, so up to kCapacity + 1 entries are taken.
            const bool full = int(s.slots.size()) > ReservationQueue::kCapacity;
            // Requiring a higher index than the last one also settles duplicates: of two lines for
            // slot 2 the first counts and the second is reported.
            if (f.size() != kSlotFields || !indexOk || !numberOk || index < 0 || index <= lastIndex || full ||
                (waiting && e.isEmpty())) {
                QString what = indexOk ? QStringLiteral("予約 ") + QString::number(index)
                                       : QStringLiteral("%1 行目").arg(i + 1);
                // The title is looked for even when the field count is wrong, so that the operator
                // can recognise the song that was lost.
                const QString title = f.size() > 2 ? unescapeField(f[2]) : QString();
                if (!title.isEmpty())
                    what += u' ' + title;
                s.damaged << what;
                // A refused line still uses up its index, so a later line with the same or a lower
                // one is refused too. A negative index never gets past this test.
                if (indexOk && index > lastIndex)
                    lastIndex = index;
                continue;
            }
            // Without the empty entry the first waiting song would slip into slot 0 and count as
            // the one on air.
            if (s.slots.empty() && waiting) {
                s.slots.emplace_back();  // slot 0's line did not read: nothing is on air
                indexOfSlot.push_back(0);
            }
            lastIndex = index;
            s.slots.push_back(std::move(e));
            indexOfSlot.push_back(index);
        } else if (key == QLatin1String("slot.path")) {
            // A line without a tab, or with nothing before it, gives no path and no entry in
            // damaged; the slot itself is still restored.
            const qsizetype tab = value.indexOf(u'\t');
            const int index = value.left(tab).toInt(&ok);
            if (tab > 0 && ok)
                paths.emplace_back(index, pathBytes(value.mid(tab + 1)));
        } else if (key == QLatin1String("slot.reserver")) {
            const QStringList f = value.split(u'\t');
            // The conversion stands before the test of ok because it is what sets ok. The fields
            // wait in the list until all slots are known.
            if (f.size() == 3 && f[0].toInt(&ok) >= 0 && ok)
                reservers.push_back({f[0].toInt(), f});
            else
                s.damaged << key;
        } else if (key == QLatin1String("rotation")) {
            s.lastRound = std::max(0, value.toInt());
        } else if (key == QLatin1String("rotation.turn")) {
            const QStringList f = value.split(u'\t');
            if (f.size() != 3) {
                s.damaged << key;
                continue;
            }
            const int round = f[0].toInt();
            // A round that is zero, negative or no number gives no turn.
            if (round > 0)
                s.turns.push_back({Reserver{unescapeField(f[1]), unescapeField(f[2])}, round});
        }
    }
    // Matched after the loop, so a path line may stand before its slot line. The resize gives each
    // slot an entry, empty where the file names no path.
    if (!paths.empty()) {
        s.slotPaths.resize(s.slots.size());
        for (const auto& [index, path] : paths) {
            const auto at = std::find(indexOfSlot.begin(), indexOfSlot.end(), index);
            // The path of a refused slot is dropped here and does not fall to the song that moved
            // up into its position. With two path lines for one slot the later one holds.
            if (at != indexOfSlot.end() && !s.slots[std::size_t(at - indexOfSlot.begin())].isEmpty())
                s.slotPaths[std::size_t(at - indexOfSlot.begin())] = path;
        }
    }
    // Reservers are matched in the same way, by the index in the file; a round that does not read
    // becomes 0.
    for (const auto& [index, f] : reservers) {
        const auto at = std::find(indexOfSlot.begin(), indexOfSlot.end(), index);
        if (at == indexOfSlot.end() || s.slots[std::size_t(at - indexOfSlot.begin())].isEmpty())
            continue;
        QueueEntry& e = s.slots[std::size_t(at - indexOfSlot.begin())];
        e.round = std::max(0, f[1].toInt());
        e.guest = unescapeField(f[2]);
    }
    return s;
}

QString recoveryQuestionTitle() { return QStringLiteral("前回のショーの復元"); }

QString recoveryQuestion(const RecoveryState& s)
{
    QString text = QStringLiteral("前回のショーは正しく終了していません。\n\n");
    text += QStringLiteral("予約：") + QString::number(s.reservationCount()) + QStringLiteral("曲\n");
    const QueueEntry none;
    // The empty entry stands in when there are no slots, so the reference is valid for the rest of
    // the function.
    const QueueEntry& zero = s.slots.empty() ? none : s.slots.front();
    // The running state alone is not enough, since slot 0 may be empty after a damaged line. The
    // time is minutes and two-digit seconds: 83000 ms gives 1:23 and 65000 ms gives 1:05.
    if (s.running == RecoveryState::Running::Song && !zero.isEmpty())
        text += QStringLiteral("再生中：") + zero.text() + QStringLiteral("（") +
                QString::number(s.positionMs / 60000) + u':' +
                QStringLiteral("%1").arg(s.positionMs / 1000 % 60, 2, 10, QLatin1Char('0')) + QStringLiteral("）\n");
    else if (s.running == RecoveryState::Running::Setlist && !zero.isEmpty())
        text += QStringLiteral("実行中：") + zero.text() + u'\n';
    else
        text += QStringLiteral("再生中の曲はありません\n");
    if (!s.damaged.isEmpty())
        text += QStringLiteral("読めない行（戻せません）：") + s.damaged.join(QStringLiteral("、")) + u'\n';
    // The three choices described here must match what askToRestore() does for Yes, No and
    // Dismissed.
    text += QStringLiteral("\n予約リストを復元して続けますか？\n"
                           "（はい：続けます）\n"
                           "（いいえ：空の予約リストで始めます。前回の記録は別の名前で残します）\n"
                           "（Esc・×：今回は空の予約リストで始めます。次に起動したときにもう一度たずねます）");
    return text;
}

RecoveryFiles& diskRecoveryFiles()
{
    static DiskFiles files;
    return files;
}

// Only a reference is kept, so the files object must outlive the store; the default one lives
// until the program ends.
RecoveryStore::RecoveryStore(RecoveryFiles& files) : files_(files) {}

QString RecoveryStore::path() { return platform::appPath(QStringLiteral("system/recovery.txt")); }

Result<std::optional<RecoveryState>> RecoveryStore::read() const
{
    const QString file = path();
    // No file is the normal case after a show that was ended properly, and not an error. Reading
    // does not set lastWritten_, so the first write of a new store goes out.
    if (!files_.exists(file))
        return std::optional<RecoveryState>();
    auto bytes = files_.read(file);
    if (!bytes.ok())
        return bytes.error();
    auto state = decodeRecovery(bytes.value());
    if (!state.ok())
        return state.error();
    return std::optional<RecoveryState>(std::move(state).value());
}

Status RecoveryStore::write(const RecoveryState& state, bool force)
{
    if (!force && lastWritten_ && *lastWritten_ == state)
        return {};
    // Cleared before the write and set again on success, so after a failure the next call writes
    // even when the state has not changed.
    lastWritten_.reset();
    const Status written = files_.writeWhole(path(), encode(state));
    if (written.ok())
        lastWritten_ = state;
    return written;
}

std::optional<QByteArray> RecoveryStore::bytesToWrite(const RecoveryState& state, bool force)
{
    if (!force && lastWritten_ && *lastWritten_ == state)
        return std::nullopt;
    // Recorded before the bytes reach the disk, so the same state is not handed out twice while a
    // write is under way. The caller therefore has to pass the result to written(). Neither this
    // member nor the cached slot lines are guarded by a lock: bytesToWrite(), written() and
    // forget() belong on one thread.
    lastWritten_ = state;
    return encode(state);
}

void RecoveryStore::written(const Status& status)
{
    // If a newer state was handed out meanwhile, it is forgotten too; that costs at most one more
    // write of the same state.
    if (!status.ok())
        lastWritten_.reset();
}

bool RecoveryStore::remove()
{
    // Without this, a later write of the same state would be taken as done already and the file
    // would not come back.
    forget();
    return removeFile();
}

namespace {

// system/recovery-YYYYMMDD-hhmmss.txt, then with -2, -3 ... added.
QString asideName(const QDateTime& now, int k)
{
    const QString base =
        platform::appPath(QStringLiteral("system/recovery-")) + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The first try has no number: k = 1 gives the plain name, k = 2 adds "-2".
    return k < 2 ? base + QStringLiteral(".txt") : base + u'-' + QString::number(k) + QStringLiteral(".txt");
}

}  // namespace

Result<QString> RecoveryStore::setAside(const QDateTime& now)
{
    // The file is about to leave its path, so the next write must go out whatever the state is.
    lastWritten_.reset();
    for (int k = 1; k <= 1000; ++k) {
        const QString target = asideName(now, k);
        // The rename itself finds out whether the name is free, so nothing can take it between a
        // check and the move.
        const Status moved = files_.renameNoReplace(path(), target);
        if (moved.ok())
            return target;
        // Only a taken name is worth another try; other errors end the loop at once.
        if (!moved.error().is(platform::MoveStatus::TargetExists))
            return moved.error();
    }
    return Error{QStringLiteral("復元ファイルを退避できません")};
}

Result<QString> RecoveryStore::keepCopy(const QDateTime& now)
{
    // Read once, so each try would write the same content. lastWritten_ stays as it is, because
    // the file at path() is not touched.
    auto bytes = files_.read(path());
    if (!bytes.ok())
        return bytes.error();
    for (int k = 1; k <= 1000; ++k) {
        const QString target = asideName(now, k);
        // writeWhole() replaces an existing file, so a taken name has to be passed over before the
        // write.
        if (files_.exists(target))
            continue;
        const Status written = files_.writeWhole(target, bytes.value());
        if (!written.ok())
            return written.error();
        return target;
    }
    return Error{QStringLiteral("復元ファイルの写しを残せません")};
}

RestoreDecision askToRestore(RecoveryStore& store, platform::Dialogs& dialogs, const QDateTime& now)
{
    auto found = store.read();
    // Covers a failed read, a damaged head and a newer version alike. The file is moved away
    // before the show starts to write to the same path, and the message says where it went or why
    // it could not be moved.
    if (!found.ok()) {
        QString text = QStringLiteral("前回のショーの復元ファイルを読み込めません。空の予約リストで始めます。\n") +
                       found.message();
        if (auto aside = store.setAside(now); aside.ok())
            text += QStringLiteral("\nファイルは次の名前で残しました：") + platform::nativePath(aside.value());
        else
            text += u'\n' + aside.message();
        dialogs.showError(text);
        return {};
    }
    if (!found.value())
        return {};
    switch (dialogs.askYesNoOrDismiss(recoveryQuestionTitle(), recoveryQuestion(*found.value()),
                                      platform::MessageIcon::Question, platform::Preselect::Yes)) {
    case platform::Answer::Yes: return {*found.value(), false};
    // Here the file is not moved; fileLeft tells the caller that it is still in place and must not
    // be overwritten by the new show.
    case platform::Answer::Dismissed: return {std::nullopt, true};
    case platform::Answer::No: break;
    }
    // A failed rename is shown to the operator, but the show starts empty all the same.
    if (auto aside = store.setAside(now); !aside.ok())
        dialogs.showError(aside.message());
    return {};
}

}  // namespace vemo::show
