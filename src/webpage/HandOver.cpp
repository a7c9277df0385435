/*
 * Hands requests from the web page to the show as files in a shared folder, one at a time for each
 * kind, and follows each to its outcome. submit only records a request as Waiting; tick, called
 * again and again, moves it through step to Written and Handed, then to Taken, Refused or Done.
 * Each change of state is saved in the journal, from which load rebuilds the list, so load belongs
 * before the first submit. The queue snapshot tells whether a reservation was taken, and an answer
 * file tells the same of a change.
 */
#include "webpage/HandOver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>

#include "platform/FileOps.h"
#include "platform/QueueSnapshot.h"
#include "platform/RequestFiles.h"
#include "platform/RequestNote.h"
#include "platform/TextFile.h"

namespace vemo::webpage {

// ---- the real file system ----

bool DiskFiles::exists(const QString& path) { return QFileInfo::exists(path); }

Result<QByteArray> DiskFiles::read(const QString& path) { return platform::readBytes(path); }

// When the file's parent is neverMade_, nothing is created and the write that follows fails if the
// folder is absent. Otherwise a share that is not mounted would be replaced by a local folder of
// the same name. cleanPath makes "/a/b/" and "/a/b" compare equal.
void DiskFiles::makeFolderOf(const QString& path) const
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!neverMade_.isEmpty() && QDir::cleanPath(folder) == QDir::cleanPath(neverMade_))
        return;
    QDir().mkpath(folder);
}

// Used for the journal and the notes, which are replaced in place under their final names. The
// request itself goes through writePlain to a temporary name and is then renamed.
Status DiskFiles::writeWhole(const QString& path, const QByteArray& bytes)
{
    makeFolderOf(path);
    return platform::writeBytesAtomic(path, bytes);
}

namespace {

// The reason of a failed write in the operator's words, from the system's error number.
QString writeFailure(int error, const QString& fallback)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT: return QStringLiteral("ディスクの空きがありません");
    case EROFS: return QStringLiteral("読み取り専用になっています");
    case EACCES:
    case EPERM: return QStringLiteral("書き込む権限がありません");
    case ENOENT:
    case ENOTDIR: return QStringLiteral("フォルダーがありません（作れません）");
    // An errno of 0, when no system call reported a failure, ends here too, and Qt's own text is
    // shown.
    default: return fallback;
    }
}

}  // namespace

Status DiskFiles::writePlain(const QString& path, const QByteArray& bytes)
{
    makeFolderOf(path);
    QFile file(path);
    // errno keeps its old value when a call succeeds, so it is cleared before each operation; a
    // stale one would pick the wrong message.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Error{writeFailure(errno, file.errorString())};
    errno = 0;
    // QFile buffers, so write can report the full size while the disk is full. Only the flush
    // brings that error out.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return Error{writeFailure(errno, file.errorString())};
    return {};
}

// TargetExists is kept apart from Failed because the caller treats it as a wait, not as an error.
HandOverFiles::Rename DiskFiles::renameNoReplace(const QString& from, const QString& to)
{
    const Status moved = platform::renameNoReplace(from, to);
    if (moved)
        return Rename::Ok;
    return moved.error().is(platform::MoveStatus::TargetExists) ? Rename::TargetExists : Rename::Failed;
}

bool DiskFiles::remove(const QString& path) { return QFile::remove(path); }

// ---- request lines and the snapshot ----

namespace {

// Moves each platform entry into the base part of the page's own type. The wait text keeps its
// default until applyNextUp fills it.
std::vector<SnapshotEntry> withWaits(std::vector<platform::SnapshotEntry> read)
{
    std::vector<SnapshotEntry> entries(read.size());
    for (size_t i = 0; i < read.size(); ++i)
        static_cast<platform::SnapshotEntry&>(entries[i]) = std::move(read[i]);
    return entries;
}

}  // namespace

std::vector<SnapshotEntry> parseSnapshot(const QString& text) { return withWaits(platform::parseSnapshot(text)); }

std::vector<SnapshotEntry> readSnapshot(QByteArrayView bytes) { return withWaits(platform::readSnapshot(bytes)); }

