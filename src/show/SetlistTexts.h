#pragma once
// The texts a running setlist entry shows in lbl_setlistinfo.
#include <QString>

namespace vemo::show {

// "1分29秒", "1分 5秒", " 9秒", "10秒".
QString japaneseTimeText(int seconds);
// "2min30sec", "2min 5sec", " 9sec".
QString englishTimeText(int seconds);

// The caption of a print entry made from its text with `seconds` left: "\n" becomes a line
// break; "[tj]" becomes the Japanese time, or, when the text holds "[te]", "[te]" becomes the
// English time and "[tj]" stays as written. The tokens count in any letter case ("[TJ]", "[Te]").
QString printCaption(const QString& text, int seconds);

// What is left of a start wait: "残り、約3時間", "残り、約12分", "残り、59秒".
QString startRemainingText(int secondsLeft);
// "開始時刻までしばらくお待ちください" CR LF hh ":" mm CR LF CR LF, then `remaining`.
QString startWaitCaption(const QString& hour, const QString& minute, const QString& remaining = {});
// Shown at the tick that reaches the start time.
QString startNowCaption();

}  // namespace vemo::show
