#pragma once
// The media analysis file, system/analysis.tsv: the measurement of every song file and of the
// advertisement, keyed by the file's path (its bytes, relative to the application folder), size
// and modification time. This class is its one reader and writer.
//
// Format (UTF-8, lines ended by CR LF), a first line "# vemo media analysis 2", then one line per
// file with TAB-separated fields:
//   path      the relative path's bytes, percent-encoded (bytes outside printable ASCII, '%', TAB)
//   size      bytes
//   mtime     modification time in nanoseconds since the epoch
//   outcome   ok | noaudio | failed
//   loudness  integrated loudness in LUFS ("-inf" for silence; "-" unless ok)
//   peak      true peak in dBTP ("-inf" for silence; "-" unless ok)
//   duration  seconds ("-" when unknown)
//   reason    why a failed file failed (percent-encoded UTF-8), else empty
//   layout    the speakers the file was measured for: stereo | 5.1 ("-" unless ok)
//   track     the audio track that plays, counted from 1 as libmpv counts them (0 unless ok)
//   tracks    every audio track's loudness and true peak, "<LUFS>/<dBTP>", in track order,
//             separated by ","; "-" for a track that could not be decoded ("-" unless ok)
// loudness and peak are those of the track that plays.
// The first version of the file ("# vemo media analysis 1", the first eight fields only: one
// track, measured in its own layout) is still read; its measurements stand until the files are
// measured again (planAnalysis asks for that). Lines that do not parse are dropped (those files
// are measured again). The file is replaced whole (temporary file, flush, rename), always in the
// current version.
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

// True when the entry's measurement holds for a show that plays to `layout`: a file without audio
// or that failed holds for every layout, a measured one for the layout it was measured for.
bool measuredFor(const Measurement& m, AudioLayout layout);

// The key of a file as it stands now (stat by its bytes); nullopt when it is no readable plain file.
std::optional<FileKey> currentFileKey(const QString& appFolder, const QString& absolutePath);

}  // namespace vemo::analysis
