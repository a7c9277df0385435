#pragma once
// A small catalogue filled by hand, and a library tree on disk that scans into known songs.
#include <QString>

#include "catalogue/SongCatalogue.h"

namespace vemo::test {

class TempHome;

// Two folders: slot 0 "Anime" (prefix 10) and slot 1 "J&<Pop>" (prefix 11).
//   100000 "Opening"            tag "TV"     detail "TV size"
//   100001 "<B>&\"quoted\""     tag ""       detail ""
//   100002 "abc ｶﾀｶﾅ"            tag "Live"   detail ""
//   110000 "ABC カタカナ"         tag ""       detail "full, (long)"
void fillSmallCatalogue(catalogue::SongCatalogue& songs);

// Writes movies/<folder>/<file> files so that a scan in name order finds these songs.
void writeSmallLibrary(const TempHome& home);

}  // namespace vemo::test
