#pragma once
// The setlist editor's rules without widgets: the editor's text and caret as the operator leaves
// them, whether the file could be read, which insert panels are open, and every operation of the
// window's buttons. The window (frm_setlist) implements SetlistView: it reports the operator's
// edits with textEdited() and shows what this class pushes to it; every question and error goes
// through the Dialogs given at construction.
#include <QString>
#include <QStringList>

#include "platform/Dialogs.h"
#include "platform/Result.h"

namespace vemo::setlist {

// The panels that insert a command line: play(n[,title]) and print(t,c,text).
enum class SetlistPanel { Play, Print };

class SetlistView {
public:
    virtual ~SetlistView() = default;
    // The file as read goes into the text box.
    virtual void showText(const QString& text) = 0;
    // The file could not be read: the text box turns read-only and the buttons off.
    virtual void lockEditing() = 0;
    // The colour list of the print panel, its first colour chosen.
    virtual void showColours(const QStringList& names) = 0;
    // A command line and its line break go into the text at position.
    virtual void insertText(qsizetype position, const QString& text) = 0;
    virtual void showCaret(qsizetype position) = 0;
    // The text box takes the keyboard focus.
    virtual void focusText() = 0;
    // The panel comes up over the text box with the focus in its first field.
    virtual void openPanel(SetlistPanel panel) = 0;
    // The panel goes away with its fields emptied (the print panel's colour back to the first)
    // and the focus back in the text box.
    virtual void closePanel(SetlistPanel panel) = 0;
};

class SetlistLogic {
public:
    // path: the setlist file (system/setlist.txt in the program). Nothing is read before open().
    SetlistLogic(SetlistView& view, platform::Dialogs& dialogs, QString path);

    // Reads the file into the editor. A file that cannot be read (or does not decode) is
    // reported, and the editor stays empty and read-only and never writes the file.
    void open();
    // The operator has changed the text or moved the caret (the selection start).
    void textEdited(const QString& text, qsizetype caret);

    // "save": writes the text (a failure is reported); false when nothing was written.
    bool save();
    void openPanel(SetlistPanel panel);
    void closePanel(SetlistPanel panel);
    // The panels' "設　定": the command line goes in at the caret and is saved at once, and the
    // panel closes. A refused entry changes nothing and leaves the panel open for a correction.
    bool insertPlay(const QString& numberText, const QString& title);
    bool insertPrint(const QString& text, const QString& timeText, int colourCode);
    // "start": asks for the time; an empty answer (Cancel) changes nothing.
    bool insertStart();
    // The window is closing: writes the text; when that fails, asks whether to close all the
    // same. True when the window may close.
    bool close();

    const QString& text() const { return text_; }
    qsizetype caret() const { return caret_; }
    bool isLoaded() const { return loaded_; }
    bool isPanelOpen(SetlistPanel panel) const;
    const QString& path() const { return path_; }

private:
    void insertCommand(const QString& commandLine);

    SetlistView& view_;
    platform::Dialogs& dialogs_;
    QString path_;
    QString text_;
    qsizetype caret_ = 0;
    bool loaded_ = false;
    bool playOpen_ = false;
    bool printOpen_ = false;
};

}  // namespace vemo::setlist
