/*
 * Carries out the analyze command, either printing the stored measurements or measuring what is
 * out of date and reporting the outcome. runAnalyzeCommand() checks the arguments and the movies
 * folder and scans the catalogue, then branches. The listing only reads the store; measuring loads
 * it, lets planAnalysis() choose the work and adjust the store, and runs AnalysisRunner on that
 * same store. Results go to out, while usage errors, failures and the redrawn progress line go to
 * err, so the results can be redirected on their own.
 */
#include "analysis/AnalyzeCommand.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

#include "analysis/AnalysisRun.h"
#include "analysis/Levelling.h"
#include "catalogue/CatalogueCommands.h"
#include "catalogue/CatalogueScan.h"
#include "player/PlayerConfig.h"

namespace vemo::analysis {

using catalogue::failure;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;

int usage(QTextStream& err, const QString& message)
{
    err << "vemo analyze: " << message << '\n' << QStringLiteral("詳しくは vemo --help を見てください。\n");
    err.flush();
    return kExitUsage;
}


QString decibels(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("-inf");
    return QString::number(value, 'f', 2);
}

QString progressText(const AnalysisProgress& p)
{
    QString text = QStringLiteral("測定中 %1/%2  %3 曲/秒").arg(p.done).arg(p.total).arg(p.songsPerSecond(), 0, 'f', 1);
    // secondsLeft() is -1 until a first file is done, so the line starts out without a remaining
    // time.
    if (p.secondsLeft() >= 0)
        text += QStringLiteral("  残り %1").arg(formatDuration(p.secondsLeft()));
    return text;
}

int listMeasurements(const QString& home, const catalogue::SongCatalogue& catalogue, QTextStream& out, QTextStream& err)
{
    auto loaded = AnalysisStore::load(home);
    if (!loaded)
        return failure(err, loaded.message());
    const AnalysisStore& store = *loaded;
    const player::PlayerConfig config = player::PlayerConfig::load(home);
    // Writes the row for one file. The lookup uses the file's present size and time, so a song
    // replaced since it was measured is listed as not measured, and so is a file that is missing.
    auto line = [&](const QString& label, const QString& path) {
        out << label;
        const std::optional<FileKey> key = currentFileKey(home, path);
        const AnalysisEntry* e = key ? store.findCurrent(*key) : nullptr;
        if (!e) {
            out << QStringLiteral("\t-\t-\t-\t0.00\t未測定\n");
            return;
        }
        const Measurement& m = e->measurement;
        // With levelling switched off in the player's configuration the gain column shows 0.00,
        // whatever was measured.
        const double gain =
            config.levelling ? levelOf(m, config.loudnessTarget, config.maxGain, config.audioLayout).gain : 0.0;
        const QString duration = m.duration > 0 ? formatDuration(m.duration) : QStringLiteral("-");
        switch (m.outcome) {
        case Measurement::Outcome::Measured:
            out << '\t' << decibels(m.loudness) << '\t' << decibels(m.truePeak) << '\t' << duration << '\t'
                << formatGain(gain);
            {
                QStringList notes;
                // At most one of these two notes appears. Silence is tested first, so a silent
                // file measured for other speakers is only marked as silent.
                if (!std::isfinite(m.loudness))
                    notes << QStringLiteral("無音");
                else if (!measuredFor(m, config.audioLayout) || m.layout.isEmpty())
                    notes << QStringLiteral("測定し直しが必要");
                if (m.tracks.size() > 1) {
                    // Every track's loudness, the one that plays marked.
                    QStringList tracks;
                    // Tracks are counted from 1 while the vector starts at 0. With two tracks of
                    // which the second plays, the note reads "1 -18.50 / *2 -14.20".
                    for (size_t i = 0; i < m.tracks.size(); ++i)
                        tracks << QStringLiteral("%1%2 %3")
                                      .arg(int(i) + 1 == m.track ? QStringLiteral("*") : QString())
                                      .arg(i + 1)
                                      .arg(m.tracks[i].measured ? decibels(m.tracks[i].loudness) : QStringLiteral("-"));
                    notes << QStringLiteral("音声トラック ") + tracks.join(QStringLiteral(" / "));
                }
                if (!notes.isEmpty())
                    out << '\t' << notes.join(QStringLiteral("、"));
            }
            break;
        case Measurement::Outcome::NoAudio:
            out << QStringLiteral("\t-\t-\t") << duration << QStringLiteral("\t0.00\t音声なし");
            break;
        default:
            out << QStringLiteral("\t-\t-\t-\t0.00\tデコードできません: ") << m.reason;
            break;
        }
        out << '\n';
    };
    // The columns' names first, so that the list reads without the manual (and a script skips one line).
    out << QStringLiteral("番号\tLUFS\tdBTP\t長さ\tゲイン(dB)\t備考\n");
    line(QStringLiteral("広告"), advertisementPath(home));
    for (int number : catalogue.occupiedNumbers())
        line(QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0')), catalogue.path(home, number));
    out.flush();
    return kExitOk;
}

}  // namespace

QString formatDuration(double seconds)
{
    // Rounding comes before the split, so no part can show 60: 59.6 becomes 60 and reads 1:00, and
    // 3725.4 reads 1:02:05. Negative input counts as 0.
    const qint64 total = std::llround(std::max(0.0, seconds));
    const qint64 h = total / 3600, m = total / 60 % 60, s = total % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

QString formatGain(double dB)
{
    // Values that would round to zero are caught before a sign is added, so -0.003 does not print
    // as -0.00, nor 0.003 as +0.00.
    if (std::fabs(dB) < 0.005)
        return QStringLiteral("0.00");
    return (dB > 0 ? QStringLiteral("+") : QString()) + QString::number(dB, 'f', 2);
}

int runAnalyzeCommand(const QStringList& args, const AnalyzeOptions& options, QTextStream& out, QTextStream& err)
{
    bool list = false;
    int jobs = defaultJobs();
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == u"--list") {
            list = true;
        } else if (a == u"--jobs" || a.startsWith(u"--jobs=")) {
            QString value;
            if (a == u"--jobs") {
                if (i + 1 >= args.size())
                    return usage(err, QStringLiteral("--jobs に数がありません"));
                // Advances past the value, or the loop would meet it next and refuse it as an
                // extra argument.
                value = args.at(++i);
            } else {
                value = a.mid(7);
            }
            bool ok = false;
            // An empty value, as in "--jobs=", fails the conversion and is a usage error like 0 or
            // 257. When the option is repeated, the last one counts.
            jobs = value.toInt(&ok);
            if (!ok || jobs < 1 || jobs > 256)
                return usage(err, QStringLiteral("--jobs は 1 から 256 までの数です: ") + value);
        } else {
            return usage(err, QStringLiteral("余分な引数: ") + a);
        }
    }
    const QString& home = options.appFolder;
    const QString movies = home + QLatin1String("/movies");
    // Tested before anything is planned: with the folder absent, say on a drive that is not
    // mounted, the library would look empty, and planAnalysis() drops the entries of files that
    // are not in it.
    if (!QFileInfo(movies).isDir())
        return failure(err, QStringLiteral("moviesフォルダがありません: ") + QDir::toNativeSeparators(movies));
    catalogue::SongCatalogue catalogue;
    if (Status scanned = catalogue::load_file(catalogue, home, options.numberingMode); !scanned)
        return failure(err, scanned.message());
    if (list)
        return listMeasurements(home, catalogue, out, err);

