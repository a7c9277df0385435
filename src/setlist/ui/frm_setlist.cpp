/*
 * Builds the setlist window's widgets and passes clicks and edits to SetlistLogic, which answers
 * through the SetlistView methods implemented here. A change of text, caret or selection goes to
 * the rules through reportEdit(), while the panel handlers hand over the fields as typed and leave
 * the checking to the rules. Both sides keep the text and caret, so they have to count positions
 * alike. The widgets must exist and the signals must be connected before logic_.open(), because
 * opening already calls back into the view.
 */
#include "setlist/ui/frm_setlist.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include "platform/ui/Fonts.h"
#include "platform/ui/Twips.h"
#include "setlist/SetlistEditing.h"

namespace vemo::setlist {

namespace {

const QString kHelpText = QStringLiteral("t = 表示時間(秒)c = 表示色str = 表示文字列");

QFont editorFont() { return platform::japaneseFont(platform::kFontMsPGothic); }

// Each panel needs a label of its own, since a widget has one parent. Word wrap lets the text fold
// within the fixed panel width.
QLabel* helpLabel(QWidget* parent)
{
    auto* label = new QLabel(kHelpText, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// dialogs_ is a reference, bound once to the caller's object or to the window's own qtDialogs_.
// Members are initialised in the order the class declares them (qtDialogs_, dialogs_, logic_), and
// logic_ needs dialogs_ bound by then. It also receives *this while the widget pointers are still
// null, so the file is read only at the end of the body.
frm_setlist::frm_setlist(QWidget* parent, platform::Dialogs* dialogs)
    : QWidget(parent, Qt::Window),
      qtDialogs_(this),
      dialogs_(dialogs ? *dialogs : qtDialogs_),
      logic_(*this, dialogs_, setlistFilePath())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frm_setlist"));
    setWindowTitle(QStringLiteral(" セットリスト管理"));
    // The panels (8175 twips wide) and the button row (down to 6840 + 735) fix the size.
    setFixedSize(platform::twipsSize(8175, 6840 + 735));

    txt_setlist = new QPlainTextEdit(this);
    txt_setlist->setObjectName(QStringLiteral("txt_setlist"));
    txt_setlist->setGeometry(platform::twipsRect(0, 0, 7695, 6855));
    txt_setlist->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txt_setlist->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // lines wrap
    txt_setlist->setFont(editorFont());

    // A row's place here is the button's index in cmd_ins and the number cmd_ins_Click() switches
    // on, so the three must change together.
    const struct {
        const char* caption;
        int left;
    } buttons[] = {{"save", 0}, {"play", 1560}, {"print", 2760}, {"start", 3960}};
    for (int i = 0; i < 4; ++i) {
        cmd_ins[i] = new QPushButton(QString::fromLatin1(buttons[i].caption), this);
        cmd_ins[i]->setObjectName(QStringLiteral("cmd_ins_%1").arg(i));
        cmd_ins[i]->setGeometry(platform::twipsRect(buttons[i].left, 6840, 1215, 735));
        // i is captured by value because the loop variable is gone when a click arrives.
        connect(cmd_ins[i], &QPushButton::clicked, this, [this, i] { cmd_ins_Click(i); });
    }

    // The play panel.
    frame_ins_play = new QWidget(this);
    frame_ins_play->setObjectName(QStringLiteral("frame_ins_play"));
    // A child widget is transparent by default; without this the setlist text would show through
    // the panel.
    frame_ins_play->setAutoFillBackground(true);
    frame_ins_play->setGeometry(platform::twipsRect(0, 0, 8175, 6855));
    frame_ins_play_box = new QGroupBox(QStringLiteral("play(nnnnnn,[str])を挿入"), frame_ins_play);
    txt_ins_play_number = new QLineEdit(frame_ins_play_box);
    txt_ins_play_number->setObjectName(QStringLiteral("txt_ins_play_number"));
    txt_ins_play_songname = new QLineEdit(frame_ins_play_box);
    txt_ins_play_songname->setObjectName(QStringLiteral("txt_ins_play_songname"));
    cmd_ins_play_set = new QPushButton(QStringLiteral("設　定"), frame_ins_play_box);
    cmd_ins_play_cancel = new QPushButton(QStringLiteral("キャンセル"), frame_ins_play_box);
    lbl_ins_play_alt = helpLabel(frame_ins_play_box);
    {
        // The panel has a fixed place in the window and layouts arrange only its inside. The
        // closing stretch keeps the fields together at the top.
        auto* outer = new QVBoxLayout(frame_ins_play);
        outer->addWidget(frame_ins_play_box);
        auto* box = new QVBoxLayout(frame_ins_play_box);
        box->addWidget(new QLabel(QStringLiteral("再生する楽曲番号（ハイフン不要）："), frame_ins_play_box));
        box->addWidget(txt_ins_play_number);
        box->addWidget(new QLabel(QStringLiteral("曲名変更(する場合のみ)："), frame_ins_play_box));
        box->addWidget(txt_ins_play_songname);
        auto* row = new QHBoxLayout;
        row->addWidget(cmd_ins_play_set);
        row->addWidget(cmd_ins_play_cancel);
        row->addStretch();
        box->addLayout(row);
        box->addWidget(lbl_ins_play_alt);
        box->addStretch();
    }
    // A child that is not hidden explicitly would appear together with the window.
    frame_ins_play->hide();
    connect(cmd_ins_play_set, &QPushButton::clicked, this, &frm_setlist::cmd_ins_play_set_Click);
    connect(cmd_ins_play_cancel, &QPushButton::clicked, this, &frm_setlist::cmd_ins_play_cancel_Click);

    // The print panel.
    frame_ins_print = new QWidget(this);
    frame_ins_print->setObjectName(QStringLiteral("frame_ins_print"));
    frame_ins_print->setAutoFillBackground(true);
    // The same rectangle as the play panel, so the panel raised last covers the other.
    frame_ins_print->setGeometry(platform::twipsRect(0, 0, 8175, 6855));
    frame_ins_print_box = new QGroupBox(QStringLiteral("print(t,c,str)を挿入"), frame_ins_print);
    txt_ins_print_str = new QLineEdit(frame_ins_print_box);
    txt_ins_print_str->setObjectName(QStringLiteral("txt_ins_print_str"));
    txt_ins_print_time = new QLineEdit(frame_ins_print_box);
    txt_ins_print_time->setObjectName(QStringLiteral("txt_ins_print_time"));
    cmb_ins_print_color = new QComboBox(frame_ins_print_box);
    cmb_ins_print_color->setObjectName(QStringLiteral("cmb_ins_print_color"));
    cmd_ins_print_set = new QPushButton(QStringLiteral("設　定"), frame_ins_print_box);
    cmd_ins_print_cancel = new QPushButton(QStringLiteral("キャンセル"), frame_ins_print_box);
    lbl_ins_print_alt = helpLabel(frame_ins_print_box);
    {
        auto* outer = new QVBoxLayout(frame_ins_print);
        outer->addWidget(frame_ins_print_box);
        auto* box = new QVBoxLayout(frame_ins_print_box);
        box->addWidget(new QLabel(QStringLiteral("表示する文字列："), frame_ins_print_box));
        box->addWidget(txt_ins_print_str);
        box->addWidget(new QLabel(QStringLiteral("表示する時間(秒)："), frame_ins_print_box));
        box->addWidget(txt_ins_print_time);
        box->addWidget(new QLabel(QStringLiteral("表示する色："), frame_ins_print_box));
        box->addWidget(cmb_ins_print_color);
        auto* row = new QHBoxLayout;
        row->addWidget(cmd_ins_print_set);
        row->addWidget(cmd_ins_print_cancel);
        row->addStretch();
        box->addLayout(row);
        box->addWidget(lbl_ins_print_alt);
        box->addStretch();
    }
    frame_ins_print->hide();
    connect(cmd_ins_print_set, &QPushButton::clicked, this, &frm_setlist::cmd_ins_print_set_Click);
    connect(cmd_ins_print_cancel, &QPushButton::clicked, this, &frm_setlist::cmd_ins_print_cancel_Click);

    // Connected last: the edits the operator makes from here on reach the rules.
    connect(txt_setlist, &QPlainTextEdit::textChanged, this, &frm_setlist::reportEdit);
    connect(txt_setlist, &QPlainTextEdit::cursorPositionChanged, this, &frm_setlist::reportEdit);
    // Needed besides cursorPositionChanged: with characters 3 to 8 selected and the cursor at 8,
    // dropping the selection moves the reported caret from 3 to 8 although the cursor itself stays
    // put.
    connect(txt_setlist, &QPlainTextEdit::selectionChanged, this, &frm_setlist::reportEdit);
    // Runs with the signals connected, so the text that showText() puts in the box is reported
    // back to the rules like an edit.
    logic_.open();
}

frm_setlist::~frm_setlist() = default;

// setPlainText() also clears the undo history, so undo cannot take the operator back to the empty
// box before loading.
void frm_setlist::showText(const QString& text) { txt_setlist->setPlainText(text); }

// Read-only still allows scrolling and selecting. The panels are opened from these buttons, so
// disabling them keeps the panels shut too.
void frm_setlist::lockEditing()
{
    txt_setlist->setReadOnly(true);
    for (QPushButton* b : cmd_ins)
        b->setEnabled(false);
}

// Clearing first makes a second call replace the list instead of extending it. The order of names
// matters, because cmd_ins_print_set_Click() passes the row number as the colour code.
void frm_setlist::showColours(const QStringList& names)
{
    cmb_ins_print_color->clear();
    cmb_ins_print_color->addItems(names);
    cmb_ins_print_color->setCurrentIndex(0);
}

QString frm_setlist::text() const
{
    // The raw text keeps every character as typed (toPlainText would turn no-break spaces into
    // spaces); lines are separated by paragraph separators there.
    QString raw = txt_setlist->document()->toRawText();
    // One character replaces one character, so an offset in the result equals a cursor position in
    // the document: in "ab\ncd", 3 is the place before "c" in both.
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return raw;
}

qsizetype frm_setlist::caret() const { return txt_setlist->textCursor().selectionStart(); }

// A new cursor has no selection and setPosition() moves both its ends, so any selection is
// dropped. textCursor() returns a copy, hence the explicit setTextCursor().
void frm_setlist::setCaret(qsizetype position)
{
    QTextCursor c(txt_setlist->document());
    c.setPosition(int(position));
    txt_setlist->setTextCursor(c);
}

void frm_setlist::reportEdit() { logic_.textEdited(text(), caret()); }

// Works with a separate cursor, so the rest of the text and the undo history survive, unlike with
// setPlainText(). The edit emits textChanged, so logic_.textEdited() is called again before this
// returns to the rules.
void frm_setlist::insertText(qsizetype position, const QString& text)
{
    QTextCursor at(txt_setlist->document());
    at.setPosition(int(position));
    at.insertText(text);
}

void frm_setlist::showCaret(qsizetype position) { setCaret(position); }

void frm_setlist::focusText() { txt_setlist->setFocus(); }

void frm_setlist::openPanel(SetlistPanel panel)
{
    QWidget* frame = panel == SetlistPanel::Play ? frame_ins_play : frame_ins_print;
    frame->move(0, 0);
    frame->show();
    // Siblings are stacked in order of creation, so without this the print panel would cover a
    // play panel opened after it.
    frame->raise();
    (panel == SetlistPanel::Play ? txt_ins_play_number : txt_ins_print_str)->setFocus();
}

// The fields are emptied on closing, so the next opening starts blank. After a refused entry the
// rules leave the panel open, and what was typed stays for correction.
void frm_setlist::closePanel(SetlistPanel panel)
{
    if (panel == SetlistPanel::Play) {
        txt_ins_play_number->clear();
        txt_ins_play_songname->clear();
        frame_ins_play->hide();
    } else {
        txt_ins_print_str->clear();
        txt_ins_print_time->clear();
        cmb_ins_print_color->setCurrentIndex(0);
        frame_ins_print->hide();
    }
    txt_setlist->setFocus();
}

// The results of save() and insertStart() are dropped, since the rules do their own reporting
// through the dialogs.
void frm_setlist::cmd_ins_Click(int index)
{
    switch (index) {
    case 0: logic_.save(); break;
    case 1: logic_.openPanel(SetlistPanel::Play); break;
    case 2: logic_.openPanel(SetlistPanel::Print); break;
    case 3: logic_.insertStart(); break;
    default: break;
    }
}

void frm_setlist::cmd_ins_play_set_Click()
{
    logic_.insertPlay(txt_ins_play_number->text(), txt_ins_play_songname->text());
}

void frm_setlist::cmd_ins_play_cancel_Click() { logic_.closePanel(SetlistPanel::Play); }

void frm_setlist::cmd_ins_print_set_Click()
{
    // The row number is the colour code: the first colour is 0, and an empty list would give -1.
    logic_.insertPrint(txt_ins_print_str->text(), txt_ins_print_time->text(), cmb_ins_print_color->currentIndex());
}

void frm_setlist::cmd_ins_print_cancel_Click() { logic_.closePanel(SetlistPanel::Print); }

// An ignored event keeps the window and its text. An accepted one lets WA_DeleteOnClose delete the
// window, so no pointer to it may be used after that.
void frm_setlist::closeEvent(QCloseEvent* event)
{
    if (!logic_.close()) {
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace vemo::setlist
