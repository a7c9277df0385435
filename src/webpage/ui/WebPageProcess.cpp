#include "webpage/ui/WebPageProcess.h"

#include <signal.h>
#include <sys/prctl.h>

#include <utility>

#include "webpage/WebDesk.h"
#include "webpage/WebSettings.h"

namespace vemo::webpage {

namespace {
constexpr int kStopWaitMs = 5000;
constexpr qsizetype kOutputKept = 8000;
}  // namespace

WebPageProcess::WebPageProcess(QString program, QString appFolder, QObject* parent)
    : QObject(parent), program_(std::move(program)), appFolder_(std::move(appFolder))
{
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // The page must not outlive the program, even one that crashed.
    process_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    connect(&process_, &QProcess::readyReadStandardOutput, this, &WebPageProcess::readOutput);
    connect(&process_, &QProcess::finished, this, &WebPageProcess::onFinished);
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            output_ += QStringLiteral("起動できません：%1\n").arg(process_.errorString());
            Q_EMIT changed();
        }
    });
}

WebPageProcess::~WebPageProcess()
{
    disconnect(&process_, nullptr, this, nullptr);
    stop();
}

void WebPageProcess::start()
{
    if (alive())
        return;
    addresses_.clear();
    headingAddresses_.clear();
    output_.clear();
    problem_.clear();
    operatorLink_.clear();
    partial_.clear();
    process_.start(program_, {QStringLiteral("--home"), appFolder_, QStringLiteral("web")});
    Q_EMIT changed();
}

QString WebPageProcess::screenAddress() const
{
    const QString address = addresses().value(0);
    if (address.isEmpty())
        return {};
    const auto settings = WebSettings::loadOrCreate(appFolder_);
    return settings.ok() && settings->screenQr ? address : QString();
}

void WebPageProcess::stop()
{
    if (!alive())
        return;
    process_.terminate();
    if (!process_.waitForFinished(kStopWaitMs)) {
        process_.kill();
        process_.waitForFinished(kStopWaitMs);
    }
}

void WebPageProcess::readOutput()
{
    partial_ += process_.readAllStandardOutput();
    bool addressesChanged = false;
    for (qsizetype end = partial_.indexOf('\n'); end >= 0; end = partial_.indexOf('\n')) {
        const QString line = QString::fromUtf8(partial_.left(end)).trimmed();
        partial_.remove(0, end + 1);
        // The addresses are the indented lines "  http://..." (or https://) after the page's heading; the QR
        // code drawn in block characters is left out of what the window shows.
        // They count once the heading is complete, at the operator's link that follows them: the
        // page's output may come in pieces, and the window shows the addresses and both QR codes
        // together.
        if (line.startsWith(QLatin1String("http://")) || line.startsWith(QLatin1String("https://"))) {
            headingAddresses_ << line;
            continue;
        }
        if (line.isEmpty() || line.contains(u'█') || line.contains(u'▀') || line.contains(u'▄'))
            continue;
        if (line.startsWith(QString::fromUtf8(kOperatorLinkLine))) {
            // Kept for its QR code, never shown as text among the output.
            operatorLink_ = line.mid(QString::fromUtf8(kOperatorLinkLine).size());
            if (addresses_.isEmpty())
                addresses_ = std::exchange(headingAddresses_, {});
            addressesChanged = true;
            continue;
        }
        if (line.startsWith(QString::fromUtf8(kStalledLine))) {
            problem_ = line.mid(QString::fromUtf8(kStalledLine).size());
            addressesChanged = true;
        } else if (line == QString::fromUtf8(kFlowingLine)) {
            problem_.clear();
            addressesChanged = true;
        }
        output_ += line + u'\n';
    }
    if (output_.size() > kOutputKept)
        output_ = output_.right(kOutputKept);
    if (addressesChanged)
        Q_EMIT changed();
}

void WebPageProcess::onFinished()
{
    readOutput();
    addresses_.clear();
    headingAddresses_.clear();
    Q_EMIT changed();
}

}  // namespace vemo::webpage
