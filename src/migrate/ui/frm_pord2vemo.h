#pragma once
// The pord2vemo window: one button, "update now", that runs the whole migration. The caption
// doubles as the progress display.
#include <QWidget>
#include <memory>

#include "migrate/Pord2Vemo.h"
#include "platform/ProgressThrottle.h"

class QPushButton;

namespace vemo::migrate {

// The real dialogs: message boxes and an input box, all titled "pord2vemo".
class MessageBoxDialogs : public MigrationDialogs {
public:
    explicit MessageBoxDialogs(QWidget* parent) : parent_(parent) {}
    bool askToProceed(const QString& warning) override;
    QString askPordFolder(const QString& prompt, const QString& defaultAnswer) override;
    void showMessage(const QString& text) override;

private:
    QWidget* parent_;
};

class frm_pord2vemo : public QWidget {
    Q_OBJECT
public:
    // dialogs: where the questions go; nullptr uses message boxes. Not owned.
    explicit frm_pord2vemo(MigrationDialogs* dialogs = nullptr, QWidget* parent = nullptr);
    ~frm_pord2vemo() override;

    QPushButton* Command1 = nullptr;

    // The button's handler: one run in the tool's folder.
    void Command1_Click();
    const RunResult& lastRun() const { return lastRun_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showProgress(const QString& caption);

    std::unique_ptr<MessageBoxDialogs> ownDialogs_;
    MigrationDialogs* dialogs_;
    platform::ProgressThrottle eventThrottle_;
    bool running_ = false;
    RunResult lastRun_;
};

}  // namespace vemo::migrate
