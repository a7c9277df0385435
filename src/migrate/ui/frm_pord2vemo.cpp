#include "migrate/ui/frm_pord2vemo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>

#include "platform/AppFolder.h"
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
    if (running_)
        return;
    running_ = true;
    // The run lets window events through; a second click must not start a run inside this one.
    Command1->setEnabled(false);
    eventThrottle_ = platform::ProgressThrottle(30, platform::ProgressThrottle::First::AfterInterval);
    lastRun_ = runUpdateNow(dialogs_, platform::appFolder(),
                            [this](const QString& caption) { showProgress(caption); });
    Command1->setEnabled(true);
    running_ = false;
}

void frm_pord2vemo::showProgress(const QString& caption)
{
    setWindowTitle(caption);
    // Repaint and answer the window system every 30 ms, not for every song.
    if (eventThrottle_.due())
        QCoreApplication::processEvents();
}

void frm_pord2vemo::closeEvent(QCloseEvent* event)
{
    // Half a run cannot be undone; the window stays until the run has finished.
    if (running_)
        event->ignore();
    else
        event->accept();
}

}  // namespace vemo::migrate
