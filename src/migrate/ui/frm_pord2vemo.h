#pragma once
// The pord2vemo window: one button, "update now", that runs the whole migration. The caption
// doubles as the progress display. The questions and the closing messages come on the window's
// thread; the files are moved on a worker, and the button is off until the run has ended. The
// rules are Pord2VemoRun's; the window maps its widgets to them (Pord2VemoView).
#include <QWidget>

#include "migrate/Pord2VemoRun.h"
#include "platform/ui/QtDialogs.h"

class QPushButton;

namespace vemo::migrate {

class frm_pord2vemo : public QWidget, private Pord2VemoView {
    Q_OBJECT
public:
    // dialogs: where the questions go; nullptr uses message boxes. Not owned.
    explicit frm_pord2vemo(platform::Dialogs* dialogs = nullptr, QWidget* parent = nullptr);
    ~frm_pord2vemo() override;

    QPushButton* Command1 = nullptr;

    // The button's handler: one run in the tool's folder. The run goes on after it returns;
    // running() says when it has ended (with its messages shown).
    void Command1_Click();
    bool running() const { return run_.running(); }
    const RunResult& lastRun() const { return run_.lastRun(); }

Q_SIGNALS:
    // A run has ended (its closing messages shown).
    void runFinished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Pord2VemoView
    void showCaption(const QString& caption) override;
    void enableUpdate(bool enabled) override;
    void runEnded() override;

    platform::QtDialogs qtDialogs_;
    platform::Dialogs& dialogs_;
    Pord2VemoRun run_;
};

}  // namespace vemo::migrate
