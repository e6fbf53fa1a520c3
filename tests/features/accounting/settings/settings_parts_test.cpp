/*
 * Checks the small helpers that the settings pages share: reading and writing dates, rates and
 * amounts, turning tabs into addresses, permissions and breadcrumbs, and decoding two records from
 * JSON. Each test calls the helpers directly with edge values. The date wording follows the
 * language held by the shared ToveraLook instance, so a test that changes the language must put it
 * back.
 */
#include <gtest/gtest.h>

#include "features/accounting/settings/settings_page.h"
#include "features/accounting/settings/settings_parts.h"
#include "features/accounting/settings/settings_words.h"
#include "protocol/accounting/settings_choices.h"
#include "ui/design/tovera_look.h"

namespace tovera::settings {
namespace {

TEST(SettingsDates, IsoDaysAreReadAsCalendarDatesThatRollOver) {
    struct Case {
        std::optional<QString> text;
        std::optional<QDate> day;
    };
    // February 2024 has 29 days, so the 30th rolls over to 1 March instead of being refused. Text
    // after the day is ignored, but a leading space makes the whole text unreadable.
    const std::vector<Case> cases{
        {QStringLiteral("2024-02-30"), QDate(2024, 3, 1)},
        {QStringLiteral("2024-03-15T10:00:00Z"), QDate(2024, 3, 15)},
        {QStringLiteral(" 2024-03-15"), std::nullopt},
        {QStringLiteral("15/03/2024"), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& row : cases) EXPECT_EQ(parseIso(row.text), row.day) << row.text.value_or("null").toStdString();
}

TEST(SettingsDates, ReadableDatesReplaceOnlyWholeDays) {
    // The look is shared by the whole process, so English is set before the first check and again
    // after the Arabic one; otherwise later tests would read Arabic words.
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
    EXPECT_EQ(readableDates(QStringLiteral("From 2026-03-01 to 2026-04-30.")), u"From 1 Mar 2026 to 30 Apr 2026.");
    // A further digit follows what looks like a day, so this is part of a longer number and must
    // stay as it is.
    EXPECT_EQ(readableDates(QStringLiteral("Batch 2026-03-011")), u"Batch 2026-03-011");
    ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
    EXPECT_EQ(readableDates(QStringLiteral("منذ 2026-03-01")), u"منذ 1 مارس 2026");
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
}

TEST(SettingsWords, RatesAndTypedAmounts) {
    EXPECT_EQ(ratePercent(QStringLiteral("0.14")), u"14%");
    EXPECT_EQ(ratePercent(QStringLiteral("0.125")), u"12.5%");
    // Spaces and commas are dropped. Empty and unreadable text both become 0, so a caller cannot
    // tell them apart from this result.
    EXPECT_EQ(typedMoneyOr(QStringLiteral(" 1,500.25 ")), u"1500.25");
    EXPECT_EQ(typedMoneyOr(QStringLiteral("")), u"0");
    EXPECT_EQ(typedMoneyOr(QStringLiteral("12a")), u"0");
    // Zeros are cut from the decimals alone: 12000.0000 becomes 12000 and keeps the zeros of its
    // whole part.
    EXPECT_EQ(plainAmount(std::string("300.0000")), u"300");
    EXPECT_EQ(plainAmount(std::string("1500.5000")), u"1500.5");
    EXPECT_EQ(plainAmount(std::string("12000.0000")), u"12000");
}

TEST(SettingsTabs, SegmentsPermissionsAndCrumbs) {
    EXPECT_EQ(settingsTabOf(QStringLiteral("payment-methods")), SettingsTab::paymentMethods);
    // Tabs are found by the segment used in the address; the spelling of the enum value is not
    // accepted.
    EXPECT_EQ(settingsTabOf(QStringLiteral("paymentMethods")), std::nullopt);
    EXPECT_EQ(settingsTabPath(SettingsTab::assetTypes), u"/accounting/settings/asset-types");
    EXPECT_TRUE(settingsTabPermissions(SettingsTab::general).empty());
    EXPECT_EQ(settingsTabPermissions(SettingsTab::periods), std::vector<std::string>{"close"});
    EXPECT_EQ(settingsTabPermissions(SettingsTab::taxes), std::vector<std::string>{"setup"});
    const std::vector<Crumb> crumbs = settingsTabCrumbs(SettingsTab::opening);
    ASSERT_EQ(crumbs.size(), 3u);
    EXPECT_EQ(crumbs[1].path, u"/accounting/settings");
    EXPECT_EQ(crumbs[2].text(), u"Opening balances");
    // The last crumb is the page being shown, so it has no path to follow.
    EXPECT_FALSE(crumbs[2].path);
}

TEST(SettingsRecords, CategoriesAndSuppliersDecodeLeniently) {
    // Lenient decoding has exact edges. A numeric id becomes text, a missing Arabic name becomes
    // empty, and archived counts as true just for a real boolean, not for the text "true". A
    // systemKey that is present and not null marks a built-in category, even when it is empty.
    const ExpenseCategory system = ExpenseCategory::fromJson(
        {{"id", 7}, {"name", "Rent"}, {"accountCode", "6101"}, {"archived", "true"}, {"systemKey", ""}});
    EXPECT_EQ(system.id, "7");
    EXPECT_EQ(system.nameAr, "");
    EXPECT_FALSE(system.archived);
    EXPECT_TRUE(system.isSystem);
    EXPECT_FALSE(ExpenseCategory::fromJson({{"id", "c1"}, {"systemKey", nullptr}}).isSystem);

    // The legal name steps in when the display name is null, but an empty display name is kept as
    // the name.
    EXPECT_EQ(SupplierChoice::fromJson({{"id", "s1"}, {"display_name", nullptr}, {"legal_name", "Nile Pharma"}}).name,
              "Nile Pharma");
    EXPECT_EQ(SupplierChoice::fromJson({{"id", "s1"}, {"display_name", ""}, {"legal_name", "Nile Pharma"}}).name, "");
    EXPECT_EQ(SupplierChoice::fromJson({{"id", 12}}).name, "");
    EXPECT_EQ(SupplierChoice::fromJson({{"id", 12}}).id, "12");
}

}  // namespace
}  // namespace tovera::settings
