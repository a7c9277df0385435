#pragma once
// The rules of the song-list upload: the lines of the upload file, the progress captions, the
// account's remote folder.
#include <QString>
#include <functional>
#include <vector>

#include "platform/Result.h"

namespace vemo::web {

// One song of the scanned library as the upload sends it.
struct UploadSong {
    int number = 0;
    QString title;
    QString tag;
    QString detail;
};

// Progress of the upload's scan, as the catalogue scan reports it.
struct UploadScanProgress {
    std::function<void(int count)> collecting;              // phase 1: position in the folder
    std::function<void(const QString& percent)> numbering;  // phase 2: "#00.0"
};

// The scan of the movies folder: the songs in ascending number order, or the message the scan
// stopped with.
using SongListScan = std::function<Result<std::vector<UploadSong>>(
    const QString& appFolder, int numberingMode, const UploadScanProgress& progress)>;

// "101234/Song A/Live/": number, title, tag, detail joined by "/", nothing escaped.
QString uploadLine(const UploadSong& song);

// Window captions while the upload runs.
QString collectingCaption(int count);                  // "(1/5) 12counts"
QString numberingCaption(const QString& pc);           // "(2/5) 05.3%"
QString writingCaption(qsizetype i, qsizetype count);  // "(3/5)33%" for song i (from 0) of count
inline constexpr const char16_t* kUploadingCaption = u"(4/5)Uploading...";
inline constexpr const char16_t* kGetInfoCaption = u"(5/5)Get info";

// The remote folder of an account: "/upload_db/" + accountId.
QString remoteFolderFor(const QString& accountId);

// True when the ID can name a folder below /upload_db/ without leaving it: not empty, not
// ".", and without "/", "\", ".." or control characters.
bool accountIdIsFolderSafe(const QString& accountId);

}  // namespace vemo::web
