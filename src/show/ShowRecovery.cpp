#include "show/ShowRecovery.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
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
constexpr int kVersion = 1;
constexpr int kSlotFields = 7;

QString escapeField(const QString& text)
{
    const auto special = [](QChar c) { return c == u'\\' || c == u'\t' || c == u'\r' || c == u'\n'; };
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
    if (!ok1 || !ok2 || !ok3)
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
    bool remove(const QString& path) override { return QFile::remove(path) || !QFileInfo::exists(path); }
};

}  // namespace

RequestMark requestMark(const QString& path, const QByteArray& bytes)
{
    RequestMark mark;
    struct stat info;
    if (::stat(platform::fileSystemPath(path).constData(), &info) != 0)
        return mark;
    mark.inode = qint64(info.st_ino);
    mark.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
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
    lines << kVersionKey + u'=' + QString::number(kVersion);
    lines << QStringLiteral("volume=") + QString::number(s.volume);
    lines << QStringLiteral("jukebox=") + QString::number(s.jukeboxOn ? 1 : 0);
    lines << QStringLiteral("setlist=") + QString::number(s.setlistSteps) + u',' +
                 QString::number(s.setlistLoaded ? 1 : 0);
    switch (s.running) {
    case RecoveryState::Running::None: lines << QStringLiteral("running=none"); break;
    case RecoveryState::Running::Song:
        lines << QStringLiteral("running=song,") + QString::number(s.positionMs);
        break;
    case RecoveryState::Running::Setlist:
        lines << QStringLiteral("running=setlist,") + QString::number(s.setlistTag);
        break;
    }
    if (s.addRequest.isSet())
        lines << QStringLiteral("request.add=") + markText(s.addRequest);
    if (s.changeRequest.isSet())
        lines << QStringLiteral("request.change=") + markText(s.changeRequest);
    return QByteArray("\xEF\xBB\xBF") + platform::joinLinesCrLf(lines).toUtf8();
}

// The slot lines that follow the head, each ending in CR LF.
QByteArray encodeSlots(const std::vector<QueueEntry>& slots)
{
    QStringList lines;
    lines.reserve(qsizetype(slots.size()));
    for (std::size_t slot = 0; slot < slots.size(); ++slot) {
        const QueueEntry& e = slots[slot];
        lines << QStringLiteral("slot=") + QString::number(slot) + u'\t' + QString::number(e.number) + u'\t' +
                     escapeField(e.title) + u'\t' + escapeField(e.tag) + u'\t' + escapeField(e.detail) + u'\t' +
                     escapeField(e.file) + u'\t' + escapeField(e.note);
    }
    return platform::joinLinesCrLf(lines).toUtf8();
}

}  // namespace

QByteArray encodeRecovery(const RecoveryState& s) { return encodeHead(s) + encodeSlots(s.slots); }

QByteArray RecoveryStore::encode(const RecoveryState& state)
{
    if (!slotLines_ || slotLines_->slots != state.slots)
        slotLines_ = SlotLines{state.slots, encodeSlots(state.slots)};
    return encodeHead(state) + slotLines_->bytes;
}

