#pragma once
// The lyrics of a song kept apart from the library: for movies/<folder>/<name>.<ext> the file
// lyrics/<folder>/<name>.ass (or .srt) under the application folder. Never beside the video:
// every file under movies is a song.
#include <QString>

namespace vemo::catalogue {

struct SongLyrics {
    bool song = false;  // the path is a song of the library (a file directly in a folder of movies)
    QString file;       // its lyrics file; empty when it has none
};

// The extensions looked for, in this order (either letter case).
inline constexpr const char* kLyricsExtensions[] = {"ass", "srt"};

// Works on the paths' bytes, so names that are no UTF-8 find their lyrics too.
SongLyrics lyricsFor(const QString& appFolder, const QString& mediaPath);

}  // namespace vemo::catalogue
