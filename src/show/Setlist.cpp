/*
 * Turns the lines of the setlist file into catalogue entries and reservations. planSetlist makes a
 * plan from the text alone, without touching the catalogue; applySetlistStep then carries out the
 * catalogue write of one step. loadSetlist joins the two and hands each new step's number to the
 * caller's reserve function. Writing and reserving alternate, because several steps may write the
 * same catalogue number.
 */
#include "show/Setlist.h"

#include <QDir>
#include <QFileInfo>

#include "catalogue/SongCatalogue.h"
#include "platform/TextFile.h"

namespace vemo::show {

const std::array<Colour, 10>& setlistColours()
{
    // Red sits in the lowest byte and blue in the highest, the reverse of the RRGGBB notes: 33023
    // is hex 0080FF, which gives red FF, green 80, blue 00.
    static const std::array<Colour, 10> colours{
        16777215,  // 0 白 FFFFFF
        255,       // 1 赤 FF0000
        16711680,  // 2 青 0000FF
        65535,     // 3 黄 FFFF00
        33023,     // 4 橙 FF8000
        65280,     // 5 黄緑 00FF00
        16776960,  // 6 水 00FFFF
        12632319,  // 7 桃 FFC0C0
        16711935,  // 8 紫 FF00FF
        12632256,  // 9 灰 C0C0C0
    };
    return colours;
}

Colour setlistColour(const QString& digit)
{
    // Surrounding blanks are dropped, so " 3 " is yellow, while "12" or an empty text falls
    // through to white.
    const QString d = digit.trimmed();
    if (d.size() == 1 && d.at(0) >= u'0' && d.at(0) <= u'9')
        return setlistColours()[static_cast<size_t>(d.at(0).unicode() - u'0')];
    return setlistColours()[0];
}

SetlistPlan planSetlist(const QStringList& fileLines)
{
    SetlistPlan plan;
    plan.lines = fileLines.mid(0, kSetlistMaxLines);
    plan.ignoredLines = int(fileLines.size() - plan.lines.size());
    int nextPrint = kSetlistFirstPrint;
    for (int i = 0; i < plan.lines.size(); ++i) {
        SetlistStep step;
        step.lineIndex = i;
        step.command = parseSetlistLine(plan.lines.at(i));
        const SetlistCommand& c = step.command;
        switch (c.kind) {
        case SetlistCommandKind::None:
            // Goes on with the next line, so no step is stored; lineIndex therefore can run ahead
            // of the position in steps.
            continue;
        case SetlistCommandKind::Play:
            step.reserveText = c.number;
            break;
        case SetlistCommandKind::PlayTitled: {
            step.reserveText = c.number;
            // Only a song number takes a title: above 899999 the catalogue ends, and below
            // 100000 a title would overwrite the setlist's own entries.
            const int n = c.number.toInt();
            // Outside the song range the title is dropped, but the number is still reserved as for
            // a plain play.
            if (n >= catalogue::kFirstSongNumber && n <= catalogue::kLastSongNumber) {
                step.write = SetlistStep::Write::Title;
                step.entryNumber = n;
                step.title = c.text;
            }
            break;
        }
        case SetlistCommandKind::Print:
            step.write = SetlistStep::Write::Entry;
            // Print entries are numbered by their order among the print lines, not by line: the
            // first gets 1000 and reserves "001000". A 101st would get 1100, one past
            // kSetlistLastPrint.
            step.entryNumber = nextPrint++;
            step.title = kSetlistPrintTitle;
            step.tag = c.seconds;
            step.detail = c.colour;
            step.file = c.text;
            step.reserveText = QStringLiteral("%1").arg(step.entryNumber, 6, 10, QLatin1Char('0'));
            break;
        case SetlistCommandKind::Start:
        case SetlistCommandKind::StartMusic:
            step.write = SetlistStep::Write::Entry;
            // Start lines of one kind share a fixed number, so a later one overwrites the
            // catalogue entry of an earlier one. The earlier reservation has to be made before
            // that write.
            step.entryNumber = c.kind == SetlistCommandKind::Start ? kSetlistStart : kSetlistStartMusic;
            step.title = kSetlistStartTitle;
            step.tag = c.hour;
            step.detail = c.minute;
            step.file = c.text;
            step.reserveText = QStringLiteral("%1").arg(step.entryNumber, 6, 10, QLatin1Char('0'));
            break;
        }
        plan.steps.push_back(step);
    }
    return plan;
}

void applySetlistStep(const SetlistStep& step, catalogue::SongCatalogue& catalogue)
{
    switch (step.write) {
    case SetlistStep::Write::None:
        break;
    case SetlistStep::Write::Entry:
        catalogue.store(step.entryNumber, step.title, step.tag, step.detail, step.file);
        break;
    case SetlistStep::Write::Title:
        catalogue.setTitle(step.entryNumber, step.title);
        break;
    }
}

QString setlistMusicPath(const QString& appFolder, const QString& path)
{
    // An empty path stays empty; joined to the folder it would name the folder itself.
    if (path.isEmpty())
        return path;
    QString p = path;
    p.replace(u'\\', u'/');
    // With the folder "/srv/vemo", "music\a.mp3" becomes "/srv/vemo/music/a.mp3".
    if (QDir::isRelativePath(p))
        p = appFolder + u'/' + p;
    return p;
}

SetlistLoadOutcome loadSetlist(const QString& appFolder, catalogue::SongCatalogue& catalogue,
                               const std::function<void(const QString& inputText)>& reserve,
                               int alreadyReserved)
{
    SetlistLoadOutcome outcome;
    const QString path = setlistPath(appFolder);
    // Returns with loaded false and error empty, which tells a missing file from an unreadable
    // one.
    if (!QFileInfo(path).isFile())
        return outcome;
    auto lines = platform::readLines(path);
    if (!lines.ok()) {
        outcome.error = lines.message();
        return outcome;
    }
    outcome.plan = planSetlist(lines.value());
    int index = 0;
    for (const SetlistStep& step : outcome.plan.steps) {
        applySetlistStep(step, catalogue);
        // The catalogue write above runs for restored steps too. With alreadyReserved 2, steps 0
        // and 1 are written and step 2 is the first to be reserved.
        if (reserve && index++ >= alreadyReserved)
            reserve(step.reserveText);
    }
    outcome.loaded = true;
    return outcome;
}

}  // namespace vemo::show
