#pragma once
// The operator's dialogs for the tests: every box a window or a rule opens is recorded, and the
// questions and input boxes are answered from a script.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/Dialogs.h"

namespace vemo::test {

class RecordingDialogs : public platform::Dialogs {
public:
    enum class Kind { Message, Question, TextInput };
    struct Box {
        Kind kind = Kind::Message;
        QString title;
        QString text;  // the message, the question or the input box's prompt
        platform::MessageIcon icon = platform::MessageIcon::None;           // messages and questions
        platform::Preselect preselected = platform::Preselect::Platform;    // questions
        QString defaultAnswer;                                               // input boxes
    };

    // Every box, in the order they opened.
    QList<Box> boxes;
    // Yes (true) or No for the next questions, in order; once used up, `answerWhenNoneLeft`.
    QList<bool> yesNoAnswers;
    bool answerWhenNoneLeft = false;
    // For the questions where Esc is an answer of its own: true dismisses the next one (Esc); once
    // used up, or false, it is answered from yesNoAnswers.
    QList<bool> dismissals;
    // The typed answers for the next input boxes, in order; once used up, `textWhenNoneLeft`
    // (by default the empty text, as Cancel gives).
    QStringList textAnswers;
    QString textWhenNoneLeft;
    // Called as each box opens, before it is answered: for checks on how a box is asked.
    std::function<void(const Box&)> onBox;

    void message(const QString& title, const QString& text, platform::MessageIcon icon) override;
    bool askYesNo(const QString& title, const QString& text, platform::MessageIcon icon,
                  platform::Preselect preselected) override;
    platform::Answer askYesNoOrDismiss(const QString& title, const QString& text, platform::MessageIcon icon,
                                       platform::Preselect preselected) override;
    QString askText(const QString& title, const QString& prompt, const QString& defaultAnswer) override;

    QList<Box> of(Kind kind) const;
    // The texts of all boxes, or of the boxes of one kind, in order.
    QStringList texts() const;
    QStringList texts(Kind kind) const;
    // "title|text" (or with another separator) of the boxes of one kind, in order.
    QStringList titledTexts(Kind kind, const QString& separator = QStringLiteral("|")) const;
    QStringList messages() const { return texts(Kind::Message); }
    QStringList questions() const { return texts(Kind::Question); }
    QStringList prompts() const { return texts(Kind::TextInput); }
};

}  // namespace vemo::test
