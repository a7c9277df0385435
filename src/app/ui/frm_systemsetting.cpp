#include "app/ui/frm_systemsetting.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

#include "app/SettingsStore.h"
#include "platform/AppFolder.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/WidgetNames.h"
#include "platform/ui/QtDialogs.h"
#include "player/PlayerConfig.h"
#include "show/ShowScreen.h"

namespace vemo::app {

using platform::japaneseFont;
using platform::kFontMeiryo;
using platform::place;
using platform::twipsRect;
using platform::twipsSize;

frm_systemsetting::frm_systemsetting(SettingsStore& store, QWidget* parent, const QString& appFolder)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      store_(store),
      state_(SystemSettingState::fromStore(store)),
      appFolder_(appFolder.isEmpty() ? platform::appFolder() : appFolder)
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
    txt_online_path->setText(state_.onlineFolder);
    connect(txt_online_path, &QLineEdit::textChanged, this,
            [this](const QString& text) { state_.onlineFolder = text; });

    // The show's screen: 自動, every connected screen, and a stored one that is not connected now
    // (kept as chosen until the operator picks another).
    frame_showscreen = place(new QGroupBox(QStringLiteral("表示画面（ショーを出す画面）"), this), "frame_showscreen", 120, 3720, 7815, 915);
    frame_showscreen->setFont(japaneseFont(kFontMeiryo, 9));
    cmb_showscreen = place(new QComboBox(frame_showscreen), "cmb_showscreen", 120, 360, 7575, 420);
    cmb_showscreen->setFont(japaneseFont(kFontMeiryo, 9));
    cmb_showscreen->addItem(QStringLiteral("自動（標準）"), QString());
    // A screen the window system gives no name (or a name another one has) is kept by its number.
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        const QString name = screens[i]->name();
        int sameName = 0;
        for (QScreen* other : screens)
            sameName += other->name() == name ? 1 : 0;
        const QString kept = name.isEmpty() || sameName > 1 ? QString::number(i + 1) : name;
        const QString shown = name.isEmpty() ? QStringLiteral("画面%1").arg(i + 1) : name;
        cmb_showscreen->addItem(show::screenCaption({shown, screens[i]->geometry()}), kept);
    }
    loadedScreen_ = player::PlayerConfig::peek(appFolder_).showScreen;
    if (!show::isAutomaticScreen(loadedScreen_)) {
        int at = cmb_showscreen->findData(loadedScreen_);
        if (at < 0) {
            cmb_showscreen->addItem(loadedScreen_ + QStringLiteral("（未接続）"), loadedScreen_);
            at = cmb_showscreen->count() - 1;
        }
        cmb_showscreen->setCurrentIndex(at);
    }
}

QString frm_systemsetting::showScreen() const { return cmb_showscreen->currentData().toString(); }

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
        group->addButton(options[k], k);
    }
    options[state_.*choice]->setChecked(true);
    connect(group, &QButtonGroup::idClicked, this, [this, choice](int k) { state_.*choice = k; });
    return frame;
}

void frm_systemsetting::closeEvent(QCloseEvent* event)
{
    store_.replaceAll(state_.toEntries());
    const QString screen = showScreen();
    if (screen != loadedScreen_ && !(screen.isEmpty() && show::isAutomaticScreen(loadedScreen_))) {
        if (const Status saved = player::PlayerConfig::saveShowScreen(appFolder_, screen); !saved)
            platform::QtDialogs(parentWidget()).showError(QStringLiteral("表示画面の設定を保存できません\n") + saved.message());
    }
    event->accept();
}

}  // namespace vemo::app
