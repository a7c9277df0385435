/*
 * Holds the setlist's text and caret between the editor window and the file. Opening comes first,
 * since its outcome decides whether saving and closing may write at all. The insert operations
 * share one path: build a line, put it into the held text, show it in the window, save. The window
 * reports the user's typing back, so the held copy is what gets written.
 */
#include "setlist/SetlistLogic.h"

#include <utility>

#include "setlist/SetlistEditing.h"

namespace vemo::setlist {

SetlistLogic::SetlistLogic(SetlistView& view, platform::Dialogs& dialogs, QString path)
    : view_(view), dialogs_(dialogs), path_(std::move(path))
{
}

void SetlistLogic::open()
{
    auto loaded = loadSetlistText(path_);
    if (!loaded) {
        // Never show an empty text that closing would write over the file.
        loaded_ = false;
        view_.lockEditing();
        dialogs_.showError(loaded.message());
    } else {
        loaded_ = true;
        text_ = *loaded;
        caret_ = 0;
        view_.showText(text_);
    }
    view_.showColours(colourNames());
}

void SetlistLogic::textEdited(const QString& text, qsizetype caret)
{
    text_ = text;
    caret_ = caret;
}

bool SetlistLogic::save()
{
    // After a failed load the held text doesn't stand for the file, so nothing is written.
    if (!loaded_)
        return false;
    const Status written = saveSetlistText(path_, text_);
    if (!written)
        dialogs_.showError(written.message());
    // Focus goes back to the text after a failed write too, once the error has been shown.
    view_.focusText();
    return written.ok();
}

bool SetlistLogic::isPanelOpen(SetlistPanel panel) const
{
    return panel == SetlistPanel::Play ? playOpen_ : printOpen_;
}

void SetlistLogic::openPanel(SetlistPanel panel)
{
    (panel == SetlistPanel::Play ? playOpen_ : printOpen_) = true;
    view_.openPanel(panel);
}

void SetlistLogic::closePanel(SetlistPanel panel)
{
    (panel == SetlistPanel::Play ? playOpen_ : printOpen_) = false;
    view_.closePanel(panel);
}

void SetlistLogic::insertCommand(const QString& commandLine)
{
    const Insertion ins = insertionAt(caret_, commandLine);
    // The text and caret are this class's before the window hears of them; the window reports
    // the same text back as it applies them.
    text_ = applyInsertion(text_, ins);
    caret_ = ins.caretAfter;
    // The text goes in before the caret is placed, because the new caret position may lie past the
    // end of the old text.
    view_.insertText(ins.position, ins.text);
    view_.showCaret(ins.caretAfter);
    // The result is dropped on purpose of the flow: save shows a write error itself, and the line
    // stays in the held text for the next save.
    save();
}

bool SetlistLogic::insertPlay(const QString& numberText, const QString& title)
{
    const auto line = playCommand(numberText, title);
    // Refused input leaves the text alone and the panel open, so the fields can be corrected.
    if (!line)
        return false;
    insertCommand(*line);
    closePanel(SetlistPanel::Play);
    return true;
}

bool SetlistLogic::insertPrint(const QString& text, const QString& timeText, int colourCode)
{
    const auto line = printCommand(text, timeText, colourCode);
    if (!line)
        return false;
    insertCommand(*line);
    closePanel(SetlistPanel::Print);
    return true;
}

bool SetlistLogic::insertStart()
{
    // An empty answer yields no command, so nothing is inserted or saved.
    const auto line = startCommand(dialogs_.askText(startInputTitle(), startInputPrompt(), QString()));
    if (!line)
        return false;
    insertCommand(*line);
    return true;
}

bool SetlistLogic::close()
{
    // The window may close, but the file that failed to load is left as it is.
    if (!loaded_)
        return true;
    // Writes directly instead of calling save, which would show its own error before the question
    // below and move the focus.
    const Status written = saveSetlistText(path_, text_);
    // An error with Yes and No, No preselected: Yes closes the window all the same.
    return written.ok()
           || dialogs_.askYesNo(QString::fromUtf16(platform::kErrorTitle),
                                written.message() + QStringLiteral("\n\n保存せずに閉じますか？"),
                                platform::MessageIcon::Error, platform::Preselect::No);
}

}  // namespace vemo::setlist
