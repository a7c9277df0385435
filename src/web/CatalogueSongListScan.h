#pragma once
// The upload's scan: the catalogue scan of the movies folder on a catalogue of the upload's
// own, turned into the song list in ascending number order.
#include "web/SongListUpload.h"

namespace vemo::web {

SongListScan catalogueSongListScan();

}  // namespace vemo::web
