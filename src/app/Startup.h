#pragma once
// The start-up checks of the main window, in their fixed order: the advertisement video, the
// folders, the settings and the font. The window supplies the splash, the message boxes and the
// font list through StartupHost; the decisions are made here.
#include <QString>
#include <QStringList>
#include <optional>

namespace vemo::app {

class SettingsStore;

// The size in bytes of the advertisement video shipped with this build.
qint64 expectedAdvertisementSize();
QString advertisementPath(const QString& appFolder);

// The ER-04 message when system/default.mp4 is missing or of another size than expected.
std::optional<QString> advertisementError(const QString& appFolder, qint64 expectedSize);

// The font every text falls back to where Meiryo is missing.
inline const QString kFallbackFontFamily = QStringLiteral("Noto Sans CJK JP");

// True when the font list holds Meiryo (under its Japanese or its Latin name).
bool hasMeiryo(const QStringList& families);

// The ER-02 warning when the font list holds neither Meiryo nor the fallback font, naming
// both; nothing when the windows and the show can draw their texts.
std::optional<QString> fontWarning(const QStringList& families);
QString resetTitle();
QString resetMessage();

class StartupHost {
public:
    virtual ~StartupHost() = default;
    // Closes the splash window (before every message, so it does not hide the message box).
    virtual void closeSplash() = 0;
    // Message box with the title "エラー" and the stop icon.
    virtual void showError(const QString& text) = 0;
    // Message box with the information icon.
    virtual void showInformation(const QString& title, const QString& text) = 0;
    virtual QStringList fontFamilies() = 0;
};

enum class StartupOutcome { Proceed, EndProgram };

// Steps 3 to 8 of the start-up: advertisement check (ends the program), folder creation,
// settings load (create / reset / read), font check (warns and goes on).
StartupOutcome runStartupChecks(const QString& appFolder, qint64 expectedAdSize, SettingsStore& store,
                                StartupHost& host);

}  // namespace vemo::app
