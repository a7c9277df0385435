/*
 * Shows one button that fills the window and passes its click to run_, which calls back through
 * the Pord2VemoView overrides to change the title, switch the button and announce the end. The
 * window keeps no state of the run itself and asks run_ whether it may close.
 */
#include "migrate/ui/frm_pord2vemo.h"

#include <QCloseEvent>
#include <QPushButton>

#include "platform/AppFolder.h"
#include "platform/ui/Twips.h"

namespace vemo::migrate {

// The members are built in the order of their declaration: qtDialogs_ must exist before dialogs_
// can refer to it, and run_ takes dialogs_ last.
frm_pord2vemo::frm_pord2vemo(platform::Dialogs* dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint),
      qtDialogs_(this),
      dialogs_(dialogs ? *dialogs : qtDialogs_),
      run_(*this, dialogs_)
{
    setWindowTitle(windowCaption());
    // The button below is 15 twips larger each way, so it covers the window to its edges.
    setFixedSize(platform::twipsSize(2640, 1680));
    Command1 = new QPushButton(QStringLiteral("update now"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(platform::twipsRect(0, 0, 2655, 1695));
    connect(Command1, &QPushButton::clicked, this, &frm_pord2vemo::Command1_Click);
}

frm_pord2vemo::~frm_pord2vemo() = default;

void frm_pord2vemo::Command1_Click() { run_.start(platform::appFolder()); }

void frm_pord2vemo::showCaption(const QString& caption) { setWindowTitle(caption); }

void frm_pord2vemo::enableUpdate(bool enabled) { Command1->setEnabled(enabled); }

void frm_pord2vemo::runEnded() { Q_EMIT runFinished(); }

void frm_pord2vemo::closeEvent(QCloseEvent* event)
{
    // Half a run cannot be undone; the window stays until the run has finished.
    if (!run_.mayClose())
        event->ignore();
    else
        event->accept();
}

}  // namespace vemo::migrate