// Finds the entry again after the queue has shifted: among equal entries the one nearest to the
// slot the guest saw. With matches at 2 and 6 and shownSlot 5 the distances are 3 and 1, so 6
// wins; on a tie the lower slot stays. The search starts at 1, which leaves 0 free to mean that
// there is none.
int findQueueSlot(const std::vector<SnapshotEntry>& queue, int number, const QString& name, int shownSlot)
{
    int best = 0;
    for (int slot = 1; slot < int(queue.size()); ++slot) {
        if (queue[size_t(slot)].number != number || queue[size_t(slot)].name != name)
            continue;
        if (best == 0 || std::abs(slot - shownSlot) < std::abs(best - shownSlot))
            best = slot;
    }
    return best;
}

QString waitText(qint64 seconds)
{
    if (seconds < 60)
        return QStringLiteral("まもなく");
    // Rounds to the nearest minute: 89 seconds give 119 / 60 = 1, 90 seconds give 120 / 60 = 2.
    return QStringLiteral("あと約%1分").arg((seconds + 30) / 60);
}

// Each line holds slot, number and start time in seconds, parted by tabs; a line that does not fit
// is skipped and the others still count.
void applyNextUp(std::vector<SnapshotEntry>& queue, const QByteArray& nextUpFile, qint64 nowSecs)
{
    for (const QByteArray& line : nextUpFile.split('\n')) {
        const QList<QByteArray> f = line.trimmed().split('\t');
        if (f.size() != 3)
            continue;
        bool slotOk = false, numberOk = false, startOk = false;
        const int slot = f[0].toInt(&slotOk);
        const int number = f[1].toInt(&numberOk);
        const qint64 start = f[2].toLongLong(&startOk);
        // The number must match the entry now in that slot, since the file and the snapshot may be
        // from different moments. Without this a song would show another one's wait.
        if (!slotOk || !numberOk || !startOk || slot < 1 || slot >= int(queue.size()) || queue[size_t(slot)].number != number)
            continue;
        // A start already past counts as 0 seconds. A start of 1000 with now at 800 gives 200
        // seconds, shown as 3 minutes.
        queue[size_t(slot)].wait = waitText(std::max<qint64>(0, start - nowSecs));
    }
}

// The same bytes go into the request file, into its note and into the check of the answer. The
// result must therefore not change for a request once it is written, which is why step settles the
// slot first.
QByteArray requestFileBytes(const WebRequest& request)
{
    return request.kind == RequestKind::Add ? platform::addSongBytes(request.number, request.name)
                                            : platform::changeSongBytes(request.slot, request.operation);
}

// ---- the journal ----

namespace {

// Version 2 adds the slot of a change request (version 1 kept it in the number column), the
// guest and the form key of a reservation.
constexpr char kJournalHead[] = "vemo-web-journal 2";
// Only load knows this head. saveJournal writes the current one, so an old journal is converted by
// the first save.
constexpr char kJournalHeadV1[] = "vemo-web-journal 1";

// These letters are stored in journals, so changing one would misread files already on disk.
// Waiting and Written differ only in case.
QChar stateLetter(RequestState s)
{
    switch (s) {
    case RequestState::Waiting: return u'w';
    case RequestState::Written: return u'W';
    case RequestState::Handed: return u'h';
    case RequestState::Taken: return u't';
    case RequestState::Refused: return u'r';
    case RequestState::Done: return u'd';
    }
    return u'w';
}

// An unknown letter gives nullopt, which load reports as a damaged journal instead of guessing a
// state.
std::optional<RequestState> stateFromLetter(QStringView s)
{
    if (s.size() != 1)
        return std::nullopt;
    switch (s.at(0).unicode()) {
    case 'w': return RequestState::Waiting;
    case 'W': return RequestState::Written;
    case 'h': return RequestState::Handed;
    case 't': return RequestState::Taken;
    case 'r': return RequestState::Refused;
    case 'd': return RequestState::Done;
    }
    return std::nullopt;
}

// A tab or line break inside a name would add a column or a line, and load refuses a line with the
// wrong number of columns. Each becomes one space, so "a<tab>b" comes back from the journal as "a
// b".
QString oneField(QString text)
{
    for (QChar& c : text)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return text;
}

}  // namespace

// The clock must count milliseconds, as its differences are compared with kUnreadReportMs and
// kRefusalGraceMs. The journal is not read here; that is left to load.
HandOver::HandOver(HandOverFiles& files, std::function<qint64()> clock, QString onlineFolder, QString journalPath)
    : files_(files), clock_(std::move(clock)), folder_(std::move(onlineFolder)), journal_(std::move(journalPath))
{
}

