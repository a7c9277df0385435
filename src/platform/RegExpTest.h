#pragma once
// The shared regular-expression test: every match of a pattern in a text, joined.
#include <QRegularExpression>
#include <QString>
#include <vector>

namespace vemo::platform {

// Matches `pattern` (letter case ignored, greedy as written) against `text` and returns the texts
// of all matches joined together in order, or an empty text when nothing matches or the pattern
// is not valid. Compiled patterns are kept, so calling it in a loop costs no recompilation.
QString TestRegExp(const QString& pattern, const QString& text);

// The same test with a pattern compiled by the caller (it must carry CaseInsensitiveOption;
// caseInsensitive() builds one).
QString TestRegExp(const QRegularExpression& pattern, const QString& text);

// The same test for a pattern of which every match begins with the character `opening`, one
// without other letter cases (a bracket, say). The engine is only run where that character still
// occurs, which spares the final, failing search after the last match. The result is the same.
QString TestRegExp(const QRegularExpression& pattern, const QString& text, QChar opening);
// The same, appending the joined matches to `joined` (a buffer a loop can reuse).
void appendMatches(const QRegularExpression& pattern, const QString& text, QChar opening,
                   QString& joined);

// Where the matches joined by TestRegExp lie in the text, in order.
struct MatchRange {
    qsizetype start;
    qsizetype length;
};
using MatchRanges = std::vector<MatchRange>;
// `from` is where `opening` first occurs in the text (-1: nowhere); a caller that has already
// checked the text with isValidUtf16() says so, and the check is not repeated.
void findMatches(const QRegularExpression& pattern, const QString& text, QChar opening,
                 MatchRanges& ranges, qsizetype from, bool textIsValid);

// The engine refuses a text with a lone surrogate: a copy in which each one is a replacement
// character instead (one unit for one, so positions in the copy are positions in the text).
QString withoutLoneSurrogates(const QString& text);

// A compiled pattern with the test's options.
QRegularExpression caseInsensitive(const QString& pattern);

}  // namespace vemo::platform
