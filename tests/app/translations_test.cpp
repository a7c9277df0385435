// Qt's standard buttons read in Japanese once Qt's own translation is installed, and stay usable
// (in English) without it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QTranslator>

#include "platform/QtTranslations.h"
#include "support/TestSupport.h"

using vemo::platform::installQtTranslations;

namespace {

// A box returns null for a button it does not have; the substitute text makes the comparison fail
// instead of crashing the test.
QString buttonText(QMessageBox& box, QMessageBox::StandardButton which)
{
    QAbstractButton* button = box.button(which);
    return button ? button->text() : QStringLiteral("(none)");
}

TEST(QtTranslations, StandardButtonsReadInJapanese)
{
    // The translator comes back installed in the application, and this test takes it out and
    // deletes it at the end.
    QTranslator* translator = installQtTranslations();
    ASSERT_NE(translator, nullptr) << "qtbase_ja.qm is missing (package qt6-translations-l10n)";
    QMessageBox box(QMessageBox::Critical, QStringLiteral("エラー"),
                    QStringLiteral("[はい]をクリックすると登録ページを開きます"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    box.show();
    EXPECT_EQ(buttonText(box, QMessageBox::Yes), QStringLiteral("はい(&Y)"));
    EXPECT_EQ(buttonText(box, QMessageBox::No), QStringLiteral("いいえ(&N)"));
    EXPECT_EQ(buttonText(box, QMessageBox::Cancel), QStringLiteral("キャンセル"));
    // Only checked for being present and labelled; no particular wording is required for OK.
    EXPECT_FALSE(buttonText(box, QMessageBox::Ok).isEmpty());
    box.close();

    QInputDialog input;
    input.show();
    QStringList texts;
    // The buttons of an input dialog are found by searching its children, so their order does not
    // matter here.
    for (QAbstractButton* button : input.findChildren<QAbstractButton*>())
        texts << button->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("キャンセル"))) << texts.join(u'|').toStdString();
    input.close();

    // Translators apply to the whole process. Left installed, this one would turn the buttons
    // below, and those of the next test, Japanese.
    QCoreApplication::removeTranslator(translator);
    delete translator;
    QMessageBox english(QMessageBox::Critical, QStringLiteral("エラー"), QString(), QMessageBox::Yes);
    EXPECT_EQ(buttonText(english, QMessageBox::Yes), QStringLiteral("&Yes"));
}

TEST(QtTranslations, AMissingFileLeavesQtsOwnTexts)
{
    vemo::test::TempHome empty;
    // A folder without the translation file yields null, and the box below keeps its built-in
    // English label.
    EXPECT_EQ(installQtTranslations(empty.path()), nullptr);
    QMessageBox box(QMessageBox::Critical, QStringLiteral("エラー"), QString(), QMessageBox::No);
    EXPECT_EQ(buttonText(box, QMessageBox::No), QStringLiteral("&No"));
}

}  // namespace
