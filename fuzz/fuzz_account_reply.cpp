// The account check's replies, through the real request: a loopback HTTP server in this process
// answers the account check and the history request with the input (first line: Content-Type,
// rest: body), and the web settings window's rules act on it. The first input byte picks the ID
// ("guest" asks no history). After every check the window is usable again and the upload is
// unlocked only by a regular or platinum answer.
#include "FuzzSupport.h"
#include "LoopbackHttp.h"
#include "web/ServiceConfig.h"
#include "web/UrlFetch.h"
#include "web/WebSettingLogic.h"

using namespace vemo;
using namespace vemo::web;

namespace {

struct View : WebSettingView {
    void setCaption(const QString&) override {}
    void setIdText(const QString&) override {}
    void setCheckButton(bool enabled, const QString&) override { checkEnabled = enabled; }
    void setUploadSectionEnabled(bool enabled) override { uploadSection = uploadSection || enabled; }
    void setUploadButton(bool, const QString&) override {}
    void setHistoryText(const QString& text) override { history = text; }
    void focusWindow() override {}
    bool checkEnabled = true;
    bool uploadSection = false;
    QString history;
};

struct Boxes : platform::Dialogs {
    void message(const QString&, const QString&, platform::MessageIcon) override { ++shown; }
    QString askText(const QString&, const QString&, const QString&) override { return {}; }
    bool askYesNo(const QString&, const QString&, platform::MessageIcon, platform::Preselect) override
    {
        ++shown;
        return false;
    }
    int shown = 0;
};

struct NoBrowser : Browser {
    void openUrl(const QString&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApplication();
    if (size < 1 || size > 65536)
        return 0;
    static fuzz::LoopbackHttp server;
    static const QString app = [] {
        const QString folder = fuzz::scratch(QStringLiteral("account"));
        fuzz::writeFile(ServiceConfig::filePath(folder),
                        "[service]\nweb = http://127.0.0.1:" + QByteArray::number(server.port()) + "\ntimeout = 5\n");
        return folder;
    }();

    const QString id = (data[0] & 1) ? QStringLiteral("guest") : QStringLiteral("abc");
    const QByteArray bytes = fuzz::bytesOf(data + 1, size - 1);
    const qsizetype eol = bytes.indexOf('\n');
    // A header line holds no line break or zero byte; what libcurl reports is what was sent.
    QByteArray contentType = eol < 0 ? QByteArray() : bytes.left(std::min<qsizetype>(eol, 1024));
    contentType.replace('\0', "").replace('\r', "");
    contentType = contentType.trimmed();
    const QByteArray body = eol < 0 ? bytes : bytes.mid(eol + 1);
    server.setReply(contentType, body);
    const QString reply = decodeBody(body, contentType);

    View view;
    Boxes boxes;
    NoBrowser browser;
    QString stored = QStringLiteral("before");
    SettingsAccess settings;
    settings.entries = [&stored](int n) { return n == 0 ? stored : QStringLiteral("0"); };
    settings.setId = [&stored](const QString& v) { stored = v; };
    WebSettingLogic logic(view, boxes, browser, settings, app, QStringLiteral("2.00"));
    logic.load();

    const int before = server.requests();
    logic.checkAccount(id, QStringLiteral("pw"));
    const int asked = server.requests() - before;

    if (logic.busy() || !view.checkEnabled)
        fuzz::fail(QStringLiteral("the check button stayed disabled"));
    const QChar code = reply.isEmpty() ? QChar() : reply.at(0);
    if (logic.uploadUnlocked() != (code == u'N' || code == u'P') || view.uploadSection != logic.uploadUnlocked())
        fuzz::fail(QStringLiteral("upload unlocked %1 for the answer code U+%2")
                       .arg(logic.uploadUnlocked())
                       .arg(code.unicode(), 4, 16, QLatin1Char('0')));
    if (stored != QStringLiteral("before") && stored != id)
        fuzz::fail(QStringLiteral("the stored ID became \"%1\"").arg(stored));
    // The history is asked for every ID but the guest's, once the check itself was answered.
    const int expected = reply.isEmpty() ? 1 : (id == u"guest" ? 1 : 2);
    if (asked != expected)
        fuzz::fail(QStringLiteral("%1 requests, %2 expected").arg(asked).arg(expected));
    if (boxes.shown > 2)
        fuzz::fail(QStringLiteral("%1 message boxes for one check").arg(boxes.shown));
    return 0;
}
