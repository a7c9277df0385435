/*
 * Keeps the settings as a list of strings whose position is their meaning, and mirrors it in a
 * text file with the program version on the first line and one entry on each line after it. load
 * brings the file into the object and may create or reset it, while peek reads it without writing.
 * Edits stay in memory until save writes the whole file again.
 */
#include "app/SettingsStore.h"

#include <QDir>
#include <QFileInfo>

#include "platform/AppFolder.h"
#include "platform/Format.h"
#include "platform/TextFile.h"

namespace vemo::app {

namespace {

double programVersionNumber() { return platform::leadingNumber(QString::fromLatin1(kProgramVersion)); }

// A line break inside an entry would shift every later line of the file, so entries are
// written without them.
QString oneLine(QString text)
{
    // Both characters go, so a Windows line end leaves nothing behind: "a\r\nb" becomes "ab".
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

}  // namespace

SettingsStore::SettingsStore() : SettingsStore(platform::appFolder()) {}

// The order here is the order of the lines in the file and of the SettingEntry indexes, so it
// cannot change without misreading existing files.
SettingsStore::SettingsStore(const QString& appFolder)
    : entries_{QStringLiteral("guest"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
               QStringLiteral("0"), defaultOnlineFolder(appFolder)},
      folder_(appFolder)
{
}

SettingsStore SettingsStore::defaults(const QString& appFolder) { return SettingsStore(appFolder); }

QString SettingsStore::filePath(const QString& appFolder)
{
    return appFolder + QStringLiteral("/system/setting.ini");
}

QString SettingsStore::defaultOnlineFolder(const QString& appFolder)
{
    return appFolder + QStringLiteral("/web/vemo");
}

SettingsStore SettingsStore::peek(const QString& appFolder)
{
    SettingsStore s = defaults(appFolder);
    auto lines = platform::readLines(filePath(appFolder));
    // A missing, unreadable or older file gives plain defaults with no error, unlike load.
    if (!lines || platform::leadingNumber(lines->value(0)) < programVersionNumber())
        return s;
    for (int i = 0; i < kEntries && i + 1 < lines->size(); ++i)
        s.entries_[i] = lines->at(i + 1);
    return s;
}

SettingsLoadOutcome SettingsStore::load(const QString& appFolder)
{
    SettingsLoadOutcome outcome;
    *this = defaults(appFolder);
    const QString path = filePath(appFolder);

    const QFileInfo info(path);
    // exists() follows links, so a link with a missing target looks absent; the second test keeps
    // it from being replaced by a new file and sends it on to the read.
    if (!info.exists() && !info.isSymLink()) {
        outcome.created = true;
        if (const Status saved = save(appFolder); !saved)
            outcome.error = QStringLiteral("設定ファイルを作成できませんでした。\n") + saved.message();
        return outcome;
    }

    auto lines = platform::readLinesExact(path);
    if (!lines) {
        // From here on save leaves the file alone, so the defaults now in memory cannot overwrite
        // settings that merely could not be read.
        keepFile_ = true;
        outcome.error = QStringLiteral("設定ファイルを読み込めませんでした。標準の設定で続けます。"
                                       "この設定は保存されず、ファイルはそのまま残ります。\n") +
                        lines.message();
        return outcome;
    }

    // Only an older file is reset: with program version 2, a file marked 1 is overwritten with
    // defaults, while one marked 3 is read as it is.
    if (programVersionNumber() > platform::leadingNumber(lines->value(0))) {
        outcome.reset = true;
        if (const Status saved = save(appFolder); !saved)
            outcome.error = QStringLiteral("設定ファイルを初期化できませんでした。\n") + saved.message();
        return outcome;
    }

    for (int i = 0; i < kEntries && i + 1 < lines->size(); ++i)
        entries_[i] = lines->at(i + 1);
    return outcome;
}

Status SettingsStore::save(const QString& appFolder) const
{
    // Callers get a default Status here and are not told that nothing was written.
    if (keepFile_)
        return {};
    QDir().mkpath(appFolder + QStringLiteral("/system"));
    QStringList lines;
    lines.reserve(kEntries + 1);
    lines.append(QString::fromLatin1(kProgramVersion));
    for (const QString& e : entries_)
        lines.append(oneLine(e));
    return platform::writeLinesAtomic(filePath(appFolder), lines);
}

QString SettingsStore::entry(int n) const
{
    return n >= 0 && n < entries_.size() ? entries_.at(n) : QString();
}

platform::SettingsEntries SettingsStore::view() const
{
    // The view reads through this object whenever it is asked, so it sees later changes and must
    // not outlive the store.
    return platform::SettingsEntries([this](int n) { return entry(n); });
}

void SettingsStore::replaceAll(const QStringList& entries)
{
    // Positions missing from a short list go back to the defaults for folder_ and do not keep
    // their current values; surplus items are ignored.
    const SettingsStore fallback = defaults(folder_);
    for (int i = 0; i < kEntries; ++i)
        entries_[i] = i < entries.size() ? entries.at(i) : fallback.entries_.at(i);
}

void SettingsStore::setId(const QString& id) { entries_[int(SettingEntry::onlineId)] = id; }

}  // namespace vemo::app
