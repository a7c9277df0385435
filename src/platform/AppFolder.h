#pragma once
// The application folder: the folder that holds the program file, or the one given with
// "--home DIR". Every relative path of the program starts there.
#include <QString>
#include <QStringList>

#include "platform/Result.h"

namespace vemo::platform {

QString appFolder();
void setAppFolder(const QString& folder);
// appFolder() + "/" + relative (relative uses "/").
QString appPath(const QString& relative);
// A path as the operator sees it (native separators).
QString nativePath(const QString& path);

// Removes "--home DIR" or "--home=DIR" from args and returns DIR (empty when absent).
// A "--home" without a folder is a usage error.
Result<QString> takeHomeArgument(QStringList& args);

}  // namespace vemo::platform
