#include "platform/AppFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vemo::platform {

namespace {
QString& folderOverride()
{
    static QString folder;
    return folder;
}
}  // namespace

QString appFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

void setAppFolder(const QString& folder)
{
    folderOverride() = folder.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

QString appPath(const QString& relative)
{
    if (relative.isEmpty())
        return appFolder();
    return appFolder() + QLatin1Char('/') + relative;
}

QString nativePath(const QString& path) { return QDir::toNativeSeparators(path); }

Result<QString> takeHomeArgument(QStringList& args)
{
    QString home;
    for (qsizetype i = 0; i < args.size();) {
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
