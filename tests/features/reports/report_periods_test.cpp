/*
 * Checks the pure text and date helpers behind the report filters: the days a period covers, and
 * the names shown for periods, branches and categories. Dates are computed from a day passed in,
 * so the results don't depend on the clock. Names depend on the language in force, which show()
 * sets for the whole process, so the order of show() calls and expectations matters.
 */
#include "features/reports/report_periods.h"

#include "report_branches.h"
#include "ui/look_fixture.h"

namespace tovera::test {
namespace {

using namespace std::chrono;

// Builds a calendar day without a time zone, so the expected dates hold wherever the tests run.
local_days day(int y, unsigned m, unsigned d) { return local_days{year{y} / month{m} / d}; }

class ReportPeriodsTest : public LookTest {};

TEST_F(ReportPeriodsTest, CountsEachPeriodFromToday) {
    struct Row {
        const char* name;
        ReportPeriod period;
        local_days today;
        PeriodDays days;
    };
    // Weeks start on Monday and a period ends today, not on its last day. For Sunday 17 March 2024
    // the week is 11 to 17 March; for Thursday 2 January 2025 it reaches back to Monday 30
    // December 2024. Dates without a range fall back to today alone.
    const Row rows[] = {
        {"a Monday's week is that day", ReportPeriod::thisWeek, day(2024, 3, 11), {"2024-03-11", "2024-03-11"}},
        {"a Sunday's week spans seven days", ReportPeriod::thisWeek, day(2024, 3, 17), {"2024-03-11", "2024-03-17"}},
        {"a week across a year's end", ReportPeriod::thisWeek, day(2025, 1, 2), {"2024-12-30", "2025-01-02"}},
        {"the first of a month", ReportPeriod::thisMonth, day(2024, 3, 1), {"2024-03-01", "2024-03-01"}},
        {"within a month", ReportPeriod::thisMonth, day(2024, 2, 29), {"2024-02-01", "2024-02-29"}},
        {"1 January", ReportPeriod::thisYear, day(2024, 1, 1), {"2024-01-01", "2024-01-01"}},
        {"within a year", ReportPeriod::thisYear, day(2024, 3, 17), {"2024-01-01", "2024-03-17"}},
        {"today", ReportPeriod::today, day(2024, 3, 17), {"2024-03-17", "2024-03-17"}},
        {"dates without a range", ReportPeriod::dates, day(2024, 3, 17), {"2024-03-17", "2024-03-17"}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(periodDates(row.period, row.today, std::nullopt), row.days) << row.name;
    }
    const DayRange range{day(2023, 12, 25), day(2024, 1, 5)};
    EXPECT_EQ(periodDates(ReportPeriod::dates, day(2024, 3, 17), range), (PeriodDays{"2023-12-25", "2024-01-05"}));
    // The same range is passed with another period and must be ignored: the month still runs from
    // the 1st to today.
    EXPECT_EQ(periodDates(ReportPeriod::thisMonth, day(2024, 3, 17), range), (PeriodDays{"2024-03-01", "2024-03-17"}))
        << "a range counts only for dates";
}

TEST_F(ReportPeriodsTest, NamesPeriodsInBothLanguages) {
    struct Row {
        ReportPeriod period;
        const char* english;
        const char* arabic;
    };
    const Row rows[] = {{ReportPeriod::today, "Today", "اليوم"},
                        {ReportPeriod::thisWeek, "This week", "هذا الأسبوع"},
                        {ReportPeriod::thisMonth, "This month", "هذا الشهر"},
                        {ReportPeriod::thisYear, "This year", "هذا العام"},
                        {ReportPeriod::dates, "Dates…", "تواريخ…"}};
    for (const Row& row : rows) {
        show("en", false);
        EXPECT_EQ(periodName(row.period), QString::fromUtf8(row.english));
        show("ar", false);
        EXPECT_EQ(periodName(row.period), QString::fromUtf8(row.arabic));
    }
    // The loop above ends in Arabic, so this range is named in Arabic until show() turns to
    // English.
    EXPECT_EQ(periodName(ReportPeriod::dates, "2024-03-01", "2024-03-31"), QStringLiteral("1 مارس 2024 – 31 مارس 2024"));
    show("en", false);
    EXPECT_EQ(periodName(ReportPeriod::dates, "2024-03-01", "2024-03-31"), QStringLiteral("1 Mar 2024 – 31 Mar 2024"));
    EXPECT_EQ(periodName(ReportPeriod::dates, "2024-03-01"), QStringLiteral("Dates…")) << "a range needs both days";
    EXPECT_EQ(periodKeyName(ReportPeriod::thisWeek), QStringLiteral("thisWeek"));
}

TEST_F(ReportPeriodsTest, LabelsTheBranchFilterByWhatIsSelected) {
    const std::vector<OwnerBranch> branches = threeBranches();
    // One selected branch shows its own name, one unknown id the general word, and none or several
    // a count.
    EXPECT_EQ(branchesLabel(branches, {"33333333-3333-4333-8333-333333333333"}), QStringLiteral("South"));
    EXPECT_EQ(branchesLabel(branches, {"44444444-4444-4444-8444-444444444444"}), QStringLiteral("Branch"));
    EXPECT_EQ(branchesLabel(branches, {}), QStringLiteral("0 branches"));
    EXPECT_EQ(branchesLabel(branches, {branches[0].id(), branches[1].id()}), QStringLiteral("2 branches"));
    EXPECT_EQ(branchesLabel(branches, {branches[2].id()}), QStringLiteral("east side"));
    show("ar", false);
    EXPECT_EQ(branchesLabel(branches, {"44444444-4444-4444-8444-444444444444"}), QStringLiteral("الفرع"));
    EXPECT_EQ(branchesLabel(branches, {branches[0].id(), branches[1].id()}), QStringLiteral("2 فروع"));
}

TEST_F(ReportPeriodsTest, NamesCategoriesWithOtherForAnyUnknownCode) {
    struct Row {
        const char* code;
        const char* english;
        const char* arabic;
    };
    // The last two rows pin the fallback: codes are matched exactly, so a lower-case "medicine" is
    // as unknown as "PAIN" and both become Other.
    const Row rows[] = {{"MEDICINE", "Medicine", "دواء"},           {"MEDICAL_DEVICE", "Medical device", "جهاز طبي"},
                        {"MEDICAL_SUPPLY", "Medical supplies", "مستلزمات طبية"}, {"SKINCARE", "Skincare", "عناية بالبشرة"},
                        {"VITAMIN", "Vitamins", "فيتامينات"},       {"OTHER", "Other", "أخرى"},
                        {"PAIN", "Other", "أخرى"},                  {"medicine", "Other", "أخرى"}};
    for (const Row& row : rows) {
        show("en", false);
        EXPECT_EQ(categoryName(row.code), QString::fromUtf8(row.english)) << row.code;
        show("ar", false);
        EXPECT_EQ(categoryName(row.code), QString::fromUtf8(row.arabic)) << row.code;
    }
    // Fixes the two ends of the category list, with the catch-all OTHER last.
    EXPECT_EQ(kReportCategories.front(), "MEDICINE");
    EXPECT_EQ(kReportCategories.back(), "OTHER");
}

}  // namespace
}  // namespace tovera::test
