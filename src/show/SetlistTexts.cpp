#include "show/SetlistTexts.h"

namespace vemo::show {

namespace {

QString timeText(int seconds, const QString& minuteUnit, const QString& secondUnit)
{
    // A single digit is padded with one space so the countdown does not jump.
    auto padded = [](int n) { return n < 10 ? u' ' + QString::number(n) : QString::number(n); };
    if (seconds >= 60) {
        const int minutes = seconds / 60;
        const int rest = seconds - 60 * minutes;
        return QString::number(minutes) + minuteUnit + padded(rest) + secondUnit;
    }
    return padded(seconds) + secondUnit;
}

QString withLineBreaks(QString text)
{
    return text.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
}

}  // namespace

QString japaneseTimeText(int seconds)
{
    return timeText(seconds, QStringLiteral("分"), QStringLiteral("秒"));
}

QString englishTimeText(int seconds)
{
    return timeText(seconds, QStringLiteral("min"), QStringLiteral("sec"));
}

QString printCaption(const QString& text, int seconds)
{
    const QString tj = QStringLiteral("[tj]");
    const QString te = QStringLiteral("[te]");
    // The tokens count in any letter case ("[TE]" as "[te]"). The English token wins: its caption
    // is made from the untouched text, so a Japanese token beside it stays as written.
    if (text.contains(te, Qt::CaseInsensitive))
        return withLineBreaks(text).replace(te, englishTimeText(seconds), Qt::CaseInsensitive);
    if (text.contains(tj, Qt::CaseInsensitive))
        return withLineBreaks(text).replace(tj, japaneseTimeText(seconds), Qt::CaseInsensitive);
    return withLineBreaks(text);
}

QString startRemainingText(int secondsLeft)
{
    if (secondsLeft >= 3600)
        return QStringLiteral("残り、約") + QString::number(secondsLeft / 3600 + 1) + QStringLiteral("時間");
    if (secondsLeft >= 60)
        return QStringLiteral("残り、約") + QString::number(secondsLeft / 60 + 1) + QStringLiteral("分");
    return QStringLiteral("残り、") + QString::number(secondsLeft) + QStringLiteral("秒");
}

QString startWaitCaption(const QString& hour, const QString& minute, const QString& remaining)
{
    return QStringLiteral("開始時刻までしばらくお待ちください\r\n") + hour + u':' + minute
           + QStringLiteral("\r\n\r\n") + remaining;
}

QString startNowCaption() { return QStringLiteral("まもなく開始します"); }

}  // namespace vemo::show
