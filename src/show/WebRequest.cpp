#include "show/WebRequest.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <limits>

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
    if (taken.isSet() && mark == taken) {
        // Carried out already; only its deletion is left.
        QFile::remove(platform::requestNotePath(path));
        return QFile::remove(path) ? Read::AlreadyTaken : Read::Failed;
    }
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

void WebRequestPoller::finish(const QString& name)
{
    const QString path = folder_ + u'/' + name;
    QFile::remove(platform::requestNotePath(path));
    QFile::remove(path);
}

void WebRequestPoller::noteFailure(const QString& name, int& failures)
{
    if (++failures < kWebRequestMaxFailures)
        return;
    const QString path = folder_ + u'/' + name;
    QString target = path + QStringLiteral(".bad");
    for (int k = 2; k <= 1000; ++k) {
        const Status moved = platform::renameNoReplace(path, target);
        if (moved || !moved.error().is(platform::MoveStatus::TargetExists))
            break;
        target = path + QStringLiteral(".bad.") + QString::number(k);
    }
    failures = 0;
}

void WebRequestPoller::onOnlineCheckerTick()
{
    if (!hooks_.setlistLoaded || !hooks_.setlistLoaded())
        return;

    QStringList fields;
    platform::RequestNoteFields note;
    RequestMark mark;
    switch (take(kAddSongFile, fields, note, mark, addTaken_)) {
    case Read::Absent:
    case Read::AlreadyTaken:
        addFailures_ = 0;
        break;
    case Read::Failed:
        noteFailure(kAddSongFile, addFailures_);
        return;
    case Read::Done: {
        addFailures_ = 0;
        // The mark is remembered first: the reservation's own write of the recovery file holds it.
        addTaken_ = mark;
        const QString number = requestNumberText(fields.at(0));
        if (!number.isEmpty() && hooks_.reserve)
            hooks_.reserve(number, cleanReserverName(fields.at(1)), note);
        finish(kAddSongFile);
        break;
    }
    }

    QByteArray changeBytes;
    switch (take(kChangeSongFile, fields, note, mark, changeTaken_, &changeBytes)) {
    case Read::Absent:
    case Read::AlreadyTaken:
        changeFailures_ = 0;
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
            // The page waits for this answer once the request file is gone; a failed write leaves
            // it guessing, so it cannot hold the request up.
            const QString path = folder_ + u'/' + kChangeSongFile;
            platform::writeBytesAtomic(platform::requestAnswerPath(path),
                                       platform::requestNoteBytes(changeBytes,
                                                                  {{platform::kNoteId, note.value(platform::kNoteId)},
                                                                   {platform::kAnswerResult,
                                                                    done ? platform::kAnswerDone : platform::kAnswerMoved}}));
        }
        finish(kChangeSongFile);
        break;
    }
    }
}

}  // namespace vemo::show
