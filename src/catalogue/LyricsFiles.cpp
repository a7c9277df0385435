/*
 * Maps a video's path under movies to the same folder and name under lyrics, then probes the disk
 * for each extension. Paths are cleaned first, then compared and cut as bytes. A path of the wrong
 * shape returns before any probe.
 */
#include "catalogue/LyricsFiles.h"

#include <QByteArray>
#include <QDir>
#include <sys/stat.h>

#include "platform/FileOps.h"

namespace vemo::catalogue {

namespace {

bool isRegularFile(const QByteArray& path)
{
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QByteArray cleanBytes(const QString& path) { return platform::fileSystemPath(QDir::cleanPath(path)); }

}  // namespace

SongLyrics lyricsFor(const QString& appFolder, const QString& mediaPath)
{
    SongLyrics result;
    // The slash is added after cleaning, so a sibling such as "movies2" does not match.
    const QByteArray movies = cleanBytes(appFolder + QStringLiteral("/movies")) + '/';
    const QByteArray media = cleanBytes(mediaPath);
    if (!media.startsWith(movies))
        return result;
    const QByteArray relative = media.mid(movies.size());  // <folder>/<name>.<ext>
    const qsizetype slash = relative.indexOf('/');
    if (slash <= 0 || relative.indexOf('/', slash + 1) >= 0 || slash == relative.size() - 1)
        return result;
    result.song = true;
    QByteArray base = relative;
    const qsizetype dot = base.lastIndexOf('.');
    // Skips dots in the folder ("a.b/c") and one opening the name ("a/.mp4": slash 1, dot 2).
    if (dot > slash + 1)
        base.truncate(dot);
    const QByteArray stem = cleanBytes(appFolder + QStringLiteral("/lyrics")) + '/' + base + '.';
    for (const char* extension : kLyricsExtensions) {
        // Tries ass, ASS, srt, SRT; the first regular file wins.
        for (const QByteArray& ext : {QByteArray(extension), QByteArray(extension).toUpper()}) {
            if (isRegularFile(stem + ext)) {
                result.file = platform::pathText(stem + ext);
                return result;
            }
        }
    }
    return result;
}

}  // namespace vemo::catalogue
