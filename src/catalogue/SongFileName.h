#pragma once
// The grammar of song file names: a fixed number "[123456]", a tag "【...】" and a detail
// "｛...｝" may stand anywhere in the name; the title is what remains without them and without
// the extension.
#include <QString>

#include "catalogue/RegExpTest.h"

namespace vemo::catalogue {

// The patterns given to TestRegExp.
inline constexpr char16_t kFixedNumberPattern[] = u"\\[[0-9]{6}\\]";
inline constexpr char16_t kTagPattern[] = u"【.{1,20}】";
inline constexpr char16_t kDetailPattern[] = u"｛.{1,50}｝";

struct SongFileName {
    // The text inside the square brackets: six digits, or, when the name holds several groups,
    // what the matches joined give without their outer brackets ("123456][234567").
    QString fixedNumber;
    QString tag;
    QString detail;
    QString title;  // empty when fewer than four characters remain (the song takes no slot)

    bool hasFixedNumber() const { return !fixedNumber.isEmpty(); }
    // The fixed number as a number: its first six digits (0 when there is none).
    int number() const;
    // The six digits that name the fixed number in messages (empty when there is none).
    QString numberText() const { return fixedNumber.left(6); }
};

SongFileName parseSongFileName(const QString& fileName);

// The same grammar for loops over many names: the parts are views into the name or into buffers
// the parser keeps, valid until its next parse() (no allocation per name once warmed up).
class SongFileNameParser {
public:
    struct Parts {
        QStringView fixedNumber;
        QStringView tag;
        QStringView detail;
        QStringView title;
        bool hasFixedNumber() const { return !fixedNumber.isEmpty(); }
        int number() const;
        QString numberText() const { return fixedNumber.left(6).toString(); }
    };
    const Parts& parse(const QString& fileName);

private:
    Parts parts_;
    MatchRanges ranges_;
    QString fixed_;
    QString tag_;
    QString detail_;
    QString title_;
};

}  // namespace vemo::catalogue
