/*
 * Checks the rules for locking months and closing a fiscal year, and the words that explain them.
 * Rows of months go into FiscalYear::of, which picks the year to work on; yearReason,
 * closeMonthsLine and closeConfirmed then judge that year, while monthLines judges the single
 * months. Most expected texts depend on the language held in the single ToveraLook instance, so
 * the fixture sets English before and after each test.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "features/accounting/common/accounting_errors.h"
#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/settings/fiscal_months.h"
#include "features/accounting/settings/lock_month_dialog.h"
#include "protocol/accounting/home.h"
#include "protocol/accounting/ledger.h"
#include "ui/design/tovera_look.h"

namespace tovera::settings {
namespace {

using namespace Qt::StringLiterals;

// A month is written as the ISO date of its first day; FiscalYear::of refuses other forms.
PeriodRow period(const std::string& month, bool locked = false) {
    PeriodRow row;
    row.month = month;
    row.status = locked ? "LOCKED" : "OPEN";
    return row;
}

// A locked month of a year the service has closed.
PeriodRow closed(const std::string& month) {
    PeriodRow row = period(month, true);
    // The presence of closedAt is what sets a closed month apart from one that is merely locked;
    // both have the status LOCKED.
    row.closedAt = "2026-01-05T11:00:00Z";
    return row;
}

// January to May 2025, the first `locked` of them locked.
std::vector<PeriodRow> early2025(int locked, int months = 5) {
    std::vector<PeriodRow> rows;
    // The locked months always come first, as locking goes in order: early2025(2) gives January
    // and February locked and March to May open.
    for (int at = 0; at < months; ++at) rows.push_back(period(addMonths("2025-01-01", at), at < locked));
    return rows;
}

class PeriodRules : public ::testing::Test {
protected:
    void SetUp() override { ToveraLook::instance().apply(QLocale(u"en"_s), false); }
    // TearDown also runs after a fatal assertion, so a test that switched to Arabic cannot pass
    // that on to the next one.
    void TearDown() override { ToveraLook::instance().apply(QLocale(u"en"_s), false); }
};

TEST_F(PeriodRules, MonthAndDayArithmeticRollsOverYears) {
    // Eleven months on from July crosses the year end and lands in June of the next year; a
    // negative offset goes back across it the same way.
    EXPECT_EQ(addMonths("2024-07-01", 11), "2025-06-01");
    EXPECT_EQ(addMonths("2024-12-01", 1), "2025-01-01");
    EXPECT_EQ(addMonths("2025-01-01", -1), "2024-12-01");
    EXPECT_EQ(addMonths("2025-03-01", 0), "2025-03-01");
    EXPECT_EQ(dayAfter("2025-03-31"), "2025-04-01");
    EXPECT_EQ(dayAfter("2024-12-31"), "2025-01-01");
    // 2024 is a leap year, so 28 February is followed by the 29th and not by 1 March.
    EXPECT_EQ(dayAfter("2024-02-28"), "2024-02-29");
}

TEST_F(PeriodRules, AMonthThatIsNotTheFirstDayOfAMonthFailsTheRead) {
    // Each malformed month stands next to a valid one, so one bad row is enough to fail the whole
    // read. "2025-3-01" lacks its leading zero, and "2025-03-15" is a real date but not the first
    // of a month.
    for (const char* malformed : {"2025-13-01", "2025-00-01", "2025-3-01", "2025-03-15", "2025-03", "March", ""}) {
        try {
            static_cast<void>(FiscalYear::of({period("2025-01-01", true), period(malformed)}, 1));
            // Reached only when nothing was thrown, that is, when the malformed month was
            // accepted.
            ADD_FAILURE() << "read: " << malformed;
        } catch (const AccountingFailure& failure) {
            EXPECT_EQ(failure.kind(), AccountingFailure::Kind::refused) << malformed;
        }
    }
    // December is the upper limit of the month number and must still pass.
    EXPECT_TRUE(FiscalYear::of({period("2025-12-01")}, 1));
}

TEST_F(PeriodRules, TheFiscalYearIsTheOneOfTheEarliestOpenMonth) {
    struct Case {
        const char* name;
        std::vector<PeriodRow> rows;
        int startMonth;
        int year;
        std::string start;
        std::size_t months;
        std::size_t open;
        std::string lastDay;
    };
    // A year is numbered by the calendar year it starts in, so with a July start March 2025
    // belongs to 2024. Its months run from the first one listed in that year to the year's end,
    // and those not listed count as open: February and March listed, with February locked, give
    // five months up to June, four of them open.
    const std::vector<Case> cases{
        {"calendar year, two locked", early2025(2), 1, 2025, "2025-01-01", 12, 10, "2025-12-31"},
        {"July start, March open", {period("2025-02-01", true), period("2025-03-01")}, 7, 2024, "2024-07-01", 5, 4, "2025-06-30"},
        {"books begun in October", {period("2024-10-01"), period("2024-11-01"), period("2024-12-01")}, 1, 2024, "2024-01-01", 3, 3,
         "2024-12-31"},
        {"every row locked, the earlier year closed: the latest row's year", {closed("2024-12-01"), period("2025-01-01", true)}, 1,
         2025, "2025-01-01", 12, 11, "2025-12-31"},
    };
    for (const Case& row : cases) {
        const std::optional<FiscalYear> year = FiscalYear::of(row.rows, row.startMonth);
        // A fatal check, because the lines below read through the optional.
        ASSERT_TRUE(year) << row.name;
        EXPECT_EQ(year->year, row.year) << row.name;
        EXPECT_EQ(year->start, row.start) << row.name;
        EXPECT_EQ(year->months.size(), row.months) << row.name;
        EXPECT_EQ(year->open().size(), row.open) << row.name;
        EXPECT_EQ(year->lastDay(), row.lastDay) << row.name;
        EXPECT_FALSE(year->ready()) << row.name;
    }
    // Without rows there is no year at all, so callers must check before using the result.
    EXPECT_FALSE(FiscalYear::of({}, 1));
}

TEST_F(PeriodRules, AYearBegunLateIsReadyOnceItsFewMonthsAreLocked) {
    std::vector<PeriodRow> rows{period("2024-10-01", true), period("2024-11-01", true), period("2024-12-01", true)};
    const FiscalYear year = *FiscalYear::of(rows, 1);
    EXPECT_TRUE(year.ready());
    // from() is the first month the books have, while start is the first month of the fiscal year,
    // which would be 2024-01-01 here.
    EXPECT_EQ(year.from(), "2024-10-01");
    EXPECT_EQ(year.nextStart(), "2025-01-01");
    EXPECT_EQ(yearReason(year, true).text, u"All 3 months are locked");
    EXPECT_TRUE(yearReason(year, true).closable);
    // The second argument is the permission to close. A year can be closed only when it is ready
    // and the permission is there; with every month locked, the missing permission becomes the
    // reason.
    EXPECT_EQ(yearReason(year, false).text, u"Closing needs the \"Lock months and close the year\" permission.");
    EXPECT_FALSE(yearReason(year, false).closable);
    EXPECT_EQ(closeMonthsLine(year), u"3 of 3");

    // January 2025 is now the earliest open month, yet 2024 is kept, because a fully locked year
    // that is not closed goes first.
    rows.push_back(period("2025-01-01"));
    EXPECT_EQ(FiscalYear::of(rows, 1)->year, 2024) << "January listed does not hide the year still to close";
}

// Once December is locked the next year's months are listed too: the year offered stays the locked one until the
// service answers it closed, and it is the earliest such year.
TEST_F(PeriodRules, ALockedYearIsOfferedUntilTheServiceHasClosedIt) {
    struct Case {
        const char* name;
        std::vector<PeriodRow> rows;
        int startMonth;
        int year;
        bool ready;
    };
    // A year is offered as ready only when all its months up to the year's end are listed as
    // locked: with December 2026 missing, the choice moves on to 2027. A single closedAt is enough
    // to treat the whole year as closed, so November closed and December only locked also leads to
    // 2027.
    const std::vector<Case> cases{
        {"December locked, January open", {period("2026-11-01", true), period("2026-12-01", true), period("2027-01-01")}, 1, 2026, true},
        {"December closed", {closed("2026-11-01"), closed("2026-12-01"), period("2027-01-01")}, 1, 2027, false},
        {"two years locked, none closed", {period("2025-12-01", true), period("2026-01-01", true), period("2026-02-01")}, 1, 2025, true},
        {"the earlier of them closed", {closed("2025-12-01"), period("2026-01-01", true), period("2026-02-01")}, 1, 2026, false},
        {"July start, June locked", {period("2025-05-01", true), period("2025-06-01", true), period("2025-07-01")}, 7, 2024, true},
        {"a month of the year not listed", {period("2026-11-01", true), period("2027-01-01")}, 1, 2027, false},
        {"only some months marked closed", {closed("2026-11-01"), period("2026-12-01", true), period("2027-01-01")}, 1, 2027, false},
        {"July start, June alone marked closed", {period("2025-05-01", true), closed("2025-06-01"), period("2025-07-01")}, 7, 2025,
         false},
    };
    for (const Case& row : cases) {
        const FiscalYear year = *FiscalYear::of(row.rows, row.startMonth);
        EXPECT_EQ(year.year, row.year) << row.name;
        EXPECT_EQ(year.ready(), row.ready) << row.name;
    }
}

// Books begun in December: one month, named alone and in the singular.
TEST_F(PeriodRules, AYearOfOneMonthSaysSoInBothLanguages) {
    // The list starts in December, so this year has just one month and is already ready.
    const FiscalYear year = *FiscalYear::of({period("2024-12-01", true)}, 1);
    EXPECT_EQ(yearReason(year, true).text, u"Its 1 month is locked");
    EXPECT_EQ(lockedSummary(year), u"1 of 1 · December");
    ToveraLook::instance().apply(QLocale(u"ar"_s), false);
    EXPECT_EQ(yearReason(year, true).text, u"شهرها الوحيد مقفل");
    EXPECT_EQ(lockedSummary(year), u"1 من 1 · ديسمبر");
    // With a single month open, the line names that month alone and not a range.
    EXPECT_EQ(closeMonthsLine(*FiscalYear::of({period("2024-11-01", true), period("2024-12-01")}, 1)),
              u"1 من 2 · ديسمبر ما زال مفتوحًا");
}

TEST_F(PeriodRules, TheYearPanelNamesTheLockedAndTheOpenMonths) {
    const FiscalYear year = *FiscalYear::of(early2025(2), 1);
    EXPECT_EQ(lockedSummary(year), u"2 of 12 · January – February");
    // Rows exist only up to May, but the range runs to December, because the months not listed
    // also have to be locked.
    EXPECT_EQ(yearReason(year, true).text, u"Lock March to December first.");
    EXPECT_FALSE(yearReason(year, true).closable);
    EXPECT_EQ(closeMonthsLine(year), u"2 of 12 · March to December still open");
    // With nothing locked, only the count is shown and no month is named.
    EXPECT_EQ(lockedSummary(*FiscalYear::of(early2025(0), 1)), u"0 of 12");

    std::vector<PeriodRow> all;
    // Locks January to November and leaves index 11, December, open.
    for (int at = 0; at < 12; ++at) all.push_back(period(addMonths("2025-01-01", at), at != 11));
    const FiscalYear lastOpen = *FiscalYear::of(all, 1);
    EXPECT_EQ(yearReason(lastOpen, true).text, u"Lock December first.");
    EXPECT_EQ(closeMonthsLine(lastOpen), u"11 of 12 · December still open");

    ToveraLook::instance().apply(QLocale(u"ar"_s), false);
    // The same year object now gives Arabic words: the language is read when the text is made and
    // is not stored in the year.
    EXPECT_EQ(lockedSummary(year), u"2 من 12 · يناير – فبراير");
    EXPECT_EQ(yearReason(year, true).text, u"اقفل من مارس إلى ديسمبر أولًا.");
    EXPECT_EQ(monthTitle("2025-03-01"), u"مارس 2025");
}

TEST_F(PeriodRules, OnlyTheNextMonthMayBeLockedOnceItHasEndedAndNothingBlocksIt) {
    // The lines come newest first, so index 0 is May and index 2 is March, the earliest open month
    // and the only one that may be locked next.
    const std::vector<MonthLine> lines = monthLines(early2025(2), 0, 0, "2025-04-10", true);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].month, "2025-05-01");
    EXPECT_EQ(lines[0].reason, u"Lock March first"_s);
    // The blocker counts belong to the next month to lock; a later month says that it is not
    // counted yet.
    EXPECT_EQ(lines[0].attention, u"Counted once March is locked");
    EXPECT_EQ(lines[1].reason, u"Lock March first"_s);
    EXPECT_EQ(lines[2].month, "2025-03-01");
    // No reason on an open month means that it can be locked. Locked months have no reason either,
    // so the locked flag must be read as well.
    EXPECT_FALSE(lines[2].reason);
    EXPECT_EQ(lines[2].attention, u"Nothing needs attention");
    EXPECT_TRUE(lines[3].locked);
    EXPECT_FALSE(lines[3].reason);
    EXPECT_EQ(lines[3].attention, u"Nothing needs attention");

    const auto marchOn = [](const std::string& today, std::int64_t items, std::int64_t statements, bool canClose) {
        // Only January to March are listed, so the front line is March. The lambda returns a copy,
        // which stays valid after the temporary list is gone.
        return monthLines(early2025(2, 3), items, statements, today, canClose).front();
    };
    EXPECT_EQ(marchOn("2025-03-20", 0, 0, true).reason, u"March has not ended: it can be locked from 1 Apr 2025"_s);
    // The last day of the month still belongs to it, so locking becomes possible only on 1 April.
    EXPECT_TRUE(marchOn("2025-03-31", 0, 0, true).reason);
    EXPECT_FALSE(marchOn("2025-04-01", 0, 0, true).reason);

    // Every blocker is named, each with its own way to be cleared.
    const MonthLine blocked = marchOn("2025-04-01", 2, 1, true);
    EXPECT_EQ(blocked.reason, u"2 items need attention and 1 statement is being matched"_s);
    EXPECT_EQ(blocked.attention, u"2 items need attention and 1 statement is being matched");
    // The counts are kept next to the text, so each blocker can be dealt with separately.
    EXPECT_EQ(blocked.itemsToFix, 2);
    EXPECT_EQ(blocked.statementsToFinish, 1);
    EXPECT_EQ(marchOn("2025-04-01", 0, 3, true).attention, u"3 statements are being matched");
    // Nothing else stands in the way here, so the missing permission is the reason given.
    EXPECT_EQ(marchOn("2025-04-01", 0, 0, false).reason,
              u"Locking needs the \"Lock months and close the year\" permission"_s);
    // An unended month says so before it speaks of blockers.
    EXPECT_EQ(marchOn("2025-03-20", 2, 0, true).itemsToFix, 0);
    // One blocker is enough to stop an ended month.
    for (const auto& [items, statements, words] : {std::tuple{1, 0, u"1 item needs attention"_s},
                                                   std::tuple{0, 1, u"1 statement is being matched"_s}}) {
        const MonthLine one = marchOn("2025-04-01", items, statements, true);
        EXPECT_EQ(one.reason, words);
        EXPECT_EQ(one.itemsToFix, items);
        EXPECT_EQ(one.statementsToFinish, statements);
    }

    ToveraLook::instance().apply(QLocale(u"ar"_s), false);
    // Arabic has its own wording for exactly one item, without a digit, while the two statements
    // on the next line are written with the number.
    EXPECT_EQ(marchOn("2025-04-01", 1, 0, true).attention, u"عنصر واحد يحتاج انتباهك");
    EXPECT_EQ(blockersText(1, 2), u"عنصر واحد يحتاج انتباهك و2 كشوف قيد المطابقة");
}

TEST_F(PeriodRules, TheCloseIsConfirmedOnlyByTheExactTextOfAReadyYear) {
    std::vector<PeriodRow> rows;
    // Twelve locked months from July 2024 to June 2025, a complete year that is ready to close.
    for (int at = 0; at < 12; ++at) rows.push_back(period(addMonths("2024-07-01", at), true));
    const FiscalYear year = *FiscalYear::of(rows, 7);
    // The text carries the year in which the fiscal year starts, 2024, although it ends in 2025.
    EXPECT_EQ(closeConfirmation(year), u"CLOSE 2024");
    EXPECT_EQ(year.nextStart(), "2025-07-01");
    // Spaces and tabs around the text are ignored; letter case and the single space inside it must
    // match exactly.
    for (const QString& typed : {u"CLOSE 2024"_s, u"  CLOSE 2024 \t"_s}) EXPECT_TRUE(closeConfirmed(year, typed)) << typed.toStdString();
    for (const QString& typed : {u"close 2024"_s, u"CLOSE  2024"_s, u"CLOSE 2025"_s, u"CLOSE2024"_s, u""_s}) {
        EXPECT_FALSE(closeConfirmed(year, typed)) << typed.toStdString();
    }
    // With June open again the year is not ready, so even the right text no longer confirms the
    // close.
    rows.back().status = "OPEN";
    EXPECT_FALSE(closeConfirmed(*FiscalYear::of(rows, 7), u"CLOSE 2024"_s));
}

TEST_F(PeriodRules, TheBankIsReconciledToTheEarliestDayOfItsBankAccounts) {
    AccountingHome home;
    // Without any bank account there is no day to report.
    EXPECT_FALSE(bankReconciledTo(home));
    const auto account = [](const char* kind, std::optional<std::string> day) {
        HomeMoneyAccount shown;
        shown.kind = kind;
        shown.reconciledTo = std::move(day);
        return shown;
    };
    // The cash account has the earliest day, 31 January, but only BANK accounts count. The one
    // without a day is passed over, so 28 February wins over 31 March.
    home.money.accounts = {account("BANK", "2025-03-31"), account("CASH", "2025-01-31"), account("BANK", "2025-02-28"),
                           account("BANK", std::nullopt)};
    EXPECT_EQ(bankReconciledTo(home), "2025-02-28");
}

TEST_F(PeriodRules, EveryLockAndCloseRefusalIsWorded) {
    struct Case {
        const char* code;
        QString english;
    };
    const std::vector<Case> cases{
        {"EARLIER_MONTH_OPEN", u"An earlier month is still open. Lock months in order."_s},
        {"OPEN_ATTENTION_ITEMS", u"Items in Needs attention stop this month from locking. Settle them first."_s},
        {"NOT_LATEST_LOCKED_MONTH", u"Only the latest locked month can be opened again."_s},
        {"MONTHS_OPEN", u"Some months of this year are still open. Lock them first."_s},
        {"YEAR_ALREADY_CLOSED", u"This year is already closed."_s},
    };
    for (const Case& row : cases) {
        // The refusal is made from its code alone, so the sentence must come from the words of the
        // months list; a code missing there could not give the expected text.
        const AccountingFailure refused = AccountingFailure::refused(row.code);
        EXPECT_EQ(accountingFailureText(refused, monthsListWords()), row.english) << row.code;
    }
}

}  // namespace
}  // namespace tovera::settings
