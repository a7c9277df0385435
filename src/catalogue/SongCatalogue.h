#pragma once
// The song catalogue: a flat table from song number (0..900000) to a song record.
//
// A slot is occupied when its title is not empty. The folder of song n is the entry of the
// library root in folder slot (n / 10000) - 10; its file is <app>/movies/<folder>/<file name>.
//
// Names are kept as the text shown, and, where the bytes on disk are no UTF-8 (names copied from
// a Windows disk), as those bytes beside it: two files whose names show alike are two songs, and
// each path leads to its own file.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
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
    QByteArray fileBytes;  // the file name's bytes on disk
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
    // The file name's bytes on disk.
    QByteArray fileBytes(int number) const;
    // Path of the song's file under `appFolder`/movies, as platform::pathText gives it: the
    // path shown for names that are UTF-8, and for every file the path the file operations of
    // the platform library take to its own bytes. Not for showing: see folder() and fileName().
    QString path(const QString& appFolder, int number) const;
    std::optional<SongRecord> record(int number) const;

    // Stores a record in a slot (an empty title frees it). Numbers outside 0..900000 are ignored.
    // fileBytes: the name's bytes when they are no UTF-8 (empty: the UTF-8 of fileName).
    void store(int number, const QString& title, const QString& tag, const QString& detail,
               const QString& fileName, const QByteArray& fileBytes = {});
    void setTitle(int number, const QString& title);
    void clear();

    // Folder slots 0..100: names of the entries of the library root, in listing order.
    const QStringList& movieFolders() const;
    // folderBytes: the bytes of each folder's name that is no UTF-8 (empty entries, or none: UTF-8).
    void setMovieFolders(const QStringList& folders, const QList<QByteArray>& folderBytes = {});
    // The bytes of the name of the folder in slot `slot`.
    QByteArray folderBytesInSlot(int slot) const;

    // Numbers handed out automatically (not fixed by the file name), in the order handed out.
    const std::vector<int>& autoNumbers() const;
    void setAutoNumbers(std::vector<int> numbers);
    bool isAutoNumber(int number) const;

    // Occupied numbers in ascending order.
    std::vector<int> occupiedNumbers() const;
    int count() const;

    // The texts of slot `number` without copying them (all empty for a free slot). The views
    // stay valid until the catalogue is changed.
    struct SongView {
        QStringView title;
        QStringView tag;
        QStringView detail;
        QStringView fileName;
    };
    SongView view(int number) const;

    // Name of the entry in folder slot `slot` (empty when none or out of range).
    QString folderInSlot(int slot) const;
    // Appends a number to autoNumbers().
    void appendAutoNumber(int number);

    // Building blocks of the scan and the database reader: the texts of a song are kept once in
    // a record, and a record is then placed in a slot (placing a record with an empty title frees
    // the slot). Record ids stay valid until clear().
    // fileBytes as for store().
    int addRecord(QStringView title, QStringView tag, QStringView detail, QStringView fileName,
                  QByteArrayView fileBytes = {});
    void place(int number, int recordId);
    QStringView recordTitle(int recordId) const;
    // Makes room for `records` more records (a reader that knows its count).
    void reserveRecords(qsizetype records);
    QStringView recordFileName(int recordId) const;
    QByteArray recordFileBytes(int recordId) const;

private:
    // One song's texts, kept one after the other in one block of text_: file name, title, tag,
    // detail. Blocks never move once filled, so growing the store copies no text.
    struct Slot {
        quint32 block = 0;
        quint32 offset = 0;
        quint32 fileLength = 0;
        quint32 titleLength = 0;
        quint32 tagLength = 0;
        quint32 detailLength = 0;
        qint32 foreign = -1;  // index into foreignNames_: the name's bytes are no UTF-8
    };
    QStringView part(int recordId, int which) const;
    int recordAt(int number) const;

    std::vector<qint32> index_;  // number -> record id, -1 for a free slot
    std::vector<Slot> records_;
    std::vector<std::vector<char16_t>> text_;
    std::vector<QByteArray> foreignNames_;
    QStringList movieFolders_;
    QList<QByteArray> movieFolderBytes_;  // per slot; empty: UTF-8
    std::vector<int> autoNumbers_;
    std::vector<bool> autoFlags_;  // number -> is in autoNumbers_
    int count_ = 0;
};

}  // namespace vemo::catalogue
