/*
 * Turns measurements into the lines of the analysis file and back, and answers lookups by path.
 * parse() reads each line into an entry, handing the track fields to parseTracks(), and
 * serialize() writes the entries out; load() and save() add the disk access. Writing and reading
 * use paired field helpers, so a change to how a field is written has to be matched in how it is
 * read. Lookups rely on currentFileKey() building the same key for an unchanged file every time:
 * the path selects the entry, while size and time decide whether it still holds.
 */
#include "analysis/AnalysisStore.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <sys/stat.h>

#include "platform/FileOps.h"
#include "platform/TextFile.h"

namespace vemo::analysis {

namespace {

constexpr char kHeader[] = "# vemo media analysis 2";
constexpr char kHeaderFirst[] = "# vemo media analysis 1";
// Bytes kept as they are in the path and reason fields: printable ASCII except '%'.
const QByteArray kKeep = QByteArrayLiteral("!\"#$&'()*+,-./:;<=>?@[\\]^_`{|}~ ");

// A TAB, CR or LF in a name becomes %09, %0D or %0A, so a field cannot break the lines and columns
// that parse() splits on. '%' has to be encoded too, or fromPercentEncoding() could not reverse
// the result: "100%.mp4" is written as "100%25.mp4".
QByteArray encodeField(const QByteArray& bytes) { return bytes.toPercentEncoding(kKeep); }

QByteArray number(double value)
{
    // Negative infinity stands for silence and needs the exact spelling parseNumber() looks for.
    // Finite values keep two decimals, so -14.204 comes back from the file as -14.2.
    if (std::isinf(value))
        return value < 0 ? QByteArrayLiteral("-inf") : QByteArrayLiteral("inf");
    return QByteArray::number(value, 'f', 2);
}

bool parseNumber(const QByteArray& field, double* out)
{
    if (field == "-inf") {
        *out = -HUGE_VAL;
        return true;
    }
    bool ok = false;
    *out = field.toDouble(&ok);
    return ok && std::isfinite(*out);
}

// The layout, track and tracks fields of a measured file.
bool parseTracks(const QByteArray& layout, const QByteArray& track, const QByteArray& tracks, Measurement* m)
{
    player::AudioLayout parsed;
    if (!player::parseAudioLayout(QString::fromLatin1(layout), &parsed))
        return false;
    // The name is stored in the spelling of audioLayoutName(), because measuredFor() compares
    // layouts as text.
    m->layout = player::audioLayoutName(parsed);
    bool ok = false;
    m->track = track.toInt(&ok);
    if (!ok)
        return false;
    // The position in the list is the track number, so a track that could not be decoded still
    // takes its place: "-14.20/-1.00,-,-18.50/-3.00" gives three tracks, and the second keeps
    // measured at false.
    for (const QByteArray& field : tracks.split(',')) {
        TrackLoudness t;
        if (field != "-") {
            const qsizetype slash = field.indexOf('/');
            if (slash < 0 || !parseNumber(field.left(slash), &t.loudness) || !parseNumber(field.mid(slash + 1), &t.truePeak))
                return false;
            t.measured = true;
        }
        m->tracks.push_back(t);
    }
    // The track that plays is one of them, and the figures of the line are its own.
    if (m->track < 1 || m->track > int(m->tracks.size()) || !m->tracks[size_t(m->track - 1)].measured)
        return false;
    const TrackLoudness& playing = m->tracks[size_t(m->track - 1)];
    // Compared as the text that gets written, so agreement to two decimals is enough. Editing the
    // figures in only one of the two places makes the line fail, and the file is then measured
    // again.
    return number(playing.loudness) == number(m->loudness) && number(playing.truePeak) == number(m->truePeak);
}

}  // namespace

bool measuredFor(const Measurement& m, AudioLayout layout)
{
    // A measurement carried over from the first version has an empty layout, which equals no
    // layout name, so it does not hold for any layout.
    return m.outcome != Measurement::Outcome::Measured || m.layout == player::audioLayoutName(layout);
}

QString AnalysisStore::filePath(const QString& appFolder) { return appFolder + QStringLiteral("/system/analysis.tsv"); }

Result<AnalysisStore> AnalysisStore::load(const QString& appFolder)
{
    const QString path = filePath(appFolder);
    // Before the first run there is no file yet. Treating that as an error would stop the callers,
    // which give up when load() fails, before anything was measured.
    if (!QFile::exists(path))
        return AnalysisStore{};
    auto bytes = platform::readBytes(path, 512LL * 1024 * 1024);
    if (!bytes)
        return bytes.error();
    return parse(*bytes);
}

AnalysisStore AnalysisStore::parse(const QByteArray& bytes)
{
    AnalysisStore store;
    qsizetype at = 0;
    bool first = true;
    int version = 2;
    while (at < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', at);
        // A last line without a newline is still read, up to the end of the data.
        if (end < 0)
            end = bytes.size();
        QByteArrayView line(bytes.constData() + at, end - at);
        at = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (first) {
            first = false;
            if (line == QByteArrayView(kHeaderFirst))
                version = 1;
            else if (line != QByteArrayView(kHeader))
                return store;  // another format: everything is measured again
            continue;
        }
        const QList<QByteArray> f = line.toByteArray().split('\t');
        // The header's version fixes the exact count. An empty reason field still counts, since
        // split() keeps empty parts, while a blank line gives a single field and is skipped.
        if (f.size() != (version == 1 ? 8 : 11))
            continue;
        AnalysisEntry e;
        e.key.path = QByteArray::fromPercentEncoding(f[0]);
        bool sizeOk = false, timeOk = false;
        e.key.size = f[1].toLongLong(&sizeOk);
        e.key.mtimeNs = f[2].toLongLong(&timeOk);
        if (e.key.path.isEmpty() || !sizeOk || !timeOk)
            continue;
        Measurement& m = e.measurement;
        if (f[3] == "ok") {
            m.outcome = Measurement::Outcome::Measured;
            if (!parseNumber(f[4], &m.loudness) || !parseNumber(f[5], &m.truePeak))
                continue;
        } else if (f[3] == "noaudio") {
            m.outcome = Measurement::Outcome::NoAudio;
        } else if (f[3] == "failed") {
            m.outcome = Measurement::Outcome::Failed;
            m.reason = QString::fromUtf8(QByteArray::fromPercentEncoding(f[7]));
        } else {
            continue;
        }
        if (f[6] != "-" && !parseNumber(f[6], &m.duration))
            continue;
        // "-": measured by the first version, carried over as it stood.
        if (version >= 2 && m.outcome == Measurement::Outcome::Measured && f[8] != "-" &&
            !parseTracks(f[8], f[9], f[10], &m))
            continue;
        // When a path occurs on two lines the later one wins, because insert() replaces the
        // earlier entry.
        store.entries_.insert(e.key.path, std::move(e));
    }
    return store;
}

QByteArray AnalysisStore::serialize() const
{
    // In path order, so that the file does not change when nothing did.
    QList<QByteArray> paths = entries_.keys();
    std::sort(paths.begin(), paths.end());
    QByteArray out;
    out.reserve(64 + paths.size() * 96);
    out += kHeader;
    out += "\r\n";
    for (const QByteArray& path : paths) {
        const AnalysisEntry& e = entries_[path];
        const Measurement& m = e.measurement;
        out += encodeField(path);
        out += '\t';
        out += QByteArray::number(e.key.size);
        out += '\t';
        out += QByteArray::number(e.key.mtimeNs);
        out += '\t';
        switch (m.outcome) {
        case Measurement::Outcome::Measured:
            out += "ok\t" + number(m.loudness) + '\t' + number(m.truePeak);
            break;
        case Measurement::Outcome::NoAudio:
            out += "noaudio\t-\t-";
            break;
        // Failed files come here. Cancelled does not reach this point: put() turns it away and
        // parse() never produces it.
        default:
            out += "failed\t-\t-";
            break;
        }
        out += '\t';
        out += m.duration > 0 ? QByteArray::number(m.duration, 'f', 3) : QByteArrayLiteral("-");
        out += '\t';
        if (m.outcome == Measurement::Outcome::Failed)
            out += encodeField(m.reason.toUtf8());
        // The track number is checked against the list because parseTracks() refuses a line whose
        // playing track is not in it.
        if (m.outcome == Measurement::Outcome::Measured && !m.layout.isEmpty() && m.track >= 1 &&
            m.track <= int(m.tracks.size())) {
            out += '\t' + m.layout + '\t' + QByteArray::number(m.track) + '\t';
            for (size_t i = 0; i < m.tracks.size(); ++i) {
                if (i > 0)
                    out += ',';
                const TrackLoudness& t = m.tracks[i];
                out += t.measured ? number(t.loudness) + '/' + number(t.truePeak) : QByteArrayLiteral("-");
            }
        } else if (m.outcome == Measurement::Outcome::Measured) {
            // Measured by the first version: one track in its own layout. Kept as it was read,
            // until the file is measured again.
            const QByteArray figures = number(m.loudness) + '/' + number(m.truePeak);
            out += "\t-\t0\t" + figures;
        } else {
            out += "\t-\t0\t-";
        }
        out += "\r\n";
    }
    return out;
}

Status AnalysisStore::save(const QString& appFolder) const
{
    QDir().mkpath(appFolder + QStringLiteral("/system"));  // a library laid out without it yet
    return platform::writeBytesAtomic(filePath(appFolder), serialize());
}

const AnalysisEntry* AnalysisStore::find(const QByteArray& path) const
{
    const auto it = entries_.constFind(path);
    return it == entries_.constEnd() ? nullptr : &it.value();
}

const AnalysisEntry* AnalysisStore::findCurrent(const FileKey& key) const
{
    const AnalysisEntry* e = find(key.path);
    return e && e->key.size == key.size && e->key.mtimeNs == key.mtimeNs ? e : nullptr;
}

void AnalysisStore::put(AnalysisEntry entry)
{
    if (entry.measurement.outcome == Measurement::Outcome::Cancelled)
        return;
    // Copied out before the move, so that the hash key does not depend on an entry that has
    // already been moved from.
    const QByteArray path = entry.key.path;
    entries_.insert(path, std::move(entry));
}

bool AnalysisStore::remove(const QByteArray& path) { return entries_.remove(path) > 0; }

std::optional<FileKey> currentFileKey(const QString& appFolder, const QString& absolutePath)
{
    const QByteArray bytes = platform::fileSystemPath(absolutePath);
    struct stat st {};
    // stat() follows symbolic links, so a link to a plain file counts, with the size and time of
    // its target.
    if (::stat(bytes.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    QByteArray home = platform::fileSystemPath(appFolder);
    // Without the slash, a home of "/srv/vemo" would also match "/srv/vemo2/a.mp4" and cut it to
    // "2/a.mp4". A file outside the home folder keeps its whole path as the key.
    if (!home.endsWith('/'))
        home += '/';
    FileKey key;
    key.path = bytes.startsWith(home) ? bytes.mid(home.size()) : bytes;
    key.size = st.st_size;
    // The seconds are widened to 64 bits before the multiplication: 5 s and 7 ns give 5000000007.
    key.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return key;
}

}  // namespace vemo::analysis
