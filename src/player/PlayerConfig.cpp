/*
 * Turns the text of player.ini into a PlayerConfig and puts the show's screen back into that text.
 * Parsing starts from the struct's defaults and overwrites a number or the speaker layout only
 * with a value it accepts. load and peek both end in parse and differ in how they get the text;
 * saveShowScreen goes the other way, through withShowScreen, which edits the text line by line. No
 * state is kept between calls, so a config loaded earlier does not see a screen saved later.
 */
#include "player/PlayerConfig.h"

#include <QFile>
#include <QStringList>

#include "platform/IniText.h"
#include "platform/TextFile.h"

namespace vemo::player {

const char* audioLayoutName(AudioLayout layout)
{
    return layout == AudioLayout::Surround51 ? "5.1" : "stereo";
}

// Ignores case and surrounding spaces. *out is written only on a match, which lets parse ignore
// the result and keep the default.
bool parseAudioLayout(QStringView name, AudioLayout* out)
{
    const QString n = name.trimmed().toString().toLower();
    if (n == u"stereo" || n == u"2.0") {
        *out = AudioLayout::Stereo;
        return true;
    }
    if (n == u"5.1") {
        *out = AudioLayout::Surround51;
        return true;
    }
    return false;
}

QString PlayerConfig::filePath(const QString& appFolder) { return appFolder + QStringLiteral("/system/player.ini"); }

// The values must agree with the member initialisers of PlayerConfig, or a fresh file would give
// other settings than peek does without a file.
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
        QStringLiteral("; max_gain: the most a quiet song is raised (dB, 0 to 40)."),
        QStringLiteral("; audio_channels: stereo, or 5.1 for a surround rig. Every file is mixed to these"),
        QStringLiteral("; speakers and measured as mixed: run vemo analyze again after changing it."),
        QStringLiteral("; lyrics: yes shows a song's lyrics (the subtitles in its file, or a .ass/.srt file"),
        QStringLiteral("; of the same name under lyrics/<folder>/) from its start; no hides them until the"),
        QStringLiteral("; operator shows them with F3."),
        QStringLiteral("[player]"),
        QStringLiteral("hardware_decoding=yes"),
        QStringLiteral("levelling=yes"),
        QStringLiteral("loudness_target=-18"),
        QStringLiteral("max_gain=15"),
        QStringLiteral("audio_channels=stereo"),
        QStringLiteral("lyrics=yes"),
        QStringLiteral("; screen: the screen of the show. Empty: automatic (with two or more screens one"),
        QStringLiteral("; that does not hold the main window); a screen's name such as HDMI-1, or its"),
        QStringLiteral("; number counting from 1. The settings dialog sets it."),
        QStringLiteral("[show]"),
        QStringLiteral("screen="),
    };
    return platform::joinLinesCrLf(lines);
}

PlayerConfig PlayerConfig::parse(const QString& text)
{
    PlayerConfig c;
    for (const auto& [key, value] : platform::iniSectionEntries(text, u"player")) {
        if (key == u"hardware_decoding")
            platform::readIniSwitch(value, &c.hardwareDecoding);
        else if (key == u"levelling")
            platform::readIniSwitch(value, &c.levelling);
        else if (key == u"lyrics")
            platform::readIniSwitch(value, &c.lyrics);
        else if (key == u"loudness_target") {
            bool ok = false;
            const double target = value.toDouble(&ok);
            if (ok && target >= -40 && target <= -5)
                c.loudnessTarget = target;
        } else if (key == u"max_gain") {
            bool ok = false;
            const double cap = value.toDouble(&ok);
            if (ok && cap >= 0 && cap <= 40)
                c.maxGain = cap;
        } else if (key == u"audio_channels") {
            parseAudioLayout(value, &c.audioLayout);
        }
    }
    for (const auto& [key, value] : platform::iniSectionEntries(text, u"show")) {
        if (key == u"screen")
            c.showScreen = value;
    }
    return c;
}

PlayerConfig PlayerConfig::load(const QString& appFolder)
{
    return parse(platform::ownIniText(filePath(appFolder), defaultFileText()));
}

PlayerConfig PlayerConfig::peek(const QString& appFolder)
{
    const auto text = platform::readText(filePath(appFolder), 64 * 1024);
    // No text to parse gives the same defaults, and the caller is not told of it.
    if (!text)
        return PlayerConfig{};
    return parse(*text);
}

}  // namespace vemo::player

namespace vemo::player {

// Finds the lines of [show], then replaces its screen entry, or adds the entry or the whole
// section where there is none.
QString PlayerConfig::withShowScreen(const QString& text, const QString& screen)
{
    // A line break would start a line of its own in the file.
    QString value = screen.trimmed();
    value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString entry = QStringLiteral("screen=") + value;
    QStringList lines = platform::splitLines(text);
    int sectionStart = -1;  // the line after [show]
    // Holds when [show] is the last section and no further header ends it.
    int sectionEnd = int(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (!line.startsWith(u'['))
            continue;
        // Tested before the name is compared, so the header after [show] closes the range,
        // whatever it is called.
        if (sectionStart >= 0) {
            sectionEnd = i;
            break;
        }
        if (line.compare(QLatin1String("[show]"), Qt::CaseInsensitive) == 0)
            sectionStart = i + 1;
    }
    if (sectionStart < 0) {
        lines << QStringLiteral("[show]") << entry;
        return platform::joinLinesCrLf(lines);
    }
    bool replaced = false;
    for (int i = sectionStart; i < sectionEnd; ++i) {
        const QString line = lines[i].trimmed();
        const qsizetype eq = line.indexOf(u'=');
        // A commented-out "; screen=" is left alone. Without the eq test, left(-1) would return
        // the whole line and a bare "screen" would pass for the key.
        if (line.startsWith(u';') || line.startsWith(u'#') || eq < 0)
            continue;
        if (line.left(eq).trimmed().toLower() != u"screen")
            continue;
        if (!replaced)
            lines[i] = entry;
        else
            lines[i].clear();  // a later duplicate would win when read
        // Later duplicates are blanked, not removed, so sectionEnd and the loop's index stay
        // right.
        replaced = true;
    }
    if (!replaced) {
        // Steps back over blank lines so the entry joins its section: with [show] at 0, a blank at
        // 1 and [player] at 2, at goes from 2 to 1.
        int at = sectionEnd;
        while (at > sectionStart && lines[at - 1].trimmed().isEmpty())
            --at;
        lines.insert(at, entry);
    }
    return platform::joinLinesCrLf(lines);
}

Status PlayerConfig::saveShowScreen(const QString& appFolder, const QString& screen)
{
    const QString path = filePath(appFolder);
    QString text = defaultFileText();
    if (QFile::exists(path)) {
        auto read = platform::readTextExact(path, 64 * 1024);
        // Gives up before writing: going on with the default text would replace the operator's
        // other settings.
        if (!read)
            return Status(read.error());
        text = *read;
    }
    return platform::writeTextAtomic(path, withShowScreen(text, screen));
}

}  // namespace vemo::player
