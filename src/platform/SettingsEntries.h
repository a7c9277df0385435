#pragma once
// The six entries of the settings file (system/setting.ini) by name, with the one rule every
// reader uses to take a number out of an entry's text. The settings store (app) owns the file
// and hands out entry texts by number; everyone else reads them through SettingsEntries, so the
// show, the library manager and the web functions see the same values the same way.
#include <QString>
#include <functional>
#include <type_traits>
#include <utility>

namespace vemo::platform {

enum class SettingEntry {
    onlineId = 0,         // the account ID ("guest")
    numberingMode = 1,    // 0 update-time order, 1 name order
    commentMode = 2,      // comment overlay, 0 off, 1 on
    startMode = 3,        // 0 normal (scan), 1 smart (catalogue database)
    listDisplayMode = 4,  // "0" the reservation list is shown, "1" hidden
    onlineFolder = 5      // the folder of the web requests and the queue snapshot
};
inline constexpr int kSettingEntries = 6;

// An entry's text as a number: its leading decimal number (leadingNumber), whole part, kept
// within int ("abc" is 0, " 1" and "1x" are 1, "99999999999999" is INT_MAX).
int settingNumber(const QString& text);

// The start mode (settings entry 3, read as a number): which catalogue the show plays from, and
// the one the reservation page and the setlist check list with it.
enum class StartMode {
    Scan,      // 0, "通常（標準）": scan the movies folder
    Database,  // 1, "スマート（要DB構築）": read the catalogue database system/run.db
    Other,     // any other value
};
StartMode startModeOf(int number);

// Where a catalogue comes from.
enum class CatalogueSource {
    Scan,      // the scan of the movies folder
    Database,  // system/run.db
    None,      // no catalogue at all: every number is unknown
};
// The rule for every reader of the catalogue: Database when the mode is Database and the file
// exists; Scan for Scan, and for Database without the file; None for any other mode.
CatalogueSource catalogueSource(StartMode mode, bool databaseExists);

class SettingsEntries {
public:
    // Entry n's text (0..5) as the settings store gives it.
    using Source = std::function<QString(int entry)>;

    // No store: every entry is empty (its number 0).
    SettingsEntries() = default;
    // From the store's entry-by-number function (or a test's lambda).
    template <typename Read>
        requires std::is_invocable_r_v<QString, Read, int>
    SettingsEntries(Read source) : source_(std::move(source))
    {
    }

    QString text(SettingEntry entry) const;
    int number(SettingEntry entry) const { return settingNumber(text(entry)); }

    QString onlineId() const { return text(SettingEntry::onlineId); }
    int numberingMode() const { return number(SettingEntry::numberingMode); }
    StartMode startMode() const { return startModeOf(number(SettingEntry::startMode)); }
    // The library manager offers "DB構築" on opening only when the entry's text is exactly "1"
    // ("1x" and " 1" do not count there, although they read as Database everywhere else).
    bool startModeIsExactlyDatabase() const { return text(SettingEntry::startMode) == QLatin1String("1"); }
    // The reservation list is shown only while the entry is exactly "0".
    bool listShown() const { return text(SettingEntry::listDisplayMode) == QLatin1String("0"); }
    QString onlineFolder() const { return text(SettingEntry::onlineFolder); }

private:
    Source source_;
};

}  // namespace vemo::platform
