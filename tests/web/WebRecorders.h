/*
 * Implements the browser and view interfaces by storing the arguments of calls in public fields,
 * so that a test runs the logic and then reads what it did. Plain fields keep the last value,
 * lists keep the sequence of calls. FakeSettings gives the logic callbacks onto its own entries,
 * and writeServiceIni puts the service's address and timings where a test's home folder is
 * expected to have them.
 */
#pragma once
// Recorders that stand in for the windows around the web rules: they keep what was shown and
// answer questions from a queue.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/Dialogs.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"
#include "web/WebInterfaces.h"
#include "web/WebSettingLogic.h"

namespace vemo::test {

class RecordingBrowser : public web::Browser {
public:
    void openUrl(const QString& url) override { opened.append(url); }
    QStringList opened;
};

class RecordingWebSettingView : public web::WebSettingView {
public:
    void setCaption(const QString& c) override
    {
        captions.append(c);
        // Runs inside the logic's call, after the caption is stored, so a test can act while an
        // operation is still under way.
        if (onCaption)
            onCaption(c);
    }
    void setIdText(const QString& id) override { idText = id; }
    void setCheckButton(bool enabled, const QString& caption) override
    {
        checkEnabled = enabled;
        checkCaption = caption;
        // The list also shows captions that were replaced before the call under test returned.
        checkCaptions.append(caption);
    }
    void setUploadSectionEnabled(bool enabled) override { sectionEnabled = enabled; }
    void setUploadButton(bool enabled, const QString& caption) override
    {
        uploadEnabled = enabled;
        uploadCaption = caption;
    }
    void setHistoryText(const QString& text) override { history = text; }
    void focusWindow() override { ++focused; }

    QStringList captions;
    std::function<void(const QString&)> onCaption;
    QString idText;
    bool checkEnabled = false;
    QString checkCaption;
    QStringList checkCaptions;
    bool sectionEnabled = false;
    bool uploadEnabled = false;
    QString uploadCaption;
    QString history;
    int focused = 0;
};

// A settings store of six entries whose entry 0 the account check replaces.
struct FakeSettings {
    QStringList entries{QStringLiteral("guest"), QStringLiteral("0"), QStringLiteral("0"),
                        QStringLiteral("0"),     QStringLiteral("0"), QStringLiteral("web/vemo")};
    QStringList idsSet;
    web::SettingsAccess access()
    {
        // Both callbacks hold this object's address, so it must stay in place for as long as the
        // logic uses them. An index outside the list reads as an empty string.
        return {[this](int n) { return entries.value(n); },
                [this](const QString& id) {
                    entries[0] = id;
                    idsSet.append(id);
                }};
    }
};

// Writes <home>/system/service.ini.
inline void writeServiceIni(const TempHome& home, const QString& web, int ftpPort = 21,
                            const QString& ftpPassword = {}, int retryMs = 60000)
{
    const QString text =
        QStringLiteral(
            "[service]\r\nweb=%1\r\nregistration=%1/vemo/\r\nftp_host=127.0.0.1\r\n"
            "ftp_port=%2\r\nftp_user=vemo\r\nftp_password=%3\r\ntimeout=5\r\n"
            "update_retry_ms=%4\r\n")
            .arg(web)
            .arg(ftpPort)
            .arg(ftpPassword)
            .arg(retryMs);
    home.write(QStringLiteral("system/service.ini"), text.toUtf8());
}

}  // namespace vemo::test
