/*
 * Decides where the program keeps its files and answers path questions from that decision. A start
 * normally goes through chooseHomeFolder and setHomeFolder, which store the path and its kind in
 * two process-wide variables; appFolder, and through it appPath, read the path back on each call.
 * A later setAppFolder replaces the path alone and leaves the kind as it was. takeHomeArgument
 * supplies the folder that the user names.
 */
#include "platform/AppFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace vemo::platform {

namespace {
QString& folderOverride()
{
    static QString folder;
    return folder;
}

HomeKind& homeKind()
{
    static HomeKind kind = HomeKind::Portable;
    return kind;
}
}  // namespace

QString appFolder()
{
    // An explicit folder wins. Without one, applicationDirPath needs a QCoreApplication object, so
    // before that exists the current folder has to do.
    if (!folderOverride().isEmpty())
        return folderOverride();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

void setAppFolder(const QString& folder)
{
    // Made absolute now, so a later change of the current folder does not move it. An empty text
    // removes the override.
    folderOverride() = folder.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

QString setlistPath(const QString& appFolder) { return appFolder + QStringLiteral("/system/setlist.txt"); }

QString appPath(const QString& relative)
{
    if (relative.isEmpty())
        return appFolder();
    return appFolder() + QLatin1Char('/') + relative;
}

QString nativePath(const QString& path) { return QDir::toNativeSeparators(path); }

QString programFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Works before a QCoreApplication exists: the link leads to the running program, and
    // canonicalPath gives the folder of its target.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

QString userDataFolder()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/vemo"));
}

bool folderWritable(const QString& folder)
{
    // Creating a file in a folder takes both the write and the search permission.
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

HomeFolder chooseHomeFolder(const QString& given, const QString& programFolder, const QString& userDataFolder,
                            const std::function<bool(const QString&)>& writable)
{
    if (!given.isEmpty())
        return {QDir::cleanPath(QFileInfo(given).absoluteFilePath()), HomeKind::Given};
    // The marker is looked at before the permission, so an installed copy uses the data folder
    // even when started by a user who could write beside the program.
    const bool installed = QFileInfo(programFolder + QLatin1Char('/') + QLatin1String(kInstalledMarker)).exists();
    if (!installed && writable(programFolder))
        return {programFolder, HomeKind::Portable};
    return {userDataFolder, HomeKind::UserData};
}

HomeFolder chooseHomeFolder(const QString& given)
{
    return chooseHomeFolder(given, programFolder(), userDataFolder(), &folderWritable);
}

Status prepareUserDataFolder(const QString& home, const QString& programFolder)
{
    const QString system = home + QStringLiteral("/system");
    for (const QString& folder : {home + QStringLiteral("/movies"), system}) {
        if (!QDir().mkpath(folder))
            return Error{QStringLiteral("フォルダを作成できません: ") + nativePath(folder)};
    }
    const QString ad = system + QStringLiteral("/default.mp4");
    if (QFileInfo::exists(ad))
        return {};
    const QString shipped = programFolder + QStringLiteral("/system/default.mp4");
    // QFile::copy writes a temporary file and renames it: never half an advertisement.
    if (!QFile::copy(shipped, ad))
        return Error{QStringLiteral("広告動画をコピーできません: ") + nativePath(shipped) + QStringLiteral(" → ") +
                     nativePath(ad)};
    return {};
}

void setHomeFolder(const HomeFolder& home)
{
    setAppFolder(home.path);
    homeKind() = home.kind;
}

HomeFolder currentHomeFolder() { return {appFolder(), homeKind()}; }

QString describeHomeFolder(const HomeFolder& home)
{
    QString kind;
    switch (home.kind) {
    case HomeKind::Given: kind = QStringLiteral("--home で指定"); break;
    case HomeKind::Portable: kind = QStringLiteral("プログラムのフォルダ"); break;
    case HomeKind::UserData: kind = QStringLiteral("ユーザーのデータフォルダ"); break;
    }
    return nativePath(home.path) + QStringLiteral(" (") + kind + QLatin1Char(')');
}

Result<QString> takeHomeArgument(QStringList& args)
{
    QString home;
    for (qsizetype i = 0; i < args.size();) {
        // After a removal the next argument has moved to position i, so i advances only past
        // arguments that stay. The last folder wins: "--home /a --home=/b" gives "/b" and removes
        // all three words.
        const QString& a = args.at(i);
        if (a == QLatin1String("--home")) {
            if (i + 1 >= args.size() || args.at(i + 1).isEmpty())
                return Error{QStringLiteral("--home needs a folder")};
            home = args.at(i + 1);
            args.remove(i, 2);
        } else if (a.startsWith(QLatin1String("--home="))) {
            home = a.mid(7);
            if (home.isEmpty())
                return Error{QStringLiteral("--home needs a folder")};
            args.remove(i);
        } else {
            ++i;
        }
    }
    return home;
}

}  // namespace vemo::platform
