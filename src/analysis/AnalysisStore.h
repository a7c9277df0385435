#pragma once
// The media analysis file, system/analysis.tsv: the measurement of every song file and of the
// advertisement, keyed by the file's path (its bytes, relative to the application folder), size
// and modification time. This class is its one reader and writer.
//
// Format (UTF-8, lines ended by CR LF), a first line "# vemo media analysis 1", then one line per
// file with TAB-separated fields:
//   path      the relative path's bytes, percent-encoded (bytes outside printable ASCII, '%', TAB)
//   size      bytes
//   mtime     modification time in nanoseconds since the epoch
//   outcome   ok | noaudio | failed
//   loudness  integrated loudness in LUFS ("-inf" for silence; "-" unless ok)
//   peak      true peak in dBTP ("-inf" for silence; "-" unless ok)
//   duration  seconds ("-" when unknown)
//   reason    why a failed file failed (percent-encoded UTF-8), else empty
// Lines that do not parse are dropped (those files are measured again). The file is replaced
// whole (temporary file, flush, rename).
#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

#include "analysis/MediaMeasure.h"
#include "platform/Result.h"

namespace vemo::analysis {

// What identifies one version of a file.
struct FileKey {
    QByteArray path;  // relative to the application folder, as the file system names it
    qint64 size = 0;
    qint64 mtimeNs = 0;
};

struct AnalysisEntry {
    FileKey key;
    Measurement measurement;  // outcome never Cancelled
};

class AnalysisStore {
public:
    static QString filePath(const QString& appFolder);  // <appFolder>/system/analysis.tsv

    // A missing file is an empty store; a file that cannot be read is an error.
    static Result<AnalysisStore> load(const QString& appFolder);
    static AnalysisStore parse(const QByteArray& bytes);
    QByteArray serialize() const;
    Status save(const QString& appFolder) const;

    // The entry for a path, whatever its size and time.
    const AnalysisEntry* find(const QByteArray& path) const;
    // The entry when it was made for this very version of the file.
    const AnalysisEntry* findCurrent(const FileKey& key) const;
    void put(AnalysisEntry entry);
    bool remove(const QByteArray& path);
    qsizetype size() const { return entries_.size(); }
    const QHash<QByteArray, AnalysisEntry>& entries() const { return entries_; }

private:
    QHash<QByteArray, AnalysisEntry> entries_;
};

// The key of a file as it stands now (stat by its bytes); nullopt when it is no readable plain file.
std::optional<FileKey> currentFileKey(const QString& appFolder, const QString& absolutePath);

}  // namespace vemo::analysis
