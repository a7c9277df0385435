#include "app/SystemSettingState.h"

#include "app/SettingsStore.h"

namespace vemo::app {

namespace {
int choice(const SettingsStore& store, int entry) { return store.intEntry(entry) == 1 ? 1 : 0; }
}  // namespace

SystemSettingState SystemSettingState::fromStore(const SettingsStore& store)
{
    SystemSettingState s;
    s.id = store.entry(onlineId);
    s.numbering = choice(store, numberingMode);
    s.comment = choice(store, commentMode);
    s.start = choice(store, startMode);
    s.listDisplay = choice(store, listDisplayMode);
    s.onlineFolder = store.entry(SettingEntry::onlineFolder);
    return s;
}

QStringList SystemSettingState::toEntries() const
{
    return {id,
            QString::number(numbering),
            QString::number(comment),
            QString::number(start),
            QString::number(listDisplay),
            onlineFolder};
}

}  // namespace vemo::app