// Replaces whatever was held before. A journal that does not exist is an empty start, not an
// error; one that cannot be read or parsed is an error, and requests_ then holds only the lines
// before the bad one.
Status HandOver::load()
{
    requests_.clear();
    nextId_ = 1;
    if (!files_.exists(journal_))
        return {};
    auto bytes = files_.read(journal_);
    if (!bytes.ok())
        return Error{bytes.error()};
    const QStringList lines = QString::fromUtf8(bytes.value()).split(u'\n', Qt::SkipEmptyParts);
    if (lines.isEmpty() || (lines.first() != QLatin1String(kJournalHead) && lines.first() != QLatin1String(kJournalHeadV1)))
        return Error{QStringLiteral("予約の記録が壊れています：") + journal_};
    const int columns = lines.first() == QLatin1String(kJournalHead) ? 13 : 10;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Empty columns are kept here, unlike empty lines above: a request with no guest and no
        // form key ends in two bare tabs and must still count 13.
        const QStringList f = lines.at(i).split(u'\t');
        // The stored counter keeps an id from being given out again after the request that had it
        // was dropped from the journal.
        if (f.size() == 2 && f.at(0) == QLatin1String("next")) {
            nextId_ = std::max(nextId_, f.at(1).toLongLong());
            continue;
        }
        if (f.size() != columns)
            return Error{QStringLiteral("予約の記録が壊れています（%1 行目）：").arg(i + 1) + journal_};
        WebRequest r;
        bool ok = true;
        r.id = f.at(0).toLongLong(&ok);
        const auto state = stateFromLetter(f.at(2));
        if (!ok || !state || (f.at(1) != QLatin1String("a") && f.at(1) != QLatin1String("c")))
            return Error{QStringLiteral("予約の記録が壊れています（%1 行目）：").arg(i + 1) + journal_};
        r.kind = f.at(1) == QLatin1String("a") ? RequestKind::Add : RequestKind::Change;
        r.state = *state;
        r.number = f.at(3).toInt();
        r.operation = f.at(4).toInt();
        r.created = f.at(5).toLongLong();
        r.handedAt = f.at(6).toLongLong();
        r.seenBefore = f.at(7).toInt();
        r.client = f.at(8);
        r.name = f.at(9);
        if (columns == 13) {
            r.slot = f.at(10).toInt();
            r.guest = f.at(11);
            r.formKey = f.at(12);
        } else if (r.kind == RequestKind::Change) {
            r.slot = r.number;  // written by an older version: the slot as given
            r.number = 0;
        }
        // A highest id of 7 makes the next one 8, even if the stored counter is lower.
        nextId_ = std::max(nextId_, r.id + 1);
        requests_.push_back(std::move(r));
    }
    return {};
}

// Rewrites the whole journal. False means that the file was not written and journalError_ says
// why; callers must then not act as if the new state were recorded.
bool HandOver::saveJournal()
{
    // Finished requests are kept for a while only; pending ones always.
    int finished = 0;
    for (const WebRequest& r : requests_)
        finished += r.finished() ? 1 : 0;
    // Requests stand in the order of submission, so the oldest finished ones go first: two more
    // than kKeptFinished drops the first two. From then on find no longer knows their ids.
    for (auto it = requests_.begin(); finished > kKeptFinished && it != requests_.end();) {
        if (it->finished()) {
            it = requests_.erase(it);
            --finished;
        } else {
            ++it;
        }
    }

    QString text = QLatin1String(kJournalHead) + u'\n';
    text += QStringLiteral("next\t") + QString::number(nextId_) + u'\n';
    for (const WebRequest& r : requests_) {
        // The order of the columns is the order of the indexes in load. slot, guest and formKey
        // stand last, so the first ten keep their places from version 1.
        text += QString::number(r.id) + u'\t' + (r.kind == RequestKind::Add ? u'a' : u'c') + u'\t' +
                stateLetter(r.state) + u'\t' + QString::number(r.number) + u'\t' + QString::number(r.operation) +
                u'\t' + QString::number(r.created) + u'\t' + QString::number(r.handedAt) + u'\t' +
                QString::number(r.seenBefore) + u'\t' + oneField(r.client) + u'\t' + oneField(r.name) + u'\t' + QString::number(r.slot) + u'\t' +
                oneField(r.guest) + u'\t' + oneField(r.formKey) + u'\n';
    }
    const Status written = files_.writeWhole(journal_, text.toUtf8());
    // A successful write clears the error, so problem stops reporting it without any other reset.
    journalError_ = written.ok() ? QString() : written.message();
    return written.ok();
}

