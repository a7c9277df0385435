/*
 * Turns the [show] section of the show's ini text into a ShowConfig. load gives ownIniText the
 * path and the default text and hands what comes back to parse, which works on text alone and so
 * needs no disk.
 */
#include "show/ShowConfig.h"

#include <QStringList>

#include "platform/IniText.h"
#include "platform/TextFile.h"

namespace vemo::show {

QString ShowConfig::filePath(const QString& appFolder) { return appFolder + QStringLiteral("/system/show.ini"); }

QString ShowConfig::defaultFileText()
{
    return platform::joinLinesCrLf({
        QStringLiteral("; vemo show settings."),
        QStringLiteral("; next_up: 1 shows the next three songs, their reservers and the time until each"),
        QStringLiteral("; starts on the interval screen (and gives the phone page the times); 0 does not."),
        QStringLiteral("; order: arrival plays the reservations in the order they came; rotation lets the"),
        QStringLiteral("; reservers take turns (one song each per round; typed songs keep their place)."),
        QStringLiteral("[show]"),
        QStringLiteral("next_up=1"),
        QStringLiteral("order=arrival"),
    });
}

ShowConfig ShowConfig::parse(const QString& text)
{
    // Starts from the member defaults, so a key the section lacks keeps its default; unknown keys
    // are passed over.
    ShowConfig c;
    for (const auto& [key, value] : platform::iniSectionEntries(text, u"show")) {
        if (key == u"next_up") {
            platform::readIniSwitch(value, &c.nextUp);
        } else if (key == u"order") {
            // Case and surrounding spaces do not count, so " Rotation " selects rotation. A value
            // that is neither word leaves c.order as it stands.
            const QString v = value.trimmed().toLower();
            if (v == u"rotation")
                c.order = QueueOrder::Rotation;
            else if (v == u"arrival")
                c.order = QueueOrder::Arrival;
        }
    }
    return c;
}

ShowConfig ShowConfig::load(const QString& appFolder)
{
    return parse(platform::ownIniText(filePath(appFolder), defaultFileText()));
}

}  // namespace vemo::show
