#pragma once
// The application folder: the folder that holds the program file, or the one given with
// "--home DIR". Every relative path of the program starts there.
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/Result.h"

namespace vemo::platform {

QString appFolder();
void setAppFolder(const QString& folder);
// appFolder() + "/" + relative (relative uses "/").
QString appPath(const QString& relative);
// A path as the operator sees it (native separators).
QString nativePath(const QString& path);

// The setlist, <appFolder>/system/setlist.txt: read by the show, written by the setlist editor
// and the library manager, looked for by the reservation page.
QString setlistPath(const QString& appFolder);

// Where a program keeps its files (movies, system, web, list.html):
//   Given     the folder of "--home DIR"
//   Portable  the program's own folder, when the user may write there (a copy unpacked into a
//             folder of its own, a build): everything stays together and moves together
//   UserData  $XDG_DATA_HOME/vemo (~/.local/share/vemo when the variable is unset or not an
//             absolute path): a program installed where the user may not write (/usr/lib/vemo
//             of the package), or an installed copy (kInstalledMarker beside the program file)
//             even where root could write
enum class HomeKind { Given, Portable, UserData };
struct HomeFolder {
    QString path;
    HomeKind kind = HomeKind::Portable;
};

// The file an installation puts beside the program file.
inline constexpr char kInstalledMarker[] = "installed-copy";

// The folder of the program file, symbolic links resolved.
QString programFolder();
// $XDG_DATA_HOME/vemo, or <home>/.local/share/vemo.
QString userDataFolder();
// True when this process may create files in the folder.
bool folderWritable(const QString& folder);

// The decision, with the writability check given (tests pass their own).
HomeFolder chooseHomeFolder(const QString& given, const QString& programFolder, const QString& userDataFolder,
                            const std::function<bool(const QString&)>& writable);
// The same for this process: programFolder(), userDataFolder(), folderWritable().
HomeFolder chooseHomeFolder(const QString& given);

// First start in the user's data folder: creates it with its movies and system folders, and copies the advertisement shipped with
// the program (<programFolder>/system/default.mp4) to its system folder when that has none.
// An advertisement already there is kept. Fails with a message naming the folder or file.
Status prepareUserDataFolder(const QString& home, const QString& programFolder);

// Sets the application folder to the chosen one (setAppFolder) and remembers how it was chosen.
void setHomeFolder(const HomeFolder& home);
// The folder in use and how it was chosen (Portable when setHomeFolder was never called).
HomeFolder currentHomeFolder();

// What the help and the main window say about the folder in use, e.g.
// "/home/u/.local/share/vemo (ユーザーのデータフォルダ)".
QString describeHomeFolder(const HomeFolder& home);

// Removes "--home DIR" or "--home=DIR" from args and returns DIR (empty when absent).
// A "--home" without a folder is a usage error.
Result<QString> takeHomeArgument(QStringList& args);

}  // namespace vemo::platform
