/*
 * Puts one small parser through success and failure. A result has to give back either its value or
 * an error whose message and enum code survive being passed on to a Status, and asking a failed
 * result for its value has to end the process.
 */
#include "platform/Result.h"

#include <gtest/gtest.h>

using namespace vemo;

namespace {

// Starts at 1 because code 0 is what both a success and an error without a kind report.
enum class Kind { First = 1, Second = 2 };

Result<int> parse(const QString& text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok)
        return Error{Kind::Second, QStringLiteral("not a number: ") + text};
    return n;
}

}  // namespace

TEST(Result, CarriesTheValueOrTheErrorWithItsCode)
{
    const Result<int> good = parse(QStringLiteral("42"));
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(good.value(), 42);
    EXPECT_EQ(good.code(), 0);

    const Result<int> bad = parse(QStringLiteral("x"));
    ASSERT_FALSE(bad.ok());
    EXPECT_TRUE(bad.error().is(Kind::Second));
    EXPECT_FALSE(bad.error().is(Kind::First));
    EXPECT_EQ(bad.error().codeAs<Kind>(), Kind::Second);
    EXPECT_EQ(bad.message(), QStringLiteral("not a number: x"));

    // Passing an error on keeps its code.
    const Status passed = bad.error();
    EXPECT_FALSE(passed.ok());
    EXPECT_TRUE(passed.error().is(Kind::Second));
    // A message alone is unclassified.
    EXPECT_EQ(Status(Error{QStringLiteral("m")}).code(), 0);
}

TEST(ResultDeathTest, ValueOfAFailedResultStopsWithItsMessage)
{
    // This style runs the test program afresh for each death check instead of continuing in a
    // forked copy, so threads already running cannot disturb it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Result<int> bad = parse(QStringLiteral("x"));
    EXPECT_DEATH((void)bad.value(), "not a number: x");
    EXPECT_DEATH((void)*bad, "code 2");
}
