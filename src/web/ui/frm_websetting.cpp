/*
 * Builds the web settings window and links its widgets to WebSettingLogic in both directions.
 * Edits, clicks and Enter go to the logic with the fields' current text; the logic answers through
 * the private WebSettingView overrides, which only change widgets. The window keeps no state of
 * its own beyond what the widgets show, and closing hides it, so that state survives until the
 * object is destroyed.
 */
#include "web/ui/frm_websetting.h"

#include <QCloseEvent>
#include <QStringList>

#include "platform/ui/Fonts.h"
#include "platform/ui/WidgetNames.h"

namespace vemo::web {

using platform::place;

namespace {

QFont meiryo() { return platform::japaneseFont(platform::kFontMeiryo, 9); }
QFont msPGothic() { return platform::japaneseFont(platform::kFontMsPGothic, 9); }

}  // namespace

// The order matters: first the widgets, then the logic that changes them through the view, then
// the connections that use logic_, and load() after these. The window flags leave out the minimize
// and maximize buttons, in keeping with the fixed size.
frm_websetting::frm_websetting(SettingsAccess settings, const QString& appFolder,
                               const QString& programVersion, QWidget* parent,
                               platform::Dialogs* dialogs, Browser* browser)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      qtDialogs_(this, platform::QtDialogs::Style{.textFormat = Qt::PlainText})
{
    setObjectName(QStringLiteral("frm_websetting"));
    setWindowTitle(QString::fromUtf16(kWebSettingCaption));
    // Sizes are in twips, 1/1440 inch: at 96 dpi 15 twips make a pixel, so 8535 by 3330 comes to
    // 569 by 222 pixels.
    setFixedSize(platform::twipsSize(8535, 3330));

    frame_onlineid = place(new QGroupBox(QStringLiteral("オンラインID"), this), "frame_onlineid",
                           120, 120, 3855, 1335);
    frame_onlineid->setFont(meiryo());
    Label1[0] =
        place(new QLabel(QStringLiteral("ID:"), frame_onlineid), "Label1_0", 120, 360, 495, 375);
    Label1[1] =
        place(new QLabel(QStringLiteral("PW:"), frame_onlineid), "Label1_1", 120, 840, 495, 375);
    for (QLabel* label : Label1)
        label->setFont(meiryo());
    txt_onlineid = place(new QLineEdit(QString::fromUtf16(kGuestId), frame_onlineid),
                         "txt_onlineid", 720, 360, 1815, 375);
    txt_onlineid->setFont(msPGothic());
    txt_onlinepw = place(new QLineEdit(frame_onlineid), "txt_onlinepw", 720, 840, 1815, 375);
    txt_onlinepw->setFont(msPGothic());
    txt_onlinepw->setEchoMode(QLineEdit::Password);
    cmd_onlineid = place(new QPushButton(QString::fromUtf16(kCheckCaption), frame_onlineid),
                         "cmd_onlineid", 2640, 360, 1095, 855);
    cmd_onlineid->setEnabled(false);

    frame_upload = place(new QGroupBox(QStringLiteral("楽曲DBアップロード"), this), "frame_upload",
                         120, 1560, 3855, 1695);
    frame_upload->setFont(meiryo());
    frame_upload->setEnabled(false);
    cmd_upload = place(new QPushButton(QString::fromUtf16(kLockedUploadCaption), frame_upload),
                       "cmd_upload", 120, 360, 3615, 495);
    // Disabled on its own as well as through the frame. Qt enables a frame's children along with
    // it except those disabled explicitly, so setUploadSectionEnabled() has to name each widget.
    cmd_upload->setEnabled(false);
    lbl_upload = place(new QLabel(QString::fromUtf16(kNoHistoryText), frame_upload), "lbl_upload",
                       120, 840, 3615, 735);
    lbl_upload->setFont(meiryo());
    lbl_upload->setTextFormat(Qt::PlainText);  // the server's text is shown, never interpreted
    lbl_upload->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbl_upload->setWordWrap(true);
    lbl_upload->setEnabled(false);

    frame_dim = place(new QGroupBox(QStringLiteral("定義データ各種DL"), this), "frame_dim", 4200,
                      120, 3855, 3135);
    frame_dim->setFont(meiryo());
    lbl_dim = place(new QLabel(frame_dim), "lbl_dim", 120, 360, 3615, 1455);
    lbl_dim->setFont(meiryo());
    lbl_dim->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbl_dim->setWordWrap(true);

    WebSettingView& view = *this;
    // The logic keeps references to the dialogs and the browser. The built-in ones are members
    // declared before logic_, so they are destroyed after it; ones passed in must outlive the
    // window.
    logic_ = std::make_unique<WebSettingLogic>(view, dialogs ? *dialogs : qtDialogs_,
                                               browser ? *browser : qtBrowser_, std::move(settings),
                                               appFolder, programVersion);

    // Either field's change sends both texts, since the rule for the button depends on the pair.
    connect(txt_onlineid, &QLineEdit::textChanged, this,
            [this] { logic_->fieldsChanged(txt_onlineid->text(), txt_onlinepw->text()); });
    connect(txt_onlinepw, &QLineEdit::textChanged, this,
            [this] { logic_->fieldsChanged(txt_onlineid->text(), txt_onlinepw->text()); });
    connect(cmd_onlineid, &QPushButton::clicked, this, &frm_websetting::runCheck);
    // Enter in the password field checks, whether or not the button is enabled.
    connect(txt_onlinepw, &QLineEdit::returnPressed, this, &frm_websetting::runCheck);
    connect(cmd_upload, &QPushButton::clicked, this, [this] { logic_->upload(); });

    // Load.
    logic_->load();
    lbl_dim->setText(QString::fromUtf16(kDimText));
}

frm_websetting::~frm_websetting() = default;

// Shared by the button and the Enter key. Enter also works while the button is disabled, so the ID
// or the password may be empty here.
void frm_websetting::runCheck()
{
    logic_->checkAccount(txt_onlineid->text(), txt_onlinepw->text());
}

void frm_websetting::closeEvent(QCloseEvent* event)
{
    // Closing only hides the window; it keeps its state until the program ends.
    event->ignore();
    // An ignored close event makes Qt leave the window open, so hiding it falls to this call.
    hide();
}

void frm_websetting::setCaption(const QString& caption)
{
    setWindowTitle(caption);
}

void frm_websetting::setIdText(const QString& id)
{
    // Setting a different text emits textChanged, so once connected this leads back into
    // logic_->fieldsChanged() before it returns.
    txt_onlineid->setText(id);
}

void frm_websetting::setCheckButton(bool enabled, const QString& caption)
{
    cmd_onlineid->setText(caption);
    cmd_onlineid->setEnabled(enabled);
}

void frm_websetting::setUploadSectionEnabled(bool enabled)
{
    frame_upload->setEnabled(enabled);
    lbl_upload->setEnabled(enabled);
    // Enables the button but leaves its caption alone; setUploadButton() changes both.
    cmd_upload->setEnabled(enabled);
}

void frm_websetting::setUploadButton(bool enabled, const QString& caption)
{
    cmd_upload->setText(caption);
    cmd_upload->setEnabled(enabled);
}

void frm_websetting::setHistoryText(const QString& text)
{
    QString shown = text;
    // The label needs only \n for a line break: "A\r\nB" becomes "A\nB".
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lbl_upload->setText(shown);
}

void frm_websetting::focusWindow()
{
    activateWindow();
    // Takes the keyboard focus away from whichever field held it and gives it to the window
    // itself.
    setFocus();
}

}  // namespace vemo::web