// Only one problem is told, the most basic first: without the journal neither submit nor step can
// go on, and without the folder no request can be written. Empty text means that nothing is wrong.
QString HandOver::problem() const
{
    if (!journalError_.isEmpty())
        return QStringLiteral("予約の記録 %1 に書けません：%2").arg(QDir::toNativeSeparators(journal_), journalError_);
    if (folderMissing_)
        return QStringLiteral("オンラインフォルダー %1 がありません（作りません。共有フォルダーがつながっていないか、"
                              "設定のフォルダー名が違うのかもしれません）")
            .arg(QDir::toNativeSeparators(folder_));
    return fileError_;
}

// Gives the path of a request file that has lain unread for at least kUnreadReportMs, or empty
// text. tick keeps the times; if both kinds are late, the reservation is named.
QString HandOver::unreadRequest() const
{
    const qint64 now = clock_();
    for (RequestKind kind : {RequestKind::Add, RequestKind::Change}) {
        const std::optional<qint64> since = unreadSince_[kind == RequestKind::Add ? 0 : 1];
        if (since && now - *since >= kUnreadReportMs)
            return requestPath(kind);
    }
    return {};
}

// Fills in id, state and creation time itself, whatever the caller set. The id is returned only
// once the journal holds the request, so a guest is not given a number that a restart would
// forget. When saving fails, the entry and the id are taken back.
Result<qint64> HandOver::submit(WebRequest request)
{
    request.id = nextId_;
    request.state = RequestState::Waiting;
    request.created = clock_();
    requests_.push_back(request);
    ++nextId_;
    if (!saveJournal()) {
        requests_.pop_back();
        --nextId_;
        return Error{QStringLiteral("予約を記録できません：") + journalError_};
    }
    return request.id;
}

QString HandOver::requestPath(RequestKind kind) const
{
    return folder_ + u'/' + (kind == RequestKind::Add ? platform::kAddSongFile : platform::kChangeSongFile);
}

// The id in the name lets a restarted program find the part file of exactly this request. It lies
// in the target's own folder, so the rename stays within one file system.
QString HandOver::tempPath(qint64 id) const { return folder_ + QStringLiteral("/.web-request-%1.part").arg(id); }

// Read anew on each call, since the show may change it at any time. A missing or unreadable file
// gives an empty list.
std::vector<SnapshotEntry> HandOver::snapshot()
{
    const QString path = platform::snapshotPath(folder_);
    if (!files_.exists(path))
        return {};
    auto bytes = files_.read(path);
    if (!bytes.ok())
        return {};
    return readSnapshot(bytes.value());
}

// Index 0 is counted here too, unlike in findQueueSlot. Both counts that step compares come from
// this method, so they follow the same rule.
int HandOver::countInSnapshot(int number, const QString& name)
{
    int count = 0;
    for (const SnapshotEntry& e : snapshot())
        count += (e.number == number && e.name == name) ? 1 : 0;
    return count;
}

// nullopt means no usable answer yet, and step keeps waiting. An answer counts only with this
// request's id: two changes with the same slot and operation have equal bytes, and an older answer
// could otherwise pass for the new one.
std::optional<RequestState> HandOver::changeAnswer(const WebRequest& r)
{
    const QString path = platform::requestAnswerPath(requestPath(RequestKind::Change));
    if (!files_.exists(path))
        return std::nullopt;
    auto bytes = files_.read(path);
    if (!bytes.ok())
        return std::nullopt;
    const auto answer = platform::readRequestNote(bytes.value(), requestFileBytes(r));
    if (!answer || answer->value(platform::kNoteId) != QString::number(r.id))
        return std::nullopt;
    const QString result = answer->value(platform::kAnswerResult);
    if (result == platform::kAnswerDone)
        return RequestState::Done;
    if (result == platform::kAnswerMoved)
        return RequestState::Refused;
    return std::nullopt;
}

// A taken target is no error: the part file stays, and the Written state tries again when the name
// is free.
void HandOver::rename(const QString& temp, const QString& target)
{
    if (files_.renameNoReplace(temp, target) == HandOverFiles::Rename::Failed)
        fileError_ = QStringLiteral("%1 を %2 にできません").arg(QDir::toNativeSeparators(temp), QDir::toNativeSeparators(target));
    else
        fileError_.clear();
}

