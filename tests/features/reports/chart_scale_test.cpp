/*
 * Compares the chart scale functions with tables of inputs and expected results: the axis maximum,
 * the axis and percent texts, and which labels of a crowded axis are written. The functions are
 * called directly with plain numbers, and the tests share no state.
 */
#include "features/reports/chart_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tovera::test {
namespace {

TEST(ChartScaleTest, NiceMaxIsFourStepsOfOneTwoTwoAndAHalfOrFive) {
    const struct {
        double x;
        // Zero and less give 4, so a chart of zeros still has four steps of 1. 1001 gives 2000:
        // steps of 250 reach only 1000, so the next size, 500, is taken.
        double max;
    } cases[] = {
        {-5, 4},      {0, 4},         {1000, 1000},  {1001, 2000},     {3, 4},     {0.3, 0.4},
        {4, 4},       {4.01, 8},      {9, 10},       {10.1, 20},       {21, 40},   {100, 100},
        {999, 1000},  {1234.5, 2000}, {2500, 4000},  {4001, 8000},     {0.07, 0.08}, {365 * 80, 40000},
        {1e9, 1e9},   {1.5e9, 2e9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        // The tolerance grows with the expected value, since the table runs from 0.08 to 1e9.
        EXPECT_NEAR(niceMax(c.x), c.max, c.max * 1e-12);
        const double step = niceMax(c.x) / 4;
        // The 1e-12 guards exact powers of ten: were log10(step) to come out a hair under a whole
        // number, floor would drop one power and the mantissa would read 10 instead of 1.
        const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-12));
        EXPECT_TRUE(std::abs(mantissa - 1) < 1e-9 || std::abs(mantissa - 2) < 1e-9 ||
                    std::abs(mantissa - 2.5) < 1e-9 || std::abs(mantissa - 5) < 1e-9)
            << mantissa;
        EXPECT_GE(niceMax(c.x), c.x);
    }
    // NaN is checked apart because it compares equal to nothing, so no table row could hold it.
    EXPECT_TRUE(std::isnan(niceMax(std::numeric_limits<double>::quiet_NaN())));
}

TEST(ChartScaleTest, AxisAndPercentTexts) {
    const struct {
        double x;
        const char* text;
    } axis[] = {{0, "0"},         {250, "250"},   {12.5, "12.5"},     {1500, "1.5K"},     {1000, "1K"},
                {2'500'000, "2.5M"}, {1'234'567, "1.23M"}, {0.125, "0.13"}, {62.5, "62.5"},
                {999.999, "1000"}, {10'000, "10K"}};
    for (const auto& c : axis) EXPECT_EQ(axisLabel(c.x), QString::fromLatin1(c.text)) << c.x;
    // The thousands test is on the value itself, so 999.999 is written "1000" above, not "1K".
    EXPECT_EQ(axisLabel(999.994), QStringLiteral("999.99"));

    // The decimals go once the size reaches 100, whatever the sign.
    const struct {
        double x;
        const char* text;
    } percents[] = {{12.5, "12.50%"}, {100, "100%"}, {150, "150%"}, {-5, "-5.00%"}, {0, "0.00%"}, {-100, "-100%"}};
    for (const auto& c : percents) EXPECT_EQ(percentLabel(c.x), QString::fromLatin1(c.text)) << c.x;
}

TEST(ChartScaleTest, LabelsAreThinnedToTheSlotsThatFitAndTheLastIsAlwaysWritten) {
    // The positions of a line chart of n labels in a chart of width w.
    const auto line = [](int n, double w) {
        // Positions run from 56 to w - 12; a single label sits in the middle, which also avoids
        // dividing by zero. Twelve labels at 600 are 532 / 11, about 48, apart, so label 10 is
        // closer to 11 than a slot of 52 and is dropped.
        return [n, w](int i) { return 56 + (n > 1 ? double(i) / (n - 1) : 0.5) * (w - 68); };
    };
    const struct {
        const char* name;
        int n;
        double widest;
        double width;
        std::vector<int> chosen;
    } cases[] = {
        {"no labels", 0, 40, 600, {}},
        {"one label", 1, 40, 600, {0}},
        {"all fit", 5, 40, 600, {0, 1, 2, 3, 4}},
        // slot 52, fit 10, step 4: 36 is closer to 39 than a slot and gives way to it.
        {"forty labels at 600", 40, 40, 600, {0, 4, 8, 12, 16, 20, 24, 28, 32, 39}},
        {"never more than ten stepped", 30, 10, 2000, {0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 29}},
        {"twelve: the last replaces a close one", 12, 40, 600, {0, 2, 4, 6, 8, 11}},
        {"fourteen at 1200: the last is far enough", 14, 40, 1200, {0, 2, 4, 6, 8, 10, 12, 13}},
        {"too narrow for even one slot", 10, 200, 100, {9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(thinnedLabels(c.n, c.widest, c.width, line(c.n, c.width)), c.chosen);
    }
}

}  // namespace
}  // namespace tovera::test
