/*
 * Reads setlist lines into commands and writes commands as lines. Parsing takes two steps for each
 * form: a search pattern gathers its matches from anywhere in the line, then an anchored pattern
 * reads the fields out of those joined matches. The first form that is found decides the kind, so
 * the order of the table is part of the behaviour. Writing only joins the parts and does not check
 * them against these patterns.
 */
#include "platform/SetlistLine.h"

#include <QRegularExpression>

#include "platform/RegExpTest.h"

namespace vemo::platform {

namespace {

// A command's form: where it is found in a line, and how its fields are read from its matches
// joined (which begin with the first match and end with the last one's ")").
struct CommandForm {
    SetlistCommandKind kind;
    QRegularExpression find;
    QRegularExpression read;
};

QRegularExpression readPattern(const QString& pattern)
{
    // The dot covers line breaks too, so together with \z a text field takes everything up to the
    // final ")" of the joined matches.
    QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption |
                                       QRegularExpression::DotMatchesEverythingOption);
    re.optimize();
    return re;
}

// Tried in this order; the first one found gives the command.
const std::vector<CommandForm>& commandForms()
{
    // Play wants ")" right after the six digits, so it passes over "play(123456,title)" and leaves
    // it to PlayTitled. It wins wherever its own form occurs, though: "play(123456,a)play(654321)"
    // is a Play of 654321. Texts need at least one character, so "play(123456,)" on its own holds
    // no command.
    static const std::vector<CommandForm> forms{
        {SetlistCommandKind::Play, caseInsensitive(QStringLiteral("play\\([0-9]{6}\\)")),
         readPattern(QStringLiteral("\\Aplay\\((?<number>[0-9]{6})"))},
        {SetlistCommandKind::PlayTitled, caseInsensitive(QStringLiteral("play\\([0-9]{6}\\,.{1,}\\)")),
         readPattern(QStringLiteral("\\Aplay\\((?<number>[0-9]{6}),(?<text>.*)\\)\\z"))},
        {SetlistCommandKind::Print, caseInsensitive(QStringLiteral("print\\([0-9]{1,}\\,[0-9]{1}\\,.{1,}\\)")),
         readPattern(QStringLiteral("\\Aprint\\((?<seconds>[0-9]+),(?<colour>[0-9]),(?<text>.*)\\)\\z"))},
        {SetlistCommandKind::Start, caseInsensitive(QStringLiteral("start\\([0-9]{2}\\:[0-9]{2}\\)")),
         readPattern(QStringLiteral("\\Astart\\((?<hour>[0-9]{2}):(?<minute>[0-9]{2})"))},
        {SetlistCommandKind::StartMusic, caseInsensitive(QStringLiteral("start\\([0-9]{2}\\:[0-9]{2}\\,.{1,}\\)")),
         readPattern(QStringLiteral("\\Astart\\((?<hour>[0-9]{2}):(?<minute>[0-9]{2}),(?<text>.*)\\)\\z"))},
    };
    return forms;
}

}  // namespace

SetlistCommand parseSetlistLine(const QString& line)
{
    SetlistCommand c;
    for (const CommandForm& form : commandForms()) {
        // "x play(111111) play(222222)" is joined to "play(111111)play(222222)", and the anchored
        // read then takes 111111. A text is greedy instead: "play(123456,A) play(234567,B)" is one
        // match with the text "A) play(234567,B".
        const QString matches = TestRegExp(form.find, line);
        if (matches.isEmpty())
            continue;
        // The engine reads a copy without lone surrogates; the fields come from the text itself.
        const QRegularExpressionMatch m = form.read.match(withoutLoneSurrogates(matches));
        if (!m.hasMatch())
            continue;  // cannot happen: the joined matches begin and end as the form says
        const auto field = [&](const QString& name) {
            return matches.mid(m.capturedStart(name), m.capturedLength(name));
        };
        c.kind = form.kind;
        switch (form.kind) {
        case SetlistCommandKind::Play: c.number = field(QStringLiteral("number")); break;
        case SetlistCommandKind::PlayTitled:
            c.number = field(QStringLiteral("number"));
            c.text = field(QStringLiteral("text"));
            break;
        case SetlistCommandKind::Print:
            c.seconds = field(QStringLiteral("seconds"));
            c.colour = field(QStringLiteral("colour"));
            c.text = field(QStringLiteral("text"));
            break;
        // The music form has the same time fields as the plain one, so it takes its text and falls
        // through for hour and minute.
        case SetlistCommandKind::StartMusic: c.text = field(QStringLiteral("text")); [[fallthrough]];
        case SetlistCommandKind::Start:
            c.hour = field(QStringLiteral("hour"));
            c.minute = field(QStringLiteral("minute"));
            break;
        case SetlistCommandKind::None: break;
        }
        return c;
    }
    // No form was found, so the kind is still None and the fields are empty.
    return c;
}

// Only a number of exactly six digits makes a line that parseSetlistLine recognises as a play
// command.
QString playLine(const QString& number) { return QStringLiteral("play(") + number + u')'; }

QString playLine(const QString& number, const QString& title)
{
    return QStringLiteral("play(") + number + u',' + title + u')';
}

QString printLine(const QString& seconds, const QString& colour, const QString& text)
{
    return QStringLiteral("print(") + seconds + u',' + colour + u',' + text + u')';
}

QString startLine(const QString& time) { return QStringLiteral("start(") + time + u')'; }

QString startLine(const QString& time, const QString& music)
{
    return QStringLiteral("start(") + time + u',' + music + u')';
}

QString setlistLineText(const SetlistCommand& c)
{
    // Only the fields are written back, so a line that is parsed and rewritten loses what stood
    // around the command, and its keyword becomes lower case: "x PLAY(123456)" turns into
    // "play(123456)".
    switch (c.kind) {
    case SetlistCommandKind::Play: return playLine(c.number);
    case SetlistCommandKind::PlayTitled: return playLine(c.number, c.text);
    case SetlistCommandKind::Print: return printLine(c.seconds, c.colour, c.text);
    case SetlistCommandKind::Start: return startLine(c.hour + u':' + c.minute);
    case SetlistCommandKind::StartMusic: return startLine(c.hour + u':' + c.minute, c.text);
    case SetlistCommandKind::None: break;
    }
    return {};
}

}  // namespace vemo::platform
