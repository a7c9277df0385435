#include "platform/SettingsEntries.h"

#include <cmath>
#include <limits>

#include "platform/Format.h"

namespace vemo::platform {

int settingNumber(const QString& text)
{
    const double v = std::trunc(leadingNumber(text));
    if (v >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(v);
}

QString SettingsEntries::text(SettingEntry entry) const
{
    return source_ ? source_(int(entry)) : QString();
}

}  // namespace vemo::platform
