#pragma once
// The rules a running show must keep after every event, whatever reached it. Shared by the long
// simulated show and the fuzz targets that feed outside input into a show (setlist, web
// requests), which run the show on the fakes of tests/support/ShowStageFakes.h. Header-only, no
// test framework.
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include "platform/TextCodec.h"
#include "platform/TextFile.h"
#include "show/ReservationQueue.h"
#include "show/ShowState.h"

namespace vemo::reliability {

// The snapshot line of one queue slot: number, title, tag, detail and the reserver's name
// (the note without " (予約：" and ")"), separated by "/".
inline QString expectedSnapshotLine(const show::ShowState& st, int slot)
{
    const show::QueueEntry& entry = st.queue.at(slot);
    const QString& note = entry.note;
    QString name;
    if (!note.isEmpty()) {
        const QString head = QStringLiteral(" (予約：");
        if (!note.startsWith(head) || !note.endsWith(u')'))
            return QStringLiteral("<note without the reserver form: %1>").arg(note);
        name = note.mid(head.size(), note.size() - head.size() - 1);
    }
    return QString::number(entry.number) + u'/' + entry.title + u'/' + entry.tag + u'/' + entry.detail + u'/' + name;
}

// Checks the queue rules and the snapshot file. Returns an empty text when all hold, otherwise
// what is wrong. `snapshotPath` may be empty to skip the file.
//  - 0 <= reservationCount <= 99;
//  - slots 1..reservationCount occupied, every slot above free, slot 100 (and 101) empty;
//  - pr_list.db holds exactly one line per slot 0..reservationCount, each matching its slot;
//    it may be missing only while the queue is empty.
inline QString checkShowInvariants(const show::ShowState& st, const QString& snapshotPath)
{
    const int count = st.queue.count();
    if (count < 0 || count > show::ReservationQueue::kCapacity)
        return QStringLiteral("reservationCount %1 outside 0..99").arg(count);
    for (int s = 1; s <= count; ++s)
        if (st.queue.at(s).title.isEmpty())
            return QStringLiteral("slot %1 free below reservationCount %2").arg(s).arg(count);
    for (int s = count + 1; s < show::ReservationQueue::kSlots; ++s)
        if (!st.queue.at(s).title.isEmpty() || st.queue.at(s).number != 0)
            return QStringLiteral("slot %1 occupied above reservationCount %2 (%3 %4)")
                .arg(s)
                .arg(count)
                .arg(st.queue.at(s).number)
                .arg(st.queue.at(s).title);
    if (snapshotPath.isEmpty())
        return {};

    if (!QFileInfo::exists(snapshotPath)) {
        if (count != 0)
            return QStringLiteral("pr_list.db missing with %1 waiting").arg(count);
        return {};
    }
    // Read whole and decoded as the program's readers do (their fixed-size read buffer would cost
    // the sanitizers more than the check itself).
    QFile file(snapshotPath);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("pr_list.db unreadable: %1").arg(file.errorString());
    const QStringList all = platform::splitLines(platform::decodeText(file.readAll()));
    const QStringList* lines = &all;
    if (lines->size() != count + 1)
        return QStringLiteral("pr_list.db has %1 lines for slots 0..%2").arg(lines->size()).arg(count);
    for (int s = 0; s <= count; ++s) {
        const QString want = expectedSnapshotLine(st, s);
        if (lines->at(s) != want)
            return QStringLiteral("pr_list.db line %1 reads \"%2\", the slot holds \"%3\"")
                .arg(s)
                .arg(lines->at(s), want);
    }
    return {};
}

}  // namespace vemo::reliability
