#pragma once
// The song catalogue: a flat table from song number (0..900000) to a song record.
//
// A slot is occupied when its title is not empty. The folder of song n is the entry of the
// library root in folder slot (n / 10000) - 10; its file is <app>/movies/<folder>/<file name>.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vemo::catalogue {

inline constexpr int kCatalogueSlots = 900001;  // numbers 0..900000
inline constexpr int kFolderSlots = 101;        // folder slots 0..100
inline constexpr int kFirstSongNumber = 100000;
inline constexpr int kLastSongNumber = 899999;

struct SongRecord {
    int number = 0;
    QString title;
    QString tag;
    QString detail;
    QString fileName;
    QString folder;
};

class SongCatalogue {
public:
    SongCatalogue();

    bool occupied(int number) const;
    QString title(int number) const;
    QString tag(int number) const;
    QString detail(int number) const;
    QString fileName(int number) const;
    // Name of the library-root entry that holds song `number` (empty when none).
    QString folder(int number) const;
    // Full path of the song's file under `appFolder`/movies.
    QString path(const QString& appFolder, int number) const;
    std::optional<SongRecord> record(int number) const;

    // Stores a record in a slot (an empty title frees it). Numbers outside 0..900000 are ignored.
    void store(int number, const QString& title, const QString& tag, const QString& detail,
               const QString& fileName);
    void setTitle(int number, const QString& title);
    void clear();

    // Folder slots 0..100: names of the entries of the library root, in listing order.
    const QStringList& movieFolders() const;
    void setMovieFolders(const QStringList& folders);

    // Numbers handed out automatically (not fixed by the file name), in the order handed out.
    const std::vector<int>& autoNumbers() const;
    void setAutoNumbers(std::vector<int> numbers);
    bool isAutoNumber(int number) const;

    // Occupied numbers in ascending order.
    std::vector<int> occupiedNumbers() const;
    int count() const;

private:
    struct Slot;
    // Implementation detail: index from number to a compact record vector.
    std::vector<int> index_;
    std::vector<SongRecord> records_;
    QStringList movieFolders_;
    std::vector<int> autoNumbers_;
};

}  // namespace vemo::catalogue
