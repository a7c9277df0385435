#pragma once
// Folder listings in the program's fixed order, and renames and moves that never replace a file.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QHash>
#include <QList>
#include <QStringList>
#include <optional>
#include <vector>

#include "platform/Result.h"

namespace vemo::platform {

// The listing order: ascending by name, comparing UTF-16 code units after upper-casing each one
// alone; names equal that way are ordered by their original code units. This is the order
// Windows' NTFS returns, so a library keeps its song numbers when it moves from Windows.
bool ntfsLess(const QString& a, const QString& b);
// Three-way form of ntfsLess' first key (case ignored): <0, 0, >0.
int compareIgnoringCase(const QString& a, const QString& b);
void sortNtfs(QStringList& names);

enum class EntryKind { All, FilesOnly, FoldersOnly };

// Names of the entries of a folder in listing order; hidden entries (leading ".") are left out.
// A name whose bytes are no UTF-8 (copied from a Windows disk) keeps its place under the text
// displayFileName gives it; the listing order applies to that text.
QStringList listEntries(const QString& folder, EntryKind kind = EntryKind::All);

// A plain file of a folder with its last-modification time (whole seconds since the epoch).
struct FileStamp {
    QString name;
    qint64 modified = 0;
    QByteArray bytes;  // the name's bytes when they are no UTF-8 (name is then only their display)
};

// An entry of a folder: the text the listings show, and the name's bytes when they are no UTF-8.
struct EntryName {
    QString name;
    QByteArray bytes;  // empty: the UTF-8 of name
};
// listEntries with the bytes of each name.
std::vector<EntryName> listEntryNames(const QString& folder, EntryKind kind = EntryKind::All);

enum class NameOrder { Listing, Unsorted };

// The plain files directly inside a folder (symbolic links to plain files included; hidden
// entries, sub-folders and broken links left out), each with its modification time, in listing
// order or, for callers that do their own ordering, in the order the folder happens to return
// them. One pass over the folder (readdir, and fstatat on the folder's descriptor), cheap enough
// for folders of many thousand files. A path that is not a folder gives an empty list; a folder
// that cannot be read gives an error.
Result<std::vector<FileStamp>> listFileStamps(const QString& folder,
                                              NameOrder order = NameOrder::Listing);

// The names of the plain files directly inside a folder, as listFileStamps gives them but without
// a stat call for entries whose type the listing already tells. In listing order, or, for callers
// that only look names up, in the order the folder happens to return them.
Result<QStringList> listFileNames(const QString& folder, NameOrder order = NameOrder::Listing);

// The names of the plain files of a folder (as listFileNames gives them) for "does the folder
// hold a file of this name" questions. The names are kept as the bytes the folder lists, not
// decoded one by one, so reading a folder of thousands of files costs little more than the
// listing itself.
class FileNameSet {
public:
    static Result<FileNameSet> read(const QString& folder);
    bool contains(QStringView name) const;
    qsizetype size() const { return qsizetype(starts_.size()); }
    // True when some name of the folder is no UTF-8 (then two names may display alike).
    bool hasForeignNames() const;
    // The bytes of every name that displays as `name`, in the order of their bytes.
    QList<QByteArray> namesShownAs(QStringView name) const;

private:
    // Names that are no UTF-8 get their repaired form added at the first miss, hence mutable.
    void add(const char* name, size_t length) const;
    void rehash() const;
    // listedOnly: a name as listed, not a repaired form added for a name that is no UTF-8.
    bool find(const char* name, size_t length, bool listedOnly = false) const;

    mutable std::vector<char> bytes_;      // every name, one after the other
    mutable std::vector<quint32> starts_;  // name i is bytes_[starts_[i], ends_[i])
    mutable std::vector<quint32> ends_;
    mutable std::vector<qint32> table_;    // open addressing: name index or -1
    mutable bool repaired_ = false;
    mutable qsizetype listed_ = 0;   // names as listed (repaired forms come after them)
    mutable int foreign_ = -1;       // hasForeignNames(), -1 until asked
    mutable std::optional<QHash<QString, QList<QByteArray>>> foreignShown_;  // display -> bytes
};

// A text that stands for exactly the given bytes of a path: the bytes' UTF-8 where they are UTF-8,
// and every other byte as the code unit U+DC00 + byte (a lone surrogate, which no decoded name
// holds). It carries a path through interfaces that take text (the player's MediaFile, the
// renames below) to fileSystemPath, which gives the bytes back; it is never shown.
QString pathText(QByteArrayView bytes);

// The bytes that name a path in the file system. A text made by pathText gives its bytes back
// exactly. Other paths are built from the texts the listings show; where a part of such a path
// is the text shown for a name that is no UTF-8, the bytes of that entry stand for it. A part
// that names nothing yet (a new file) is taken as UTF-8. When a UTF-8 name and another name
// shown with the same text lie side by side, the UTF-8 one is meant: to reach the other, use its
// bytes (pathText).
QByteArray fileSystemPath(const QString& path);

// What stat says of a path (links followed), found by its real bytes.
struct PathInfo {
    bool exists = false;
    bool isFile = false;
    bool isFolder = false;
    qint64 size = 0;
};
PathInfo pathInfo(const QString& path);

// Why a rename or move failed: the code of its Error. The Error's message is the system's text.
enum class MoveStatus { TargetExists = 1, SourceMissing, Failed };

// Renames within one file system. Never replaces an existing target.
Status renameNoReplace(const QString& from, const QString& to);

// Moves a file, across file systems too (copy, check the copy's size, delete the source; a failed
// copy leaves the source in place and removes the partial copy). Never replaces an existing target.
Status moveNoReplace(const QString& from, const QString& to);

// Temporary files of the program's atomic writes (TextFile.h) lie beside their target under a
// hidden name of their own: "." + the target's name + ".vemo-tmp." + the machine's name + "." +
// the writing process's id + "." + six random letters or digits. So a start can tell its own
// leftovers from anything else in a folder, and never takes a file another running process (the
// reservation page, or a program on another machine sharing the folder) is still writing.
QByteArray temporaryFileName(QByteArrayView targetName);

// Removes from `folder` the temporary files that atomic writes of a killed process left behind:
// names of the form above made on this machine by a process that no longer runs. Nothing else is
// touched, whatever its name or age: a file the program cannot prove it wrote itself (an
// operator's "setlist.txt.backup", a name another machine gave) stays. Returns the number removed.
int removeLeftoverTemporaryFiles(const QString& folder);

// Flushes a folder's entries to the disk, after a file was renamed into it.
void syncFolder(const QByteArray& folder);

// Atomic writes flush the file and its folder to the disk. Only a measurement of what that costs
// turns it off.
bool writesSynced();
void setWritesSynced(bool on);

}  // namespace vemo::platform
