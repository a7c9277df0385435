/*
 * Plays the setlist through against a catalogue of its own and reports the outcome line by line,
 * without a running show. checkSetlist builds that catalogue, plans the lines with planSetlist,
 * then applies the steps in order and asks queueVerdict about each, counting the accepted ones as
 * waiting. The order matters, since a step's verdict depends on the catalogue writes and the count
 * left by the steps before it. runCheckSetlistCommand wraps this for the command line and turns
 * the report into output and an exit status.
 */
#include "show/SetlistCheck.h"

#include <QFileInfo>

#include "catalogue/CatalogueDatabase.h"
#include "catalogue/CatalogueScan.h"
#include "catalogue/SongCatalogue.h"
#include "platform/AppFolder.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/TextFile.h"
#include "show/Setlist.h"
#include "show/SetlistQueueRule.h"

namespace vemo::show {

namespace {

using catalogue::SongCatalogue;

// The catalogue as Process_Load builds it for the start mode.
Status buildCatalogue(SongCatalogue& catalogue, const SetlistCheckOptions& o)
{
    switch (platform::catalogueSource(o.startMode, catalogue::catalogueDatabaseExists(o.appFolder))) {
    case platform::CatalogueSource::Database: return catalogue::load_database(catalogue, o.appFolder, o.numberingMode);
    case platform::CatalogueSource::Scan: return catalogue::load_file(catalogue, o.appFolder, o.numberingMode);
    case platform::CatalogueSource::None: break;
    }
    // The default Status lets the check go on with an empty catalogue, to which the setlist's own
    // print and start entries are still added.
    return {};  // no catalogue: every number is refused as not registered
}

QString commandText(const SetlistStep& step)
{
    const SetlistCommand& c = step.command;
    switch (c.kind) {
    case SetlistCommandKind::Play:
    case SetlistCommandKind::PlayTitled:
        return QStringLiteral("play ") + c.number;
    case SetlistCommandKind::Print:
        return QStringLiteral("print %1 t=%2 c=%3").arg(step.entryNumber).arg(c.seconds, c.colour);
    case SetlistCommandKind::Start:
    case SetlistCommandKind::StartMusic: {
        QString text = QStringLiteral("start %1 %2:%3").arg(step.entryNumber).arg(c.hour, c.minute);
        const int hh = c.hour.toInt();
        const int mm = c.minute.toInt();
        // Shows the clock time that an hour or minute out of range amounts to, wrapped at one day:
        // 24:00 reads as 00:00, and 25:70 is 1570 minutes, less 1440 leaves 130, so 02:10.
        if (hh > 23 || mm > 59) {
            const int minutes = (hh * 60 + mm) % (24 * 60);
            text += QStringLiteral(" (read as %1:%2)")
                        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
        }
        return text;
    }
    case SetlistCommandKind::None:
        break;
    }
    return {};
}

QString refusalText(QueueVerdict verdict, long long number)
{
    switch (verdict) {
    case QueueVerdict::Ignored:
        // planSetlist numbers print lines upwards from 1000, so 1100 is what the 101st print line
        // gets; it earns a message of its own because the cause is the number of print lines.
        if (number == kSetlistLastPrint + 1)
            return QStringLiteral("refused: the queue takes print entries 1000 to 1099 only (100 print lines)");
        return QStringLiteral("refused: not a number the queue takes");
    case QueueVerdict::NotRegistered:
        // 999999 asks for a random draw, so being unavailable here means that the pool of
        // automatically numbered songs is empty, not that a song is missing.
        if (number == 999999)
            return QStringLiteral("refused: no automatically numbered song to draw");
        return QStringLiteral("refused: no song with this number");
    case QueueVerdict::Full:
        return QStringLiteral("refused: the queue is full (%1 waiting)").arg(kQueueCapacity);
    case QueueVerdict::Accepted:
        break;
    }
    return {};
}

}  // namespace

SetlistCheckReport checkSetlist(const SetlistCheckOptions& o)
{
    SetlistCheckReport report;
    const QString path = setlistPath(o.appFolder);
    if (!QFileInfo(path).isFile()) {
        report.failure = QStringLiteral("no setlist: %1").arg(platform::nativePath(path));
        report.exitCode = 1;
        return report;
    }
    auto fileLines = platform::readLines(path);
    if (!fileLines.ok()) {
        report.failure = fileLines.message();
        report.exitCode = 1;
        return report;
    }

    // A local catalogue takes the titles and entries the steps write, so they vanish with the
    // check.
    SongCatalogue catalogue;
    const Status built = buildCatalogue(catalogue, o);
    if (!built.ok()) {
        report.failure = built.message();
        report.exitCode = 1;
        return report;
    }

    const SetlistPlan plan = planSetlist(fileLines.value());
    QStringList out;
    // Fills in a default for the lines that were read, so that out[i] belongs to line i; the loop
    // over the steps replaces the entries of lines that hold a command.
    for (int i = 0; i < plan.lines.size(); ++i)
        out << QString::number(i + 1) + QStringLiteral("\tno command");

    // Starts from an empty queue and never goes down: the check assumes that nothing is played or
    // removed while the setlist loads.
    int waiting = 0;
    for (const SetlistStep& step : plan.steps) {
        // Has to come before the occupied() test below, because a print or start number is
        // registered by this very write.
        applySetlistStep(step, catalogue);
        const long long number = static_cast<long long>(platform::leadingNumber(step.reserveText));
        const bool random = queueNumberKind(number) == QueueNumberKind::RandomSong;
        // A random draw needs a non-empty pool; other numbers are tested against the catalogue's
        // range first, so occupied() is not asked about a slot outside it.
        const bool available = random ? !catalogue.autoNumbers().empty()
                                      : number >= 0 && number < catalogue::kCatalogueSlots
                                            && catalogue.occupied(int(number));
        const QueueVerdict verdict = queueVerdict(number, available, waiting);

        QString text = commandText(step);
        const SetlistCommand& c = step.command;
        if (verdict == QueueVerdict::Accepted) {
            // Refused steps take no place, so they do not bring the later ones closer to a full
            // queue.
            ++waiting;
            switch (c.kind) {
            case SetlistCommandKind::Play:
            case SetlistCommandKind::PlayTitled:
                // The title is read after the step's write, so a title given in the setlist shows
                // here. A random draw has no title to show yet.
                text += u' ' + (random ? QStringLiteral("(a random song)") : catalogue.title(int(number)));
                break;
            case SetlistCommandKind::Print:
                text += u' ' + c.text;
                break;
            case SetlistCommandKind::StartMusic: {
                const QString music = setlistMusicPath(o.appFolder, c.text);
                text += u' ' + platform::nativePath(music);
                // A missing music file is noted in the line but leaves the exit code alone, since
                // the entry still enters the queue.
                if (!platform::pathInfo(music).isFile)
                    text += QStringLiteral(" (file not found)");
                break;
            }
            default:
                break;
            }
        } else {
            text += u' ' + refusalText(verdict, number);
            report.exitCode = 1;
        }
        out[step.lineIndex] = QString::number(step.lineIndex + 1) + u'\t' + text;
    }

    const QStringList all = fileLines.value();
    for (int i = int(plan.lines.size()); i < all.size(); ++i) {
        QString text = QString::number(i + 1) + QStringLiteral("\tignored: beyond line %1").arg(kSetlistMaxLines);
        if (parseSetlistLine(all.at(i)).kind != SetlistCommandKind::None) {
            text += QStringLiteral(" (holds a command)");
            report.exitCode = 1;
        }
        out << text;
    }
    report.lines = out;
    return report;
}

int runCheckSetlistCommand(const QStringList& args, const SetlistCheckOptions& options, QTextStream& out,
                           QTextStream& err)
{
    // Extra arguments end the command before the setlist is looked at, with status 2 to set them
    // apart from a check that found problems.
    if (!args.isEmpty()) {
        err << QStringLiteral("vemo check-setlist: 余分な引数: ") << args.join(u' ') << '\n'
            << QStringLiteral("詳しくは vemo --help を見てください。\n");
        err.flush();
        return 2;
    }
    const SetlistCheckReport report = checkSetlist(options);
    // The failure text, not the exit code, tells a check that could not run from one with refused
    // lines, as both give 1. Nothing goes to out in that case.
    if (!report.failure.isEmpty()) {
        QString message = report.failure;
        // Keeps the line ends to LF, also when the message text carries CR LF.
        message.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        err << message << '\n';
        err.flush();
        return report.exitCode;
    }
    for (const QString& line : report.lines)
        out << line << '\n';
    out.flush();
    return report.exitCode;
}

}  // namespace vemo::show
