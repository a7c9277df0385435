/*
 * Builds the texts of the song-list upload and the account's remote folder, without keeping any
 * state. accountIdIsFolderSafe has to accept an ID before remoteFolderFor gets it, because that
 * function joins it unchecked.
 */
#include "web/SongListUpload.h"

#include "platform/Format.h"

namespace vemo::web {

QString uploadLine(const UploadSong& song)
{
    return platform::sixDigits(song.number) + u'/' + song.title + u'/' + song.tag + u'/'
           + song.detail;
}

QString collectingCaption(int count)
{
    return QStringLiteral("(1/5) ") + QString::number(count) + QStringLiteral("counts");
}

QString numberingCaption(const QString& percent)
{
    return QStringLiteral("(2/5) ") + percent + u'%';
}

QString writingCaption(qsizetype i, qsizetype count)
{
    // Integer division rounds down: song 0 of 3 gives 33, and the last song gives exactly 100. The
    // test on count avoids dividing by zero.
    const qsizetype percent = count > 0 ? (i + 1) * 100 / count : 100;
    return QStringLiteral("(3/5)") + QString::number(percent) + u'%';
}

QString remoteFolderFor(const QString& accountId)
{
    return QStringLiteral("/upload_db/") + accountId;
}

bool accountIdIsFolderSafe(const QString& accountId)
{
    // ".." is refused anywhere, so "a..b" fails too.
    if (accountId.isEmpty() || accountId == u"." || accountId.contains(QStringLiteral("..")))
        return false;
    for (QChar c : accountId) {
        const char16_t u = c.unicode();
        if (u == u'/' || u == u'\\' || u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0)
            || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

}  // namespace vemo::web
