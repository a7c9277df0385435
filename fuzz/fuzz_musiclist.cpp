// pord2vemo's song list db/musiclist.txt, read and then migrated for real in the scratch folder:
// the first eight records whose number line is a number get a source video. Whatever the list
// says, every video ends up as <tool>/change_pord2vemo/<two characters>/<title>.flv or stays
// where it was, every record is either moved or reported, and nothing lands outside the tool's
// output folder.
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include "FuzzSupport.h"
#include "migrate/Pord2Vemo.h"

using namespace vemo;
using namespace vemo::migrate;

namespace {

QStringList filesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApplication();
    if (size > 65536)
        return 0;
    const QString root = fuzz::scratch(QStringLiteral("musiclist"));
    const QString pord = root + QStringLiteral("/pord");
    const QString tool = root + QStringLiteral("/tool");
    fuzz::resetFolder(root);
    QDir().mkpath(tool);
    fuzz::writeFile(pord + u'/' + QLatin1String(kSongListPath), fuzz::bytesOf(data, size));

    auto records = readSongList(pord + u'/' + QLatin1String(kSongListPath));
    if (!records.ok())
        fuzz::fail(QStringLiteral("a readable list was refused: ") + records.message());
    int sources = 0;
    for (const PordRecord& r : *records) {
        const auto number = parseSongNumber(r.numberLine);
        if (!number || sources >= 8)
            continue;
        fuzz::writeFile(pord + QStringLiteral("/src/") + QString::number(*number), "video");
        ++sources;
    }
    const QStringList before = filesUnder(pord + QStringLiteral("/src"));

    const MigrationResult result = migrateSongs(*records, pord, tool);
    if (result.songs != records->size())
        fuzz::fail(QStringLiteral("%1 songs counted for %2 records").arg(result.songs).arg(records->size()));

    const QString output = tool + u'/' + QLatin1String(kOutputFolder) + u'/';
    const QStringList moved = filesUnder(tool);
    for (const QString& file : moved) {
        const QString rest = file.mid(output.size());
        if (!file.startsWith(output) || rest.count(u'/') != 1 || !file.endsWith(QStringLiteral(".flv")))
            fuzz::fail(QStringLiteral("a video landed at %1").arg(file));
    }
    const QStringList left = filesUnder(pord + QStringLiteral("/src"));
    if (moved.size() + left.size() != before.size())
        fuzz::fail(QStringLiteral("%1 videos before, %2 moved and %3 left").arg(before.size()).arg(moved.size()).arg(left.size()));
    if (filesUnder(root).size() != moved.size() + left.size() + 1)
        fuzz::fail(QStringLiteral("a file appeared outside the output folder"));
    if (moved.size() + result.failures.size() != records->size())
        fuzz::fail(QStringLiteral("%1 records, %2 moved, %3 reported").arg(records->size()).arg(moved.size()).arg(result.failures.size()));
    return 0;
}