Result<RecoveryState> decodeRecovery(const QByteArray& bytes)
{
    const QStringList lines = platform::splitLines(platform::decodeText(bytes));
    if (lines.isEmpty() || !lines.first().startsWith(kVersionKey + u'='))
        return damaged(QStringLiteral("先頭行"));
    bool ok = false;
    const int version = lines.first().mid(kVersionKey.size() + 1).toInt(&ok);
    if (!ok || version < 1)
        return damaged(QStringLiteral("版"));
    RecoveryState s;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1);
        if (key == QLatin1String("volume")) {
            s.volume = value.toInt(&ok);
            if (!ok)
                s.volume = -1;
        } else if (key == QLatin1String("jukebox")) {
            s.jukeboxOn = value == QLatin1String("1");
        } else if (key == QLatin1String("setlist")) {
            const QStringList f = value.split(u',');
            s.setlistSteps = std::max(0, f.value(0).toInt());
            s.setlistLoaded = f.value(1) == QLatin1String("1");
        } else if (key == QLatin1String("running")) {
            const QStringList f = value.split(u',');
            if (f.value(0) == QLatin1String("song")) {
                s.running = RecoveryState::Running::Song;
                s.positionMs = std::max<qint64>(0, f.value(1).toLongLong());
            } else if (f.value(0) == QLatin1String("setlist")) {
                s.running = RecoveryState::Running::Setlist;
                s.setlistTag = f.value(1).toInt();
            }
        } else if (key == QLatin1String("request.add") || key == QLatin1String("request.change")) {
            const auto mark = readMark(value);
            if (!mark)
                return damaged(key);
            (key == QLatin1String("request.add") ? s.addRequest : s.changeRequest) = *mark;
        } else if (key == QLatin1String("slot")) {
            const QStringList f = value.split(u'\t');
            if (f.size() != kSlotFields || f[0].toInt() != int(s.slots.size()) ||
                int(s.slots.size()) > ReservationQueue::kCapacity)
                return damaged(QStringLiteral("予約 ") + QString::number(s.slots.size()));
            QueueEntry e;
            e.number = f[1].toInt(&ok);
            if (!ok)
                return damaged(QStringLiteral("予約 ") + QString::number(s.slots.size()));
            e.title = unescapeField(f[2]);
            e.tag = unescapeField(f[3]);
            e.detail = unescapeField(f[4]);
            e.file = unescapeField(f[5]);
            e.note = unescapeField(f[6]);
            // Waiting slots are never free; slot 0 may be (nothing started yet).
            if (!s.slots.empty() && e.isEmpty())
                return damaged(QStringLiteral("予約 ") + QString::number(s.slots.size()));
            s.slots.push_back(std::move(e));
        }
    }
    return s;
}

QString recoveryQuestionTitle() { return QStringLiteral("前回のショーの復元"); }

QString recoveryQuestion(const RecoveryState& s)
{
    QString text = QStringLiteral("前回のショーは正しく終了していません。\n\n");
    text += QStringLiteral("予約：") + QString::number(s.reservationCount()) + QStringLiteral("曲\n");
    const QueueEntry none;
    const QueueEntry& zero = s.slots.empty() ? none : s.slots.front();
    if (s.running == RecoveryState::Running::Song && !zero.isEmpty())
        text += QStringLiteral("再生中：") + zero.text() + QStringLiteral("（") +
                QString::number(s.positionMs / 60000) + u':' +
                QStringLiteral("%1").arg(s.positionMs / 1000 % 60, 2, 10, QLatin1Char('0')) + QStringLiteral("）\n");
    else if (s.running == RecoveryState::Running::Setlist && !zero.isEmpty())
        text += QStringLiteral("実行中：") + zero.text() + u'\n';
    else
        text += QStringLiteral("再生中の曲はありません\n");
    text += QStringLiteral("\n予約リストを復元して続けますか？\n（いいえ：空の予約リストで始めます。前回の記録は残します）");
    return text;
}

RecoveryFiles& diskRecoveryFiles()
{
    static DiskFiles files;
    return files;
}

RecoveryStore::RecoveryStore(RecoveryFiles& files) : files_(files) {}

QString RecoveryStore::path() { return platform::appPath(QStringLiteral("system/recovery.txt")); }

Result<std::optional<RecoveryState>> RecoveryStore::read() const
{
    const QString file = path();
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
    lastWritten_ = state;
    return encode(state);
}

void RecoveryStore::written(const Status& status)
{
    if (!status.ok())
        lastWritten_.reset();
}

bool RecoveryStore::remove()
{
    forget();
    return removeFile();
}

Result<QString> RecoveryStore::setAside(const QDateTime& now)
{
    lastWritten_.reset();
    const QString base = platform::appPath(QStringLiteral("system/recovery-")) + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base + QStringLiteral(".txt");
    for (int k = 2; k <= 1000; ++k) {
        const Status moved = files_.renameNoReplace(path(), target);
        if (moved.ok())
            return target;
        if (!moved.error().is(platform::MoveStatus::TargetExists))
            return moved.error();
        target = base + u'-' + QString::number(k) + QStringLiteral(".txt");
    }
    return Error{QStringLiteral("復元ファイルを退避できません")};
}

}  // namespace vemo::show
