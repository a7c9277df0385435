/*
 * Stands in for the operator: each call builds a Box, passes it to onBox, appends it to `boxes`
 * and returns the next scripted answer or the fallback. Because onBox runs before the append, a
 * callback does not yet find the current box in the list. The query methods filter that list
 * afterwards and keep its order.
 */
#include "support/RecordingDialogs.h"

namespace vemo::test {

void RecordingDialogs::message(const QString& title, const QString& text, platform::MessageIcon icon)
{
    Box box{Kind::Message, title, text, icon, platform::Preselect::Platform, {}};
    if (onBox)
        onBox(box);
    boxes.append(box);
}

bool RecordingDialogs::askYesNo(const QString& title, const QString& text, platform::MessageIcon icon,
                                platform::Preselect preselected)
{
    Box box{Kind::Question, title, text, icon, preselected, {}};
    if (onBox)
        onBox(box);
    boxes.append(box);
    // Taken only after onBox has run, so a callback can still queue the answer to this very
    // question.
    return yesNoAnswers.isEmpty() ? answerWhenNoneLeft : yesNoAnswers.takeFirst();
}

platform::Answer RecordingDialogs::askYesNoOrDismiss(const QString& title, const QString& text,
                                                     platform::MessageIcon icon, platform::Preselect preselected)
{
    // The test itself uses up an entry, even a false one. With dismissals {false, true} and
    // yesNoAnswers {true}, the first question gets Yes and the second is dismissed.
    if (!dismissals.isEmpty() && dismissals.takeFirst()) {
        Box box{Kind::Question, title, text, icon, preselected, {}};
        if (onBox)
            onBox(box);
        boxes.append(box);
        return platform::Answer::Dismissed;
    }
    // askYesNo records the box itself, so recording it here as well would list the question twice.
    return askYesNo(title, text, icon, preselected) ? platform::Answer::Yes : platform::Answer::No;
}

QString RecordingDialogs::askText(const QString& title, const QString& prompt, const QString& defaultAnswer)
{
    Box box{Kind::TextInput, title, prompt, platform::MessageIcon::None, platform::Preselect::Platform, defaultAnswer};
    if (onBox)
        onBox(box);
    boxes.append(box);
    return textAnswers.isEmpty() ? textWhenNoneLeft : textAnswers.takeFirst();
}

QList<RecordingDialogs::Box> RecordingDialogs::of(Kind kind) const
{
    QList<Box> found;
    for (const Box& b : boxes)
        if (b.kind == kind)
            found.append(b);
    return found;
}

QStringList RecordingDialogs::texts() const
{
    QStringList out;
    for (const Box& b : boxes)
        out.append(b.text);
    return out;
}

QStringList RecordingDialogs::texts(Kind kind) const
{
    QStringList out;
    for (const Box& b : of(kind))
        out.append(b.text);
    return out;
}

QStringList RecordingDialogs::titledTexts(Kind kind, const QString& separator) const
{
    QStringList out;
    for (const Box& b : of(kind))
        out.append(b.title + separator + b.text);
    return out;
}

}  // namespace vemo::test
