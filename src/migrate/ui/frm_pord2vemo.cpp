#include "migrate/ui/frm_pord2vemo.h"

#include <QCloseEvent>
#include <QPushButton>

#include "platform/AppFolder.h"
#include "platform/ProgressThrottle.h"
#include "platform/ui/Twips.h"

namespace vemo::migrate {

frm_pord2vemo::frm_pord2vemo(platform::Dialogs* dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint),
      qtDialogs_(this),
      dialogs_(dialogs ? *dialogs : qtDialogs_)
{
    setWindowTitle(windowCaption());
    setFixedSize(platform::twipsSize(2640, 1680));
    Command1 = new QPushButton(QStringLiteral("update now"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(platform::twipsRect(0, 0, 2655, 1695));
    connect(Command1, &QPushButton::clicked, this, &frm_pord2vemo::Command1_Click);
}

frm_pord2vemo::~frm_pord2vemo() = default;

void frm_pord2vemo::Command1_Click()
{
    if (job_.running())
        return;
    const std::optional<UpdatePlan> plan = askForUpdate(dialogs_, platform::appFolder(), lastRun_);
    if (!plan)
        return;
    Command1->setEnabled(false);
    auto run = std::make_shared<RunResult>();
    auto lastCaption = std::make_shared<QString>();
    job_.start(
        [this, plan = *plan, run, lastCaption](const platform::BackgroundJob::Control& control) {
            // The caption follows at most every 30 ms; the last one is put up at the end.
            platform::ProgressThrottle throttle(30, platform::ProgressThrottle::First::AfterInterval);
            *run = moveSongs(plan, [&](const QString& caption) {
                *lastCaption = caption;
                if (throttle.due())
                    control.post([this, caption] { setWindowTitle(caption); });
            });
        },
        [this, run, lastCaption] {
            if (!lastCaption->isEmpty())
                setWindowTitle(*lastCaption);
            lastRun_ = *run;
            showRunEnd(dialogs_, lastRun_);
            Command1->setEnabled(true);
            Q_EMIT runFinished();
        });
}

void frm_pord2vemo::closeEvent(QCloseEvent* event)
{
    // Half a run cannot be undone; the window stays until the run has finished.
    if (job_.running())
        event->ignore();
    else
        event->accept();
}

}  // namespace vemo::migrate
