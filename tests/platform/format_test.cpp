/*
 * Checks how song numbers and leading numerals are turned into text and values, then how the home
 * argument is taken off the command line and how relative paths join the program's folder.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "platform/AppFolder.h"
#include "platform/Format.h"

using namespace vemo::platform;

TEST(Format, SongNumbers)
{
    EXPECT_EQ(displayNumber(123456), QStringLiteral("12-3456"));
    // Padded to six digits before the split: 1000 becomes 001000, then 00-1000.
    EXPECT_EQ(displayNumber(1000), QStringLiteral("00-1000"));
    EXPECT_EQ(displayNumber(999999), QStringLiteral("99-9999"));
    EXPECT_EQ(sixDigits(42), QStringLiteral("000042"));
}

TEST(Format, LeadingNumberReadsLikeVal)
{
    // Reading stops at the first character that cannot continue the number; with no number at all
    // the value is 0.
    const std::pair<const char*, double> cases[] = {
        {"2.00", 2.0}, {"1.50", 1.5}, {"3.00abc", 3.0}, {"abc", 0.0}, {"", 0.0},
        {" 12 ", 12.0}, {"-5x", -5.0}, {"18:30", 18.0}, {"1.2.3", 1.2}, {"\x01\x02", 0.0},
    };
    for (auto [text, value] : cases)
        EXPECT_DOUBLE_EQ(leadingNumber(QString::fromUtf8(text)), value) << text;
}

TEST(AppFolder, HomeArgument)
{
    QStringList args{"vemo", "scan", "--home", "/tmp/x"};
    auto home = takeHomeArgument(args);
    ASSERT_TRUE(home);
    EXPECT_EQ(*home, QStringLiteral("/tmp/x"));
    EXPECT_EQ(args, (QStringList{"vemo", "scan"}));

    QStringList eq{"vemo", "--home=/a"};
    EXPECT_EQ(*takeHomeArgument(eq), QStringLiteral("/a"));
    QStringList none{"vemo"};
    // No argument is a success holding an empty text, while --home without a value fails.
    EXPECT_TRUE(takeHomeArgument(none)->isEmpty());
    QStringList bad{"vemo", "--home"};
    EXPECT_FALSE(takeHomeArgument(bad));

    setAppFolder("/tmp/show/");
    EXPECT_EQ(appPath("system/setting.ini"), QStringLiteral("/tmp/show/system/setting.ini"));
    // The folder is shared by the whole process, so it is reset for later tests.
    setAppFolder(QString());
}
