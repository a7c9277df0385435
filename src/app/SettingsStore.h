#pragma once
// The settings store: six text entries kept by the main window for the whole run, loaded from
// and saved to system/setting.ini under the application folder.
//
// The file has seven lines ended by CR LF: the version of the program that wrote it, then
// entries 0 to 5. A file written by an older version is thrown away and rebuilt with the
// defaults. The file is written when it is created, when it is reset and when the main window
// closes; nothing else writes it. An existing file that cannot be read (too large, no permission,
// a folder, an I/O error, bytes that do not decode) is never written during that run: the
// defaults stand in for it, and what it holds stays the operator's.
#include <QString>
#include <QStringList>

#include "platform/Result.h"
#include "platform/SettingsEntries.h"

namespace vemo::app {

inline constexpr const char* kProgramVersion = "2.00";  // programVersion

// The entries by name, and the rule that reads a number out of one: platform/SettingsEntries.h.
using platform::SettingEntry;

// What the start-up load did. error holds a message to show (file unreadable or unwritable);
// it is empty when all went well.
struct SettingsLoadOutcome {
    bool created = false;
    bool reset = false;
    QString error;
};

class SettingsStore {
public:
    static constexpr int kEntries = platform::kSettingEntries;

    // The defaults for the current application folder.
    SettingsStore();

    // "guest", "0", "0", "0", "0", appFolder + "/web/vemo".
    static SettingsStore defaults(const QString& appFolder);

    // Reads <appFolder>/system/setting.ini without creating or rewriting it (headless
    // commands): missing, unreadable or older files give the defaults.
    static SettingsStore peek(const QString& appFolder);

    // The start-up load: creates a missing file, resets one of an older version, otherwise
    // reads entries 0 to 5 from lines 2 to 7 (missing lines take their defaults). A file that
    // cannot be read leaves the defaults in force, is reported in the outcome and is kept: no
    // later save of this store writes it.
    SettingsLoadOutcome load(const QString& appFolder);

    // Writes the whole file anew (safe write, seven lines, CR LF, the program's codec). Does
    // nothing when the load could not read the file (see keepsFile).
    vemo::Status save(const QString& appFolder) const;
    // True when the load found a file it could not read: the file is left as it is.
    bool keepsFile() const { return keepFile_; }

    // Text of entry n (0..5); empty for any other n.
    QString entry(int n) const;
    QString entry(SettingEntry e) const { return entry(int(e)); }
    // The entries by name for their readers. It reads this store, so it must not outlive it.
    platform::SettingsEntries view() const;

    // The settings dialog: six values in entry order 0..5 (missing values keep the defaults,
    // extra values are ignored).
    void replaceAll(const QStringList& entries);
    // The account check: entry 0 only.
    void setId(const QString& id);

    QStringList entries() const { return entries_; }

    static QString filePath(const QString& appFolder);
    static QString defaultOnlineFolder(const QString& appFolder);

private:
    explicit SettingsStore(const QString& appFolder);

    QStringList entries_;
    QString folder_;  // application folder the defaults were made for
    bool keepFile_ = false;
};

}  // namespace vemo::app
