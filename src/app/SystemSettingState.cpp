/*
 * Turns the settings entries into the dialog's state and back into a list. Choices are reduced to
 * 0 or 1 on the way in, so a stored 2 shows as option 0 and goes back as "0".
 */
#include "app/SystemSettingState.h"

#include "app/SettingsStore.h"

namespace vemo::app {

namespace {
// The dialog offers two choices per group; any number but 1 selects the first.
int choice(const platform::SettingsEntries& entries, SettingEntry entry) { return entries.number(entry) == 1 ? 1 : 0; }
}  // namespace

SystemSettingState SystemSettingState::fromStore(const SettingsStore& store)
{
    const platform::SettingsEntries entries = store.view();
    SystemSettingState s;
    s.id = entries.onlineId();
    s.numbering = choice(entries, SettingEntry::numberingMode);
    s.comment = choice(entries, SettingEntry::commentMode);
    s.start = choice(entries, SettingEntry::startMode);
    s.listDisplay = choice(entries, SettingEntry::listDisplayMode);
    s.onlineFolder = entries.onlineFolder();
    return s;
}

QStringList SystemSettingState::toEntries() const
{
    // The order must follow the entry numbers 0 to 5, because replaceAll assigns by position; a
    // swapped pair would land in each other's entries.
    return {id,
            QString::number(numbering),
            QString::number(comment),
            QString::number(start),
            QString::number(listDisplay),
            onlineFolder};
}

}  // namespace vemo::app
