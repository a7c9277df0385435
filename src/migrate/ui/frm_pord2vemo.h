#pragma once
// The pord2vemo window: one button, "update now", that runs the whole migration. The caption
// doubles as the progress display.
#include <QWidget>

#include "migrate/Pord2Vemo.h"
#include "platform/ProgressThrottle.h"
#include "platform/ui/QtDialogs.h"

class QPushButton;

namespace vemo::migrate {

class frm_pord2vemo : public QWidget {
    Q_OBJECT
public:
    // dialogs: where the questions go; nullptr uses message boxes. Not owned.
    explicit frm_pord2vemo(platform::Dialogs* dialogs = nullptr, QWidget* parent = nullptr);
    ~frm_pord2vemo() override;

    QPushButton* Command1 = nullptr;

    // The button's handler: one run in the tool's folder.
    void Command1_Click();
    const RunResult& lastRun() const { return lastRun_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showProgress(const QString& caption);

    platform::QtDialogs qtDialogs_;
    platform::Dialogs& dialogs_;
    platform::ProgressThrottle eventThrottle_;
    bool running_ = false;
    RunResult lastRun_;
};

}  // namespace vemo::migrate
