#pragma once
// The setlist editor: the whole of system/setlist.txt in a text box, "save", and three buttons
// that insert a play, print or start command at the caret. The rules are SetlistLogic's; the
// window maps its widgets to them (SetlistView) and reports the operator's edits.
#include <QWidget>
#include <array>
#include <memory>

#include "platform/ui/QtDialogs.h"
#include "setlist/SetlistLogic.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vemo::setlist {

// Modeless; it deletes itself when closed (opening the editor again re-reads the file).
class frm_setlist : public QWidget, private SetlistView {
    Q_OBJECT
public:
    // dialogs: where the editor's questions go (the start time, and what to do when the file
    // cannot be written); nullptr uses Qt's dialogs, otherwise not owned and must outlive the
    // window.
    explicit frm_setlist(QWidget* parent = nullptr, platform::Dialogs* dialogs = nullptr);
    ~frm_setlist() override;

    QPlainTextEdit* txt_setlist = nullptr;
    std::array<QPushButton*, 4> cmd_ins{};  // save, play, print, start

    QWidget* frame_ins_play = nullptr;
    QGroupBox* frame_ins_play_box = nullptr;
    QLineEdit* txt_ins_play_number = nullptr;
    QLineEdit* txt_ins_play_songname = nullptr;
    QPushButton* cmd_ins_play_set = nullptr;
    QPushButton* cmd_ins_play_cancel = nullptr;
    QLabel* lbl_ins_play_alt = nullptr;

    QWidget* frame_ins_print = nullptr;
    QGroupBox* frame_ins_print_box = nullptr;
    QLineEdit* txt_ins_print_str = nullptr;
    QLineEdit* txt_ins_print_time = nullptr;
    QComboBox* cmb_ins_print_color = nullptr;
    QPushButton* cmd_ins_print_set = nullptr;
    QPushButton* cmd_ins_print_cancel = nullptr;
    QLabel* lbl_ins_print_alt = nullptr;

    // The editor's text ("\n" between lines) and the caret (selection start).
    QString text() const;
    qsizetype caret() const;
    void setCaret(qsizetype position);
    // False when the file could not be read: the editor then stays empty, read-only, and never
    // writes the file.
    bool isLoaded() const { return logic_.isLoaded(); }
    const SetlistLogic& logic() const { return logic_; }

    // Handlers of the buttons.
    void cmd_ins_Click(int index);
    void cmd_ins_play_set_Click();
    void cmd_ins_play_cancel_Click();
    void cmd_ins_print_set_Click();
    void cmd_ins_print_cancel_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // SetlistView
    void showText(const QString& text) override;
    void lockEditing() override;
    void showColours(const QStringList& names) override;
    void insertText(qsizetype position, const QString& text) override;
    void showCaret(qsizetype position) override;
    void focusText() override;
    void openPanel(SetlistPanel panel) override;
    void closePanel(SetlistPanel panel) override;

    // Tells the rules the text and caret as the text box holds them.
    void reportEdit();

    platform::QtDialogs qtDialogs_;
    platform::Dialogs& dialogs_;
    SetlistLogic logic_;
};

}  // namespace vemo::setlist
