/*
 * Keeps the setlist's lines in memory and writes them back whole with each added song. load must
 * come before add, since it sets the folder that add writes to and records the read error that
 * blocks it.
 */
#include "library/SetlistCopy.h"

#include <QDir>
#include <QFileInfo>

#include "platform/AppFolder.h"
#include "platform/Format.h"
#include "platform/SetlistLine.h"
#include "platform/TextFile.h"

namespace vemo::library {

QString SetlistCopy::filePath(const QString& appFolder) { return platform::setlistPath(appFolder); }

QString SetlistCopy::playLine(int number, const QString& title)
{
    return platform::playLine(platform::sixDigits(number), title);
}

Status SetlistCopy::load(const QString& appFolder)
{
    appFolder_ = appFolder;
    text_.clear();
    loadError_.clear();
    const QString path = filePath(appFolder);
    // No file yet is a success with an empty copy, so the first add creates it.
    if (!QFileInfo::exists(path))
        return {};
    Result<QStringList> lines = platform::readLinesExact(path);  // it is written back whole
    if (!lines) {
        loadError_ = lines.message();
        return Error{loadError_};
    }
    text_ = lines->join(QStringLiteral("\r\n"));
    return {};
}

Status SetlistCopy::add(int number, const QString& title)
{
    if (!loadError_.isEmpty())
        return Error{QStringLiteral("セットリストを読み込めなかったため、追加できません。\r\n") + loadError_};
    const QString line = playLine(number, title);
    // The separator goes between lines only; the file's closing line break is added at the write
    // and never enters the copy.
    const QString updated = text_.isEmpty() ? line : text_ + QStringLiteral("\r\n") + line;
    QDir().mkpath(appFolder_ + QStringLiteral("/system"));
    Status written = platform::writeTextAtomic(filePath(appFolder_), updated + QStringLiteral("\r\n"));
    if (!written)
        return written;
    text_ = updated;
    return {};
}

}  // namespace vemo::library
