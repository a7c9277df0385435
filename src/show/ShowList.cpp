// The list refresh Process_List: the two columns of the reservation list window and the queue
// snapshot pr_list.db in the online folder.
#include <QDir>
#include <QFile>
#include <QTime>

#include "platform/AppFolder.h"
#include "platform/Format.h"
#include "platform/QueueSnapshot.h"
#include "platform/TextFile.h"
#include "show/ShowController.h"
#include "show/ShowList.h"

namespace vemo::show {

QString listClockTitle(const QTime& time)
{
    return u'[' + twoDigits(time.hour()) + u':' + twoDigits(time.minute()) + u':' + twoDigits(time.second()) +
           QStringLiteral("] list - vemo");
}

ShowListPublisher::ShowListPublisher(const ShowState& state, MarqueeBar& bar, const ShowEnvironment& env,
                                     ListWindow& list, platform::WriteQueue& writes,
                                     std::function<void()> saveRecovery)
    : state_(state), bar_(bar), env_(env), list_(list), writes_(writes), saveRecovery(std::move(saveRecovery))
{
}

QString ShowListPublisher::snapshotPath() const { return platform::snapshotPath(state_.onlineFolder); }

QString ShowListPublisher::listColumn(int column) const
{
    const int first = column == 0 ? 0 : 50;
    QString text = column == 0 ? QStringLiteral("予約曲 再生中-49") : QStringLiteral("予約曲 50-99");
    for (int slot = first; slot < first + 50; ++slot) {
        const QueueEntry& entry = state_.queue.at(slot);
        text += QStringLiteral("\r\n") + QString::number(slot) + u'/' +
                (entry.number == 0 ? QString() : platform::displayNumber(entry.number)) + u'/' + entry.title;
    }
    return text;
}

std::vector<platform::SnapshotEntry> ShowListPublisher::snapshotEntries() const
{
    std::vector<platform::SnapshotEntry> entries;
    const int last = state_.queue.count();
    for (int slot = ReservationQueue::kStartedSlot; slot <= last; ++slot) {
        const QueueEntry& entry = state_.queue.at(slot);
        entries.push_back({entry.number, entry.title, entry.tag, entry.detail, platform::snapshotName(entry.note)});
    }
    return entries;
}

void ShowListPublisher::Process_List()
{
    if (env_.settingsEntry.listShown() && !list_.isVisible())
        list_.showWindow();
    if (list_.isVisible())
        list_.setColumns(listColumn(0), listColumn(1));

    // The file's bytes are made here, from the queue as it stands; the writer only writes them.
    const QString path = snapshotPath();
    writes_.post(
        // Only the default online folder is the program's to make; a configured one that is
        // missing (an unmounted share) stays missing, and the failed write says so on the bar.
        [folder = state_.onlineFolder, path, bytes = platform::snapshotBytes(snapshotEntries()),
         ours = QDir::cleanPath(state_.onlineFolder) == QDir::cleanPath(platform::appPath(QStringLiteral("web/vemo")))] {
            if (ours)
                QDir().mkpath(folder);
            return platform::writeBytesAtomic(path, bytes);
        },
        [this, path](const Status& written) { snapshotWritten(written, path); });
    saveRecovery();
}

void ShowListPublisher::snapshotWritten(const Status& written, const QString& path)
{
    // The operator hears of a snapshot that cannot be written once, when writing starts failing,
    // and once more when it works again; in between the queue's own announcements stay on the
    // bar, so the operator still sees which song was taken. Every change still tries to write.
    if (!written.ok()) {
        if (!snapshotFailing_) {
            snapshotFailing_ = true;
            bar_.ShowBarMessage(QStringLiteral("エラー ＞ 予約リストを書き込めません：") + platform::nativePath(path),
                                colours::kRed);
        }
    } else if (snapshotFailing_) {
        snapshotFailing_ = false;
        bar_.ShowBarMessage(QStringLiteral("復旧 ＞ 予約リストを書き込めました：") + platform::nativePath(path),
                            colours::kWhite);
    }
}

void ShowListPublisher::removeSnapshot()
{
    writes_.post([path = snapshotPath()] {
        QFile::remove(path);
        return Status{};
    });
}

}  // namespace vemo::show