// Moves the oldest unfinished request of one kind on by one state. True means that a new state was
// recorded and another step may follow at once; false means that there is nothing to do, that it
// must wait, or that something failed and a later tick tries again.
bool HandOver::step(RequestKind kind)
{
    // The lane's head: its oldest request that is not finished. A reservation stays the head
    // until the snapshot has told whether the show took it, so that the next one's count of
    // equal snapshot lines starts from a settled snapshot.
    auto head = std::find_if(requests_.begin(), requests_.end(),
                             [kind](const WebRequest& r) { return r.kind == kind && !r.finished(); });
    if (head == requests_.end())
        return false;
    WebRequest& r = *head;
    const QString target = requestPath(kind);
    const QString temp = tempPath(r.id);

    switch (r.state) {
    case RequestState::Waiting: {
        if (folderMissing_)
            return false;  // reported; the request waits for the folder to come back
        if (files_.exists(target))
            return false;  // the show has not read the previous one yet
        if (kind == RequestKind::Change && r.number != 0) {
            // The entry's slot now, just before its file is written.
            const int slot = findQueueSlot(snapshot(), r.number, r.name, r.slot);
            // The entry has left the queue, so the request ends as Refused and no file is written
            // for it.
            if (slot == 0) {
                r.state = RequestState::Refused;
                if (!saveJournal()) {
                    r.state = RequestState::Waiting;
                    return false;
                }
                return true;
            }
            // Must be set before the note is built, because requestFileBytes puts the slot into
            // the bytes that the note is made for.
            r.slot = slot;
            // The entry goes beside the slot, so that the show acts only while it is still there.
            const QString note = platform::requestNotePath(target);
            // An answer to an earlier change is cleared away before the new request can be seen.
            files_.remove(platform::requestAnswerPath(target));
            const Status noted = files_.writeWhole(
                note, platform::requestNoteBytes(requestFileBytes(r), {{platform::kNoteEntryNumber, QString::number(r.number)},
                                                                       {platform::kNoteEntryName, r.name},
                                                                       {platform::kNoteId, QString::number(r.id)}}));
            if (!noted.ok()) {
                fileError_ = QStringLiteral("%1 に書けません：%2").arg(QDir::toNativeSeparators(note), noted.message());
                return false;
            }
        }
        // The phone it came from travels in vemo's note beside the request (written first: the
        // show reads the note when it finds the request). A note of an earlier request goes.
        const QByteArray bytes = requestFileBytes(r);
        const QString notePath = platform::requestNotePath(target);
        if (kind == RequestKind::Add && !r.guest.isEmpty()) {
            const platform::RequestNoteFields note{{QString::fromLatin1(platform::kRequestNoteGuest), r.guest}};
            if (const Status noted = files_.writeWhole(notePath, platform::requestNoteBytes(bytes, note));
                !noted.ok()) {
                fileError_ = QStringLiteral("%1 に書けません：%2").arg(QDir::toNativeSeparators(notePath), noted.message());
                return false;
            }
        } else if (kind == RequestKind::Add && files_.exists(notePath)) {
            files_.remove(notePath);  // a change's note was written above, for its entry
        }
        // Written under the part name first, so that the show cannot find a half-written request
        // under the real one.
        if (const Status written = files_.writePlain(temp, bytes); !written.ok()) {
            fileError_ = QStringLiteral("%1 に書けません：%2").arg(QDir::toNativeSeparators(temp), written.message());
            files_.remove(temp);  // what a full disk left of it
            return false;
        }
        fileError_.clear();
        const RequestState before = r.state;
        const int seenBefore = r.seenBefore;
        r.state = RequestState::Written;
        // Counted before the rename, while the show cannot have seen the request. Counting later
        // could include the new entry itself, and the reservation would then look refused.
        if (kind == RequestKind::Add)
            r.seenBefore = countInSnapshot(r.number, r.name);
        // The journal must say Written before the rename. After a stop between the two, the
        // Written state finds the part file and renames it. With the order turned round, a restart
        // would find Waiting and could hand over the same song twice.
        if (!saveJournal()) {
            r.state = before;
            r.seenBefore = seenBefore;
            return false;
        }
        // The outcome is not needed here: the next step sees from the files whether the part file
        // is still there.
        rename(temp, target);
        unreadSince_[kind == RequestKind::Add ? 0 : 1] = clock_();
        return true;
    }
    case RequestState::Written:
        if (files_.exists(temp)) {
            // Not renamed yet (or the name was taken): rename it while the name is free.
            if (!files_.exists(target))
                rename(temp, target);
            return false;
        }
        if (files_.exists(target))
            return false;  // handed over; the show has not read it yet
        // A change that named its entry waits for the show's answer; one by slot alone is done.
        r.state = kind == RequestKind::Add || r.number != 0 ? RequestState::Handed : RequestState::Done;
        // Both files are gone, so the show has read the request, but the outcome may not be
        // visible yet. The grace period runs from here.
        r.handedAt = clock_();
        if (!saveJournal()) {
            r.state = RequestState::Written;
            return false;
        }
        return true;
    case RequestState::Handed: {
        if (r.handedAt > clock_()) {
            // A time from before the clock went back (a journal of a steady clock before a
            // reboot, or a wall clock set back): counted from now, never waited out.
            r.handedAt = clock_();
        }
        // With seenBefore 1, a reservation is Taken once the snapshot holds 2 equal entries. While
        // it still holds 1 the state stays Handed, and after kRefusalGraceMs it becomes Refused. A
        // change without an answer becomes Done at that point instead.
        const bool graceOver = clock_() - r.handedAt >= kRefusalGraceMs;
        // A change: the show's answer, done or moved (the entry had left the slot; nothing was
        // done). A show that gave none (one that does not answer, or whose write failed) read the
        // request by its slot, as any front end's.
        const RequestState next =
            kind == RequestKind::Change
                ? changeAnswer(r).value_or(graceOver ? RequestState::Done : RequestState::Handed)
            : countInSnapshot(r.number, r.name) > r.seenBefore ? RequestState::Taken
            : graceOver                                         ? RequestState::Refused
                                                                : RequestState::Handed;
        // Nothing is saved while the wait goes on, so a handedAt corrected above stays in memory
        // until another save.
        if (next == RequestState::Handed)
            return false;
        r.state = next;
        if (!saveJournal()) {
            r.state = RequestState::Handed;
            return false;
        }
        return true;
    }
    default:
        return false;
    }
}

