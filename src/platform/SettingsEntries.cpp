/*
 * Turns the texts of settings entries into numbers and the choices that hang on them, holding no
 * values of its own.
 */
#include "platform/SettingsEntries.h"

#include <cmath>
#include <limits>

#include "platform/Format.h"

namespace vemo::platform {

int settingNumber(const QString& text)
{
    // The limits are tested while the value is still a double, because converting one outside the
    // range of int is undefined. A leading 1.9 becomes 1.
    const double v = std::trunc(leadingNumber(text));
    if (v >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(v);
}

StartMode startModeOf(int number)
{
    switch (number) {
    case 0: return StartMode::Scan;
    case 1: return StartMode::Database;
    default: return StartMode::Other;
    }
}

CatalogueSource catalogueSource(StartMode mode, bool databaseExists)
{
    switch (mode) {
    case StartMode::Database: return databaseExists ? CatalogueSource::Database : CatalogueSource::Scan;
    case StartMode::Scan: return CatalogueSource::Scan;
    case StartMode::Other: break;
    }
    return CatalogueSource::None;
}

QString SettingsEntries::text(SettingEntry entry) const
{
    // Calling an empty std::function throws, so a missing source is answered with an empty text.
    // The enum's values are the store's entry numbers.
    return source_ ? source_(int(entry)) : QString();
}

}  // namespace vemo::platform
