/*
 * Builds the settings controls, has logic_ fill them, and then passes the operator's changes back
 * to it. The constructor's order matters: build the controls, open logic_, then connect the text
 * field and the list. The radio groups can be connected earlier because their signal reacts to
 * clicks alone. Closing the window hands over to logic_ for the final writing.
 */
#include "app/ui/frm_systemsetting.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

#include "platform/AppFolder.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/WidgetNames.h"

namespace vemo::app {

using platform::japaneseFont;
using platform::kFontMeiryo;
using platform::place;
using platform::twipsRect;
using platform::twipsSize;

// qtDialogs_ must be constructed before logic_, which receives it by reference. logic_ also gets
// *this before the controls exist, so it is opened only further down.
frm_systemsetting::frm_systemsetting(SettingsStore& store, QWidget* parent, const QString& appFolder)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      qtDialogs_(parent),
      logic_(*this, store, qtDialogs_, appFolder.isEmpty() ? platform::appFolder() : appFolder)
{
    setObjectName(QStringLiteral("frm_systemsetting"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("システム構成"));
    // The design's 3750 twips high, and a row below for the show's screen.
    setFixedSize(twipsSize(7995, 3750 + 975));

    frame_musicnumbering = makeGroup("frame_musicnumbering", QStringLiteral("曲番号設定"), 120, 120,
                                     opt_musicnumbering, QStringLiteral("更新日時順（標準）"),
                                     QStringLiteral("曲名順"), &SystemSettingState::numbering);
    frame_run = makeGroup("frame_run", QStringLiteral("起動設定"), 4080, 120, opt_run,
                          QStringLiteral("通常（標準）"), QStringLiteral("スマート（要DB構築）"),
                          &SystemSettingState::start);
    frame_comment = makeGroup("frame_comment", QStringLiteral("コメント設定"), 120, 1440, opt_comment,
                              QStringLiteral("無効（標準）"), QStringLiteral("有効"),
                              &SystemSettingState::comment);
    frame_res = makeGroup("frame_res", QStringLiteral("再生時表示設定"), 4080, 1440, opt_res,
                          QStringLiteral("表示（標準）"), QStringLiteral("非表示"),
                          &SystemSettingState::listDisplay);

    frame_online_path = place(new QGroupBox(QStringLiteral("オンラインファイル定義場所"), this), "frame_online_path", 120, 2760, 7815, 855);
    frame_online_path->setFont(japaneseFont(kFontMeiryo, 9));
    txt_online_path = place(new QLineEdit(frame_online_path), "txt_online_path", 120, 360, 7575, 375);

    // The show's screen: the list comes from the rules.
    frame_showscreen = place(new QGroupBox(QStringLiteral("表示画面（ショーを出す画面）"), this), "frame_showscreen", 120, 3720, 7815, 915);
    frame_showscreen->setFont(japaneseFont(kFontMeiryo, 9));
    cmb_showscreen = place(new QComboBox(frame_showscreen), "cmb_showscreen", 120, 360, 7575, 420);
    cmb_showscreen->setFont(japaneseFont(kFontMeiryo, 9));

    QList<show::ScreenDescription> screens;
    // The screens are read once, here; one plugged in later appears when the dialog is next
    // opened.
    for (QScreen* screen : QGuiApplication::screens())
        screens.append({screen->name(), screen->geometry()});
    // showChoices and showScreens use the control pointers unchecked, so this has to follow the
    // building of the controls.
    logic_.open(screens);

    // Connected once the controls show the rules' state: from here on the operator's choices.
    connect(txt_online_path, &QLineEdit::textChanged, this,
            [this](const QString& text) { logic_.setOnlineFolder(text); });
    connect(cmb_showscreen, &QComboBox::currentIndexChanged, this, [this](int index) { logic_.chooseScreen(index); });
}

void frm_systemsetting::showChoices(const SystemSettingState& state)
{
    // Each value indexes a pair of buttons and so must be 0 or 1. Checking one button unchecks its
    // partner, and setChecked does not emit idClicked, so nothing is reported back to logic_.
    opt_musicnumbering[state.numbering]->setChecked(true);
    opt_run[state.start]->setChecked(true);
    opt_comment[state.comment]->setChecked(true);
    opt_res[state.listDisplay]->setChecked(true);
    txt_online_path->setText(state.onlineFolder);
}

void frm_systemsetting::showScreens(const QList<ScreenChoice>& choices, int chosen)
{
    cmb_showscreen->clear();
    // Items keep the order of choices, because chooseScreen is later given the bare row index.
    for (const ScreenChoice& choice : choices)
        cmb_showscreen->addItem(choice.caption, choice.kept);
    // The first item added to an empty list becomes current by itself, so the wanted row is set
    // after filling.
    cmb_showscreen->setCurrentIndex(chosen);
}

// choice is a pointer to the int member of SystemSettingState that the group edits, which lets one
// function serve four groups. options is a reference to a member array of exactly two buttons,
// filled in place.
QGroupBox* frm_systemsetting::makeGroup(const char* name, const QString& caption, int left, int top,
                                        QRadioButton* (&options)[2], const QString& option0,
                                        const QString& option1, int SystemSettingState::*choice)
{
    auto* frame = place(new QGroupBox(caption, this), name, left, top, 3855, 1215);
    frame->setFont(japaneseFont(kFontMeiryo, 9));
    auto* group = new QButtonGroup(frame);
    const QString captions[2] = {option0, option1};
    for (int k = 0; k < 2; ++k) {
        options[k] = new QRadioButton(captions[k], frame);
        options[k]->setFont(japaneseFont(kFontMeiryo, 9));
        options[k]->setGeometry(twipsRect(120, k == 0 ? 360 : 720, 3615, 255));
        // The explicit id makes the button's position the stored value; without it QButtonGroup
        // assigns negative ids.
        group->addButton(options[k], k);
    }
    // Clicking the second button of frame_run, for example, calls
    // choose(&SystemSettingState::start, 1).
    connect(group, &QButtonGroup::idClicked, this, [this, choice](int k) { logic_.choose(choice, k); });
    return frame;
}

void frm_systemsetting::closeEvent(QCloseEvent* event)
{
    // logic_ is still alive here, since the deletion on close comes after this event. The close is
    // accepted whatever happens while writing.
    logic_.close();
    event->accept();
}

}  // namespace vemo::app
