/*
 * Decides whether the program may go on after its start-up checks. Small functions return a
 * message or nothing, and runStartupChecks shows what they return, closing the splash first each
 * time. Only a bad advertisement video ends the start-up; a folder, settings or font problem is
 * reported and the next check still runs. The folders come before the settings load because the
 * settings file lives in system/.
 */
#include "app/Startup.h"

#include "platform/FileOps.h"

#include <QDir>
#include <QFileInfo>

#include "app/SettingsStore.h"
#include "platform/AppFolder.h"

namespace vemo::app {

qint64 expectedAdvertisementSize() { return VEMO_AD_SIZE; }

QString advertisementPath(const QString& appFolder) { return appFolder + QStringLiteral("/system/default.mp4"); }

// Compares existence and byte size only; the contents are not read. The brackets end with 100 for
// a missing file, otherwise with the size found: a file of 2048 bytes where another size is
// expected gives "[2048]".
std::optional<QString> advertisementError(const QString& appFolder, qint64 expectedSize)
{
    const QString head = QStringLiteral("エラーコード：ER-04\n広告動画不正ErrPropaty[");
    const QFileInfo ad(advertisementPath(appFolder));
    if (!ad.exists())
        return head + QStringLiteral("100]");
    if (ad.size() != expectedSize)
        return head + QString::number(ad.size()) + QLatin1Char(']');
    return std::nullopt;
}

bool hasMeiryo(const QStringList& families)
{
    for (const QString& f : families) {
        // Whole names are compared, case included, so a relative such as "Meiryo UI" does not
        // count.
        if (f == QStringLiteral("メイリオ") || f == QLatin1String("Meiryo"))
            return true;
    }
    return false;
}

std::optional<QString> fontWarning(const QStringList& families)
{
    if (hasMeiryo(families) || families.contains(kFallbackFontFamily))
        return std::nullopt;
    return QStringLiteral("エラーコード：ER-02\nフォント「メイリオ」「") + kFallbackFontFamily
           + QStringLiteral("」がインストールされていません");
}

QString resetTitle() { return QStringLiteral("初期化"); }

QString resetMessage() { return QStringLiteral("バージョン違いを検出したため、システム構成を初期化しました"); }

namespace {

// Failure is shown but not returned, so the caller carries on without the folder. mkpath also
// creates missing parents, and it fails when a plain file already has that name.
void ensureFolder(const QString& appFolder, const QString& name, StartupHost& host)
{
    const QString path = appFolder + QLatin1Char('/') + name;
    if (QFileInfo(path).isDir())
        return;
    if (!QDir().mkpath(path)) {
        host.closeSplash();
        host.showError(QStringLiteral("フォルダを作成できませんでした: ") + platform::nativePath(path));
    }
}

}  // namespace

StartupOutcome runStartupChecks(const QString& appFolder, qint64 expectedAdSize, SettingsStore& store,
                                StartupHost& host)
{
    if (const auto error = advertisementError(appFolder, expectedAdSize)) {
        host.closeSplash();
        host.showError(*error);
        return StartupOutcome::EndProgram;
    }

    ensureFolder(appFolder, QStringLiteral("movies"), host);
    ensureFolder(appFolder, QStringLiteral("system"), host);
    // What a killed run left half-written (list.html here, the settings and the rest in system/).
    platform::removeLeftoverTemporaryFiles(appFolder);
    platform::removeLeftoverTemporaryFiles(appFolder + QStringLiteral("/system"));

    const SettingsLoadOutcome loaded = store.load(appFolder);
    if (loaded.reset) {
        host.closeSplash();
        host.showInformation(resetTitle(), resetMessage());
    }
    // Tested apart from the reset, not as its alternative: an outcome that carries both shows both
    // messages, the reset first.
    if (!loaded.error.isEmpty()) {
        host.closeSplash();
        host.showError(loaded.error);
    }

    if (const auto warning = fontWarning(host.fontFamilies())) {
        host.closeSplash();
        host.showError(*warning);
    }
    return StartupOutcome::Proceed;
}

}  // namespace vemo::app