    auto loaded = AnalysisStore::load(home);
    if (!loaded)
        return failure(err, loaded.message());
    AnalysisStore store = std::move(loaded).value();
    // The plan and the runner must get the same layout. If they differed, the new measurements
    // would not satisfy measuredFor() and would be planned again on the next run.
    const player::AudioLayout layout = player::PlayerConfig::load(home).audioLayout;
    const AnalysisPlan plan = planAnalysis(catalogue, home, store, layout);
    AnalysisRunner runner(home, store, layout);
    // With nothing to measure, the measurer is not asked and no decoder is needed. run() is still
    // called below, since the plan may have renamed or dropped entries and run() is what saves the
    // store.
    if (!plan.toMeasure.empty()) {
        QString error;
        AnalysisRunner::MeasureFunction measure = options.measurer ? options.measurer(&error) : nullptr;
        if (!measure)
            return failure(err, error.isEmpty() ? QStringLiteral("測定の部品がありません") : error);
        runner.setMeasureFunction(std::move(measure));
    }
    qsizetype shown = 0;
    const Status saved = runner.run(plan, jobs, options.cancel, [&](const AnalysisProgress& p) {
        if (!options.progressLine)
            return;
        const QString text = progressText(p);
        // The carriage return writes over the previous text, and spaces make up for a shorter one:
        // after 40 characters, a text of 37 is followed by 3 spaces.
        err << '\r' << text << QString(std::max<qsizetype>(0, shown - text.size()), u' ');
        shown = text.size();
        err.flush();
    });
    if (options.progressLine && shown > 0) {
        err << '\r' << QString(shown, u' ') << '\r';
        err.flush();
    }
    const AnalysisProgress& p = runner.lastProgress();
    const bool interrupted = options.cancel && options.cancel->load();
    out << QStringLiteral("測定: %1 曲（うちデコードできないもの %2）、変更なし %3、名前の変更 %4、削除 %5、%6 秒（%7 曲/秒）\n")
               .arg(p.done)
               .arg(p.failed)
               .arg(plan.upToDate)
               .arg(plan.renamed)
               .arg(plan.dropped)
               .arg(p.elapsed, 0, 'f', 1)
               .arg(p.songsPerSecond(), 0, 'f', 1);
    // The files that failed in this run, with their reasons.
    for (const AnalysisJob& job : plan.toMeasure) {
        // Looked up by the full key, so an entry left from another size or time of the file is not
        // reported as a failure of this run.
        const AnalysisEntry* e = store.findCurrent(job.key);
        if (e && e->measurement.outcome == Measurement::Outcome::Failed)
            out << QStringLiteral("デコードできません: %1 %2: %3\n")
                       .arg(job.number == kAdvertisementNumber ? QStringLiteral("広告")
                                                               : QStringLiteral("%1").arg(job.number, 6, 10, QLatin1Char('0')),
                            QDir::toNativeSeparators(job.absolutePath), e->measurement.reason);
    }
    out.flush();
    // The summary and the failed files have been written by now, so they appear even when the
    // command ends in a failure. A failed save is reported ahead of an interruption because the
    // interruption message says that the measurements were saved.
    if (!saved)
        return failure(err, saved.message());
    if (interrupted)
        return failure(err, QStringLiteral("中断しました: %1 / %2 曲を測定済みとして保存しました").arg(p.done).arg(p.total));
    return kExitOk;
}

}  // namespace vemo::analysis
