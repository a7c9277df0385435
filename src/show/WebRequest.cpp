#include "show/WebRequest.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <sys/stat.h>

#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/TextFile.h"

namespace vemo::show {

namespace {

// A request is one short line; anything much larger is not a request.
constexpr qint64 kMaxRequestBytes = 64 * 1024;

// A field that begins with a number (after blanks and a sign).
bool holdsNumber(const QString& field)
{
    static const QRegularExpression number(QStringLiteral("^[ \\t]*[+-]?[ \\t]*([0-9]|\\.[0-9])"));
    return number.match(field).hasMatch();
}

// The field's numeric value cut to a whole number, limited to the int range.
int wholeNumber(const QString& field)
{
    const double v = std::trunc(platform::leadingNumber(field));
    // The limits are checked on the double, since casting a value outside the int range is
    // undefined: "99999999999" gives 2147483647.
    if (v >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

}  // namespace

QString cleanReserverName(const QString& name)
{
    QString clean;
    clean.reserve(name.size());
    for (QChar c : name) {
        // The two separators are named because Unicode does not class them as control characters,
        // though they break lines too.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            continue;
        clean += c;
    }
    return clean;
}

QString requestNumberText(const QString& field)
{
    if (!holdsNumber(field))
        return {};
    const double v = std::trunc(platform::leadingNumber(field));
    // Going through an integer also turns "-0.5" into "0" rather than "-0". Much larger values
    // would not fit qint64, so they are printed from the double, without an exponent.
    if (std::fabs(v) < 1e15)
        return QString::number(static_cast<qint64>(v));
    return QString::number(v, 'f', 0);
}

WebRequestPoller::WebRequestPoller(Hooks hooks, QObject* parent) : QObject(parent), hooks_(std::move(hooks))
{
    tmr_online_checker.setInterval(1000);
    connect(&tmr_online_checker, &QTimer::timeout, this, &WebRequestPoller::onOnlineCheckerTick);
}

WebRequestPoller::Read WebRequestPoller::take(const QString& name, QStringList& fields,
                                              platform::RequestNoteFields& note, RequestMark& mark,
                                              const RequestMark& taken, QByteArray* requestBytes)
{
    const QString path = folder_ + u'/' + name;
    if (!QFileInfo::exists(path))
        return Read::Absent;
    auto bytes = platform::readBytes(path, kMaxRequestBytes);
    if (!bytes.ok() || bytes.value().isEmpty())
        return Read::Failed;
    mark = requestMark(path, bytes.value());
    if (taken.isSet() && mark == taken)
        return Read::AlreadyTaken;  // only its deletion is left
    note.clear();
    if (auto noteBytes = platform::readBytes(platform::requestNotePath(path), kMaxRequestBytes); noteBytes.ok())
        note = platform::readRequestNote(noteBytes.value(), bytes.value()).value_or(platform::RequestNoteFields{});
    const std::optional<QStringList> read = platform::requestFileFields(bytes.value());
    if (!read)
        return Read::Failed;
    fields = *read;
    if (requestBytes)
        *requestBytes = bytes.value();
    if (fields.size() < 2)
        return Read::Failed;  // perhaps still being written
    // A file that cannot be told apart from the next one is not acted on: it could be done twice.
    if (!mark.isSet())
        return Read::Failed;
    return Read::Done;
}

void WebRequestPoller::write(platform::WriteQueue::Work work, platform::WriteQueue::Done done)
{
    if (writes_) {
        writes_->post(std::move(work), std::move(done));
        return;
    }
    const Status status = work();
    if (done)
        done(status);
}

void WebRequestPoller::finish(const QString& name, const RequestMark& mark, bool& deleting, int& failures)
{
    const QString path = folder_ + u'/' + name;
    deleting = true;
    write(
        [path, mark] {
            // Only the file that was taken: another one the front end has put in its place
            // meanwhile is the next request (a front end that did not wait for the deletion).
            // The same file written on since counts as the one taken, as it always did.
            struct stat info;
            if (::stat(platform::fileSystemPath(path).constData(), &info) != 0)
                return Status{};
            if (qint64(info.st_ino) != mark.inode)
                return Status{};
            QFile::remove(platform::requestNotePath(path));
            if (QFile::remove(path) || !QFileInfo::exists(path))
                return Status{};
            return Status{Error{QStringLiteral("cannot delete")}};
        },
        [this, name, &deleting, &failures](const Status& removed) {
            deleting = false;
            if (removed.ok())
                failures = 0;
            else
                noteFailure(name, failures);
        });
}

void WebRequestPoller::noteFailure(const QString& name, int& failures)
{
    if (++failures < kWebRequestMaxFailures)
        return;
    write([path = folder_ + u'/' + name] {
        QString target = path + QStringLiteral(".bad");
        for (int k = 2; k <= 1000; ++k) {
            const Status moved = platform::renameNoReplace(path, target);
            if (moved || !moved.error().is(platform::MoveStatus::TargetExists))
                break;
            target = path + QStringLiteral(".bad.") + QString::number(k);
        }
        return Status{};
    });
    failures = 0;
}

void WebRequestPoller::onOnlineCheckerTick()
{
    if (!hooks_.setlistLoaded || !hooks_.setlistLoaded())
        return;

    QStringList fields;
    platform::RequestNoteFields note;
    RequestMark mark;
    // A file whose deletion the writer has still to do is not looked at again meanwhile.
    switch (addDeleting_ ? Read::Absent : take(kAddSongFile, fields, note, mark, addTaken_)) {
    case Read::Absent:
        if (!addDeleting_)
            addFailures_ = 0;
        break;
    case Read::AlreadyTaken:
        finish(kAddSongFile, mark, addDeleting_, addFailures_);
        break;
    case Read::Failed:
        noteFailure(kAddSongFile, addFailures_);
        return;
    case Read::Done: {
        addFailures_ = 0;
        // The mark is remembered first: the reservation's own write of the recovery file holds it,
        // and the deletion goes to the writer after that write.
        addTaken_ = mark;
        const QString number = requestNumberText(fields.at(0));
        if (!number.isEmpty() && hooks_.reserve)
            hooks_.reserve(number, cleanReserverName(fields.at(1)), note);
        finish(kAddSongFile, mark, addDeleting_, addFailures_);
        break;
    }
    }

    QByteArray changeBytes;
    switch (changeDeleting_ ? Read::Absent : take(kChangeSongFile, fields, note, mark, changeTaken_, &changeBytes)) {
    case Read::Absent:
        if (!changeDeleting_)
            changeFailures_ = 0;
        break;
    case Read::AlreadyTaken:
        finish(kChangeSongFile, mark, changeDeleting_, changeFailures_);
        break;
    case Read::Failed:
        noteFailure(kChangeSongFile, changeFailures_);
        return;
    case Read::Done: {
        changeFailures_ = 0;
        changeTaken_ = mark;
        bool done = true;
        if (holdsNumber(fields.at(0)) && holdsNumber(fields.at(1))) {
            const int slot = wholeNumber(fields.at(0));
            const double operation = platform::leadingNumber(fields.at(1));
            if (operation == 0 && hooks_.top)
                done = hooks_.top(slot, note);
            else if (operation == 1 && hooks_.del)
                done = hooks_.del(slot, note);
        }
        if (note.contains(platform::kNoteId)) {
            // The page waits for this answer once the request file is gone: written before the
            // deletion (the writer keeps the order). A failed write leaves the page guessing, so
            // it cannot hold the request up.
            const QString answer = platform::requestAnswerPath(folder_ + u'/' + kChangeSongFile);
            const QByteArray bytes = platform::requestNoteBytes(
                changeBytes, {{platform::kNoteId, note.value(platform::kNoteId)},
                              {platform::kAnswerResult, done ? platform::kAnswerDone : platform::kAnswerMoved}});
            write([answer, bytes] { return platform::writeBytesAtomic(answer, bytes); });
        }
        finish(kChangeSongFile, mark, changeDeleting_, changeFailures_);
        break;
    }
    }
}

}  // namespace vemo::show
