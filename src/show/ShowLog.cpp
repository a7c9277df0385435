/*
 * Turns the events of a show into tab-separated lines and parses such lines back. The event calls
 * go through append(), which stamps the time, formats the line and either writes it at once or
 * posts it to the queue set by writeThrough(). Either way the result reaches written(), which
 * keeps the last error and reports a run of failures once.
 */
#include "show/ShowLog.h"

#include <utility>

#include "platform/AppFolder.h"
#include "platform/QueueSnapshot.h"
#include "platform/WriteQueue.h"

namespace vemo::show {

namespace {

// Shared by writing and parsing: after a change here, times in lines written earlier would no
// longer parse.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// A tab inside a field would shift the fields after it, and a line break would split the record.
// Each such character becomes one space, so CR LF leaves two.
QString oneField(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return out;
}

}  // namespace

QString formatShowLogLine(const ShowLogLine& l)
{
    // A number of 0 leaves its field empty but keeps the tab, so the title stays the fourth field.
    return l.at.toString(kTimeFormat) + u'\t' + QString::fromLatin1(showLogEventName(l.event)) + u'\t' +
           (l.number > 0 ? QString::number(l.number) : QString()) + u'\t' + oneField(l.title) + u'\t' +
           oneField(l.reserver) + u'\t' + oneField(l.reason);
}

std::optional<ShowLogLine> parseShowLogLine(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    const auto r = parseShowLogRecord(bytes);
    if (!r)
        return std::nullopt;
    ShowLogLine l;
    l.at = QDateTime::fromString(QString::fromLatin1(r->at), kTimeFormat);
    l.event = r->event;
    l.number = r->number;
    l.title = QString::fromUtf8(r->title);
    l.reserver = QString::fromUtf8(r->reserver);
    l.reason = QString::fromUtf8(r->reason);
    return l;
}

ShowLog::ShowLog(std::function<QDateTime()> clock, FailureReport failed, std::unique_ptr<ShowLogWriter> writer)
    : clock_(std::move(clock)), failed_(std::move(failed)), writer_(std::move(writer))
{
    if (!clock_)
        clock_ = [] { return QDateTime::currentDateTime(); };
    if (!writer_)
        writer_ = std::make_unique<ShowLogFile>();
}

QString ShowLog::path() { return platform::appPath(QStringLiteral("system/") + QLatin1String(kShowLogName)); }

Status ShowLog::append(ShowLogEvent event, const QueueEntry& entry, const QString& reason)
{
    ShowLogLine l;
    // Taken when the event is appended, so a line that waits in the queue still bears the time of
    // its event.
    l.at = clock_();
    l.event = event;
    l.number = entry.number;
    l.title = entry.title;
    l.reserver = platform::reserverName(entry.note);
    l.reason = reason;
    QByteArray bytes = (formatShowLogLine(l) + u'\n').toUtf8();
    // The posted calls hold plain pointers to the writer and to this log, so both must live until
    // the queue has finished with them.
    if (queue_) {
        // The writer stays the queue's: every line goes through it, so it is only ever used on
        // the queue's thread, one line after the other.
        queue_->post([writer = writer_.get(), at = l.at, bytes = std::move(bytes)] { return writer->append(at, bytes); },
                     [this](const Status& status) { written(status); });
        return {};
    }
    return written(writer_->append(l.at, bytes));
}

Status ShowLog::written(const Status& written)
{
    if (written.ok()) {
        lastError_.clear();
        failureTold_ = false;
        return written;
    }
    lastError_ = QStringLiteral("ショーログを書けません ＞ ") + written.message();
    // The exchange comes first, so the flag is set even without a report function. Of three
    // failures in a row only the first is told; a success resets the flag.
    if (!std::exchange(failureTold_, true) && failed_)
        failed_(lastError_);
    return Error{written.code(), lastError_};
}

void ShowLog::showStarted() { append(ShowLogEvent::ShowStart); }
void ShowLog::showEnded() { append(ShowLogEvent::ShowEnd); }
// The count travels in the reason field, 12 entries as "12"; the empty entry supplies no number or
// title.
void ShowLog::restored(int entries) { append(ShowLogEvent::Restore, {}, QString::number(entries)); }
void ShowLog::songStarted(const QueueEntry& entry) { append(ShowLogEvent::Start, entry); }
void ShowLog::songFinished(const QueueEntry& entry) { append(ShowLogEvent::Finish, entry); }
void ShowLog::songSkipped(const QueueEntry& entry, const QString& reason)
{
    append(ShowLogEvent::Skip, entry, reason);
}
void ShowLog::songFailed(const QueueEntry& entry, const QString& reason) { append(ShowLogEvent::Fail, entry, reason); }
void ShowLog::advertisement() { append(ShowLogEvent::Advert); }
void ShowLog::setlistEntry(const QueueEntry& entry) { append(ShowLogEvent::Setlist, entry); }

}  // namespace vemo::show
