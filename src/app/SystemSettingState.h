#pragma once
// What the settings dialog holds between its load and its close.
#include <QString>
#include <QStringList>

namespace vemo::app {

class SettingsStore;

struct SystemSettingState {
    QString id;           // entry 0, carried through unchanged
    int numbering = 0;    // entry 1
    int comment = 0;      // entry 2
    int start = 0;        // entry 3
    int listDisplay = 0;  // entry 4
    QString onlineFolder; // entry 5

    // An entry whose number is neither 0 nor 1 selects option 0 of its group.
    static SystemSettingState fromStore(const SettingsStore& store);
    // The six values for SettingsStore::replaceAll, choices as "0" or "1".
    QStringList toEntries() const;
};

}  // namespace vemo::app
