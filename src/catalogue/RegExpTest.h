#pragma once
// The shared regular-expression test lives in platform: the setlist's lines are read with it too.
#include "platform/RegExpTest.h"

namespace vemo::catalogue {
using platform::appendMatches;
using platform::caseInsensitive;
using platform::findMatches;
using platform::MatchRange;
using platform::MatchRanges;
using platform::TestRegExp;
}  // namespace vemo::catalogue
