#pragma once
// The song search of the reservation page: one text matched against the song number (123456 or
// 12-3456), title, tag and detail, ignoring letter case and full-width/half-width forms (both
// sides are compared in Unicode compatibility form, case-folded).
#include <QString>
#include <QStringView>
#include <memory>
#include <optional>
#include <vector>

#include "catalogue/SongCatalogue.h"

namespace vemo::webpage {

// What the search compares: compatibility form (NFKC), case-folded, control characters removed.
QString foldForSearch(const QString& text);

struct SongHit {
    int number = 0;
    QString title;
    QString tag;
    QString detail;
};

struct SearchPage {
    int total = 0;              // every hit
    std::vector<SongHit> hits;  // the page asked for, in ascending song number
};

// A folder of the library (a genre): its slot (song numbers 100000 + slot * 10000 on), its name
// and how many songs it holds.
struct SongFolder {
    int slot = 0;
    QString name;
    int songs = 0;
};

// Built once from a catalogue; read-only afterwards, so several threads may search at once.
class SongSearch {
public:
    static constexpr int kPageSize = 50;

    static constexpr int kNewestSongs = 50;

    // appFolder: where the song files are, for the newest songs (by the files' modification
    // times); empty: no newest songs.
    explicit SongSearch(const catalogue::SongCatalogue& catalogue, const QString& appFolder = {});

    // page counts from 0. An empty (or blank) text finds nothing.
    SearchPage search(const QString& text, int page) const;
    // The folders that hold songs, in slot order.
    const std::vector<SongFolder>& folders() const { return folders_; }
    std::optional<SongFolder> folder(int slot) const;
    // The songs of a folder in number order, kPageSize a page (page counts from 0).
    SearchPage folderPage(int slot, int page) const;
    // The newest songs, newest first.
    std::vector<SongHit> newest() const;
    bool contains(int number) const;
    std::optional<SongHit> song(int number) const;
    int size() const { return int(songs_.size()); }

private:
    struct Song {
        int number = 0;
        quint32 folded = 0, foldedLength = 0;  // in folded_
        QString title, tag, detail;
    };
    const Song* find(int number) const;

    std::vector<Song> songs_;  // ascending number
    std::vector<char16_t> folded_;
    std::vector<SongFolder> folders_;
    std::vector<int> newest_;  // song numbers, newest first
};

}  // namespace vemo::webpage
