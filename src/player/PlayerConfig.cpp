#include "player/PlayerConfig.h"

#include <QFile>
#include <QStringList>

#include "platform/IniText.h"
#include "platform/TextFile.h"

namespace vemo::player {

namespace {

// Sets *out and returns true when the text is a recognised yes or no.
bool readSwitch(const QString& value, bool* out)
{
    const QString v = value.toLower();
    if (v == u"yes" || v == u"true" || v == u"on" || v == u"1") {
        *out = true;
        return true;
    }
    if (v == u"no" || v == u"false" || v == u"off" || v == u"0") {
        *out = false;
        return true;
    }
    return false;
}

}  // namespace

QString PlayerConfig::filePath(const QString& appFolder) { return appFolder + QStringLiteral("/system/player.ini"); }

QString PlayerConfig::defaultFileText()
{
    const QStringList lines = {
        QStringLiteral("; vemo player settings."),
        QStringLiteral("; hardware_decoding: yes decodes the videos with the graphics hardware where the"),
        QStringLiteral("; machine has a safe decoder for them (software elsewhere); no always decodes in"),
        QStringLiteral("; software. Try no when the picture shows faults on this machine."),
        QStringLiteral("; levelling: yes plays every measured song at loudness_target (LUFS, -40 to -5),"),
        QStringLiteral("; never louder than -1 dBTP at its peaks (vemo analyze measures the songs); no"),
        QStringLiteral("; plays the files as they stand."),
        QStringLiteral("[player]"),
        QStringLiteral("hardware_decoding=yes"),
        QStringLiteral("levelling=yes"),
        QStringLiteral("loudness_target=-18"),
    };
    return platform::joinLinesCrLf(lines);
}

PlayerConfig PlayerConfig::parse(const QString& text)
{
    PlayerConfig c;
    for (const auto& [key, value] : platform::iniSectionEntries(text, u"player")) {
        if (key == u"hardware_decoding")
            readSwitch(value, &c.hardwareDecoding);
        else if (key == u"levelling")
            readSwitch(value, &c.levelling);
        else if (key == u"loudness_target") {
            bool ok = false;
            const double target = value.toDouble(&ok);
            if (ok && target >= -40 && target <= -5)
                c.loudnessTarget = target;
        }
    }
    return c;
}

PlayerConfig PlayerConfig::load(const QString& appFolder)
{
    const QString path = filePath(appFolder);
    if (!QFile::exists(path)) {
        platform::writeTextAtomic(path, defaultFileText());  // best effort: defaults either way
        return PlayerConfig{};
    }
    const auto text = platform::readText(path, 64 * 1024);
    if (!text)
        return PlayerConfig{};
    return parse(*text);
}

}  // namespace vemo::player
