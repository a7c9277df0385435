#pragma once
// The HTML song list list.html: one table row per song of the song list with its folder,
// number, title, tag and detail, written in the program's codec with CR LF line ends.
#include <QString>
#include <functional>
#include <vector>

#include "platform/Result.h"

namespace vemo::catalogue {
class SongCatalogue;
}

namespace vemo::library {

// Text as HTML text: "&", "<", ">" and '"' become character references.
QString htmlText(const QString& text);

// "更新日時順" for numberingMode 0, "曲名順" otherwise.
QString orderName(int numberingMode);

// The whole page for the songs of songList (ascending song numbers). tick is called once per
// song so that a window can let its events run now and then.
QString buildSongListPage(const std::vector<int>& songList, const catalogue::SongCatalogue& catalogue,
                          int numberingMode, const std::function<void()>& tick = {});

QString songListPagePath(const QString& appFolder);

// Builds the page and writes it whole to <appFolder>/list.html, replacing the old one.
Status exportSongListPage(const QString& appFolder, const std::vector<int>& songList,
                          const catalogue::SongCatalogue& catalogue, int numberingMode,
                          const std::function<void()>& tick = {});

}  // namespace vemo::library
