#include "show/ShowConfig.h"

#include <QFile>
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
        QStringLiteral("[show]"),
        QStringLiteral("next_up=1"),
    });
}

ShowConfig ShowConfig::parse(const QString& text)
{
    ShowConfig c;
    for (const auto& [key, value] : platform::iniSectionEntries(text, u"show")) {
        if (key != u"next_up")
            continue;
        const QString v = value.toLower();
        if (v == u"1" || v == u"yes" || v == u"on" || v == u"true")
            c.nextUp = true;
        else if (v == u"0" || v == u"no" || v == u"off" || v == u"false")
            c.nextUp = false;
    }
    return c;
}

ShowConfig ShowConfig::load(const QString& appFolder)
{
    const QString path = filePath(appFolder);
    if (!QFile::exists(path)) {
        platform::writeTextAtomic(path, defaultFileText());  // best effort: defaults either way
        return ShowConfig{};
    }
    const auto text = platform::readText(path, 64 * 1024);
    return text ? parse(*text) : ShowConfig{};
}

}  // namespace vemo::show
