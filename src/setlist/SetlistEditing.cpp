/*
 * Builds and checks the command lines of a setlist and converts its text between editor and file
 * form. The command builders return nothing when the input is refused, so a caller has to test the
 * result before inserting it. An insertion is worked out first and applied separately, which lets
 * the same position and text also go to a text box.
 */
#include "setlist/SetlistEditing.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "platform/AppFolder.h"
#include "platform/Format.h"
#include "platform/SetlistLine.h"
#include "platform/TextFile.h"

namespace vemo::setlist {

QString setlistFilePath() { return platform::setlistPath(platform::appFolder()); }

Result<QString> loadSetlistText(const QString& path)
{
    if (!QFileInfo::exists(path))
        return QString();
    // Bytes that do not decode refuse the file: the editor would write the repaired text over it.
    auto lines = platform::readLinesExact(path);
    if (!lines)
        return Error{lines.error()};
    return lines->join(QLatin1Char('\n'));
}

QString setlistFileText(const QString& editorText)
{
    QString text = editorText;
    // "a\nb" becomes "a\r\nb\r\n" with the line below, and an empty text becomes a single line
    // break.
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    text += QLatin1String("\r\n");
    return text;
}

Status saveSetlistText(const QString& path, const QString& editorText)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir())
        QDir().mkpath(folder);  // a failure shows in the write
    return platform::writeTextAtomic(path, setlistFileText(editorText));
}

Insertion insertionAt(qsizetype caret, const QString& commandLine)
{
    Insertion ins;
    ins.position = caret;
    ins.text = commandLine + QLatin1Char('\n');
    // The line break counts as one character: "play(100000)" at caret 3 has 12 characters plus the
    // break, so the caret lands at 16.
    ins.caretAfter = caret + ins.text.size();
    return ins;
}

QString applyInsertion(const QString& editorText, const Insertion& insertion)
{
    // A position outside the text is moved to its nearest end; caretAfter is not adjusted along
    // with it.
    const qsizetype at = std::clamp<qsizetype>(insertion.position, 0, editorText.size());
    return editorText.left(at) + insertion.text + editorText.mid(at);
}

std::optional<QString> playCommand(const QString& numberText, const QString& title)
{
    const QString digits = numberText.trimmed();
    if (digits.isEmpty())
        return std::nullopt;
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    // Compared without converting, so a number of any length is judged right.
    qsizetype first = 0;
    // Stops before the last digit, so "000" still leaves one "0" to judge.
    while (first < digits.size() - 1 && digits.at(first) == u'0')
        ++first;
    const QString significant = digits.mid(first);
    // Without leading zeros, six digits means at least 100000: "0099999" shrinks to five digits
    // and is refused, "00100000" keeps six and passes.
    if (significant.size() < 6)
        return std::nullopt;
    if (title.isEmpty())
        return platform::playLine(numberText);
    return platform::playLine(numberText, title);
}

std::optional<QString> printCommand(const QString& text, const QString& timeText, int colourCode)
{
    if (text.isEmpty() || !(platform::leadingNumber(timeText) > 0))
        return std::nullopt;
    return platform::printLine(timeText, QString::number(colourCode), text);
}

std::optional<QString> startCommand(const QString& answer)
{
    if (answer.isEmpty())
        return std::nullopt;
    return platform::startLine(answer);
}

QStringList colourNames()
{
    // The order is part of the file format, as a colour's index is what print lines store: 白 is 0,
    // 灰 is 9. Moving an entry would recolour setlists already saved.
    return {QStringLiteral("白"), QStringLiteral("赤"),   QStringLiteral("青"), QStringLiteral("黄"),
            QStringLiteral("橙"), QStringLiteral("黄緑"), QStringLiteral("水"), QStringLiteral("桃"),
            QStringLiteral("紫"), QStringLiteral("灰")};
}

QString startInputTitle() { return QStringLiteral("start(hh:mm) を挿入"); }

QString startInputPrompt()
{
    return QStringLiteral("開始する時間を入力してください") + QLatin1Char('\n') + QStringLiteral("hh:mm形式で入力してください");
}

}  // namespace vemo::setlist