// Drives everything and has to be called regularly, as nothing else advances a request. The folder
// is checked first because step relies on folderMissing_; when it may be created, its absence is
// no problem.
void HandOver::tick()
{
    folderMissing_ = !folderMayBeMade_ && !files_.exists(folder_);
    for (RequestKind kind : {RequestKind::Add, RequestKind::Change}) {
        // A request file that waits for the show to read it: since when (reported after a while).
        std::optional<qint64>& since = unreadSince_[kind == RequestKind::Add ? 0 : 1];
        // The time starts when the file is first seen and is dropped when it is gone. A time later
        // than now, after the clock was set back, starts again from now.
        if (!files_.exists(requestPath(kind)))
            since.reset();
        else if (!since || *since > clock_())
            since = clock_();
        // A few steps at most: a finished head lets the next one be written at once.
        for (int i = 0; i < 4 && step(kind); ++i) {
        }
    }
}

// Returns a copy, so the caller keeps the state of this moment, whatever later ticks change.
std::optional<WebRequest> HandOver::find(qint64 id) const
{
    for (const WebRequest& r : requests_)
        if (r.id == id)
            return r;
    return std::nullopt;
}

// Lets a form that is sent twice find the reservation it already made. An empty key must match
// nothing, or the first reservation without a key would be returned.
std::optional<WebRequest> HandOver::findByFormKey(const QString& key) const
{
    if (key.isEmpty())
        return std::nullopt;
    for (const WebRequest& r : requests_)
        if (r.kind == RequestKind::Add && r.formKey == key)
            return r;
    return std::nullopt;
}

// The place among pending requests of the same kind, counted from 1; 0 for an unknown id or one no
// longer pending. With pending reservations 4 and 6 and a change 5 between them, id 6 is at place
// 2.
int HandOver::position(qint64 id) const
{
    const auto r = find(id);
    if (!r || !r->pending())
        return 0;
    int place = 0;
    for (const WebRequest& other : requests_) {
        if (other.kind == r->kind && other.pending())
            ++place;
        if (other.id == id)
            return place;
    }
    return 0;
}

int HandOver::pendingCount(RequestKind kind) const
{
    return int(std::count_if(requests_.begin(), requests_.end(),
                             [kind](const WebRequest& r) { return r.kind == kind && r.pending(); }));
}

// Only reservations count towards a client's total, not changes. The client is compared as plain
// text, so the same address must be passed in the same spelling each time.
int HandOver::pendingFrom(const QString& client) const
{
    return int(std::count_if(requests_.begin(), requests_.end(), [&client](const WebRequest& r) {
        return r.kind == RequestKind::Add && r.pending() && r.client == client;
    }));
}

}  // namespace vemo::webpage
