#pragma once
// A small song library whose folder and file names are CP932 bytes, as a library copied from a
// Windows disk or unpacked from an archive made on Windows has them, and its twin: the same
// library with every name in UTF-8. Both give the same catalogue.
//
//   movies/Mix/a.mp4                       UTF-8 in both
//   movies/アニメ/オープニング.mp4           CP932 (a real clip: clip1s.mp4)
//   movies/アニメ/bad\xFD.mp4               a byte that is neither UTF-8 nor CP932 (the twin
//                                            holds the escape "bad\xFD.mp4" as text)
//   movies/アニメ/[110005]固定.mp4           CP932
//   movies/ポップ/[120001]夏.mp4             CP932; its fixed number needs ポップ in slot 2
//   movies/ポップ/秋.mp4                     UTF-8 in both
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "support/TestSupport.h"

namespace vemo::test {

class WindowsNamedLibrary {
public:
    // Builds the library under home's movies folder: CP932 names, or the UTF-8 twin.
    WindowsNamedLibrary(const TempHome& home, bool cp932);
    // Removes the movies folder by its bytes (the temporary folder's own clean-up goes by decoded
    // names and would leave such entries behind).
    ~WindowsNamedLibrary();

    // The bytes in the file system of a path under the application folder, given as the texts
    // the listings show.
    QByteArray bytesOf(const QString& relative) const;
    bool existsAsBytes(const QByteArray& path) const;

    // "number title" of every song, as the catalogue of either library must read.
    static QStringList expectedSongs();
    // The display texts of the names that are CP932 bytes in the CP932 library.
    static QString openingFile() { return QStringLiteral("movies/アニメ/オープニング.mp4"); }

private:
    QString home_;
    bool cp932_;
};

}  // namespace vemo::test
