/*
 * Checks the rules behind the journal's pages by direct calls: reading amounts, month ends, links
 * to source documents, the JSON of an entry's line, and the words that say why posting is on or
 * off. Most tests walk a table of inputs and expected results, and name the failing case in the
 * message. Amounts are compared as whole units of a ten-thousandth, so equality is exact and free
 * of rounding. The tests on plain values need no fixture; those on wording run on one, because the
 * expected sentences follow the language shown at that moment.
 */
#include <gtest/gtest.h>

#include "features/accounting/journal/journal_api.h"
#include "features/accounting/journal/journal_manual_check.h"
#include "features/accounting/journal/journal_parts.h"
#include "protocol/accounting/ledger.h"
#include "protocol/core/wire_json.h"
#include "ui/look_fixture.h"

namespace tovera {
namespace {

// Four decimals are kept by scaling to whole units: 7.25 becomes 72500 and -0.0001 becomes -1.
// Outer spaces and leading zeros are accepted. Text that breaks the form reads as 0 rather than as
// an error, so a caller can't tell "abc" from a typed zero by this result alone.
TEST(JournalUnits, ReadOnlyPlainDecimalsOfAtMostFourPlaces) {
    for (const auto& [typed, units] : std::vector<std::pair<const char*, long long>>{
             {" 7.25 ", 72500}, {"12.5", 125000}, {"-3", -30000}, {"0012.3400", 123400}, {"-0.0001", -1},
             {"", 0}, {"abc", 0}, {".5", 0}, {"5.", 0}, {"1,000", 0}, {"+5", 0}, {"1e3", 0}, {"1.23456", 0}}) {
        EXPECT_EQ(journalUnits(QString::fromUtf8(typed)), BigInteger(units)) << typed;
    }
    // Twenty whole digits and four decimals make 24 digits of units, far past what a 64-bit
    // integer holds (19 digits), so the result must stay a BigInteger.
    EXPECT_EQ(journalUnits(QStringLiteral("99999999999999999999.9999")), integerFromDigits("999999999999999999999999"));
}

// Any day of the month may be given, not just the first: 2024-02-15 yields the 29th in a leap
// year, 2023-02-10 the 28th.
TEST(JournalMonths, EndOnTheCalendarsLastDay) {
    EXPECT_EQ(monthEnd("2025-12-01"), "2025-12-31");
    EXPECT_EQ(monthEnd("2024-02-15"), "2024-02-29");
    EXPECT_EQ(monthEnd("2023-02-10"), "2023-02-28");
    EXPECT_EQ(monthEnd("2025-04-01"), "2025-04-30");
}

// A type the table doesn't know still gets words, the general "Other" ones, so an entry from a
// newer service can be shown. The count of filter types is fixed here and must be changed together
// with the list.
TEST(JournalSourceKinds, NameTheirDocumentAndItsPage) {
    EXPECT_EQ(sourceKindOf("SALES_DAY").document.en, u"Sales of the day");
    EXPECT_EQ(sourceKindOf("NEW_THING").label.en, u"Other");
    EXPECT_EQ(sourceKindOf("NEW_THING").document.ar, u"مستند آخر");
    EXPECT_EQ(filteredSourceTypes().size(), 24u);
    struct Case {
        const char* type;
        std::optional<std::string> id;
        std::optional<QString> path;
    };
    // A path depends on both the type and the id. A bill or a reversal without an id has no page
    // to open; a money move opens the banks page without one; a credit note refund opens the list
    // although it has an id; a manual entry has no source document even with an id.
    const Case cases[] = {
        {"SUPPLIER_BILL", "b1", QStringLiteral("/accounting/suppliers/bills/b1")},
        {"SUPPLIER_BILL", std::nullopt, std::nullopt},
        {"EXPENSE", "x9", QStringLiteral("/accounting/expenses/x9")},
        {"REVERSAL", std::nullopt, std::nullopt},
        {"REVERSAL", "e1", QStringLiteral("/accounting/journal/e1")},
        {"MONEY_MOVE", std::nullopt, QStringLiteral("/accounting/banks")},
        {"CREDIT_NOTE_REFUND", "c1", QStringLiteral("/accounting/suppliers/credit-notes")},
        {"MANUAL", "m1", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(sourceDocumentPath(c.type, c.id), c.path) << c.type;
}

// The JSON is compared as text, so the order of keys and the absence of unused ones both count.
// Amounts go out as the strings typed, "12.5" and not 125000, and a memo of spaces alone is left
// out altogether.
TEST(JournalManualLine, SendsOnlyTheSidesGivenAndATrimmedMemo) {
    const auto sent = [](const ManualLine& line) { return WireJson::javascript(line.toJson()); };
    EXPECT_EQ(sent({.accountCode = "1110", .credit = "100", .memo = "   "}), R"({"accountCode":"1110","credit":"100"})");
    EXPECT_EQ(sent({.accountCode = "1110", .debit = "12.5", .branchId = "b1", .memo = "  rent  "}),
              R"({"accountCode":"1110","debit":"12.5","branchId":"b1","memo":"rent"})");
}

class JournalWords : public test::LookTest {};

// Both limits are inclusive: today, 2025-03-10, and the first day of the books, 2025-01-01, are
// accepted. A month missing from the periods counts as open, as January does here, and a null list
// of periods skips the lock rule, so 2025-02-14 passes. 2025-02-29 has the right shape but fails
// because 2025 is no leap year.
TEST_F(JournalWords, APostingDateIsCheckedRuleByRuleInOrder) {
    const std::vector<AccountingPeriod> periods{{"2025-02-01", "LOCKED"}, {"2025-03-01", "OPEN"}};
    struct Case {
        const char* typed;
        const std::vector<AccountingPeriod>* periods;
        const char* problem;  // empty: none
    };
    const Case cases[] = {
        {"   ", &periods, "Type the date (YYYY-MM-DD)."},
        {"2025-2-5", &periods, "Not a date: type it as YYYY-MM-DD, for example 2025-03-10."},
        {"05-03-2025", &periods, "Not a date: type it as YYYY-MM-DD, for example 2025-03-10."},
        {"2025-02-29", &periods, "Not a date: type it as YYYY-MM-DD, for example 2025-03-10."},
        {"2025-03-11", &periods, "This date is after today (10 Mar 2025)."},
        {"2024-12-31", &periods, "The books start on 1 Jan 2025: choose that day or later."},
        {"2025-01-01", &periods, ""},
        {"2025-02-14", &periods, "Feb 2025 is locked: choose a date in an open month."},
        {"2025-02-14", nullptr, ""},
        {" 2025-03-10 ", &periods, ""},
    };
    for (const Case& c : cases) {
        // No problem comes back as an empty optional, turned into an empty string to match the
        // table.
        const std::optional<QString> problem = businessDateProblem(QString::fromUtf8(c.typed), c.periods, "2025-01-01", "2025-03-10");
        EXPECT_EQ(problem.value_or(QString()), QString::fromUtf8(c.problem)) << c.typed;
    }
    // After today and in a locked month: the earlier rule speaks.
    const std::vector<AccountingPeriod> later{{"2025-04-01", "LOCKED"}};
    EXPECT_EQ(businessDateProblem(QStringLiteral("2025-04-02"), &later, "", "2025-03-10").value_or(QString()),
              u"This date is after today (10 Mar 2025).");
    // Switched only after the English checks, since every later message comes out in Arabic, the
    // month's name within the date included.
    show("ar", false);
    EXPECT_EQ(businessDateProblem(QStringLiteral("2025-03-11"), &periods, "", "2025-03-10").value_or(QString()),
              u"هذا التاريخ بعد اليوم (10 مارس 2025).");
}

// Balanced and postable are separate answers: balanced looks at the two totals alone, while
// postable also needs every row to be in order.
TEST_F(JournalWords, AManualEntryIsBalancedOnlyWithEqualSidesAboveZero) {
    const std::vector<AccountingPeriod> periods{{"2025-02-01", "LOCKED"}};
    // The rules hold a pointer to the periods, so the vector has to outlive them.
    const ManualRules rules{.periods = &periods, .booksStart = "2025-01-01", .today = "2025-03-10", .currency = QStringLiteral("EGP")};
    // An empty account leaves accountCode unset, which is how a row with no account chosen looks
    // to the check.
    const auto row = [](const char* account, const char* debit, const char* credit) {
        ManualRow line{.debit = QString::fromUtf8(debit), .credit = QString::fromUtf8(credit)};
        if (*account) line.accountCode = account;
        return line;
    };
    struct Case {
        const char* name;
        std::vector<ManualRow> rows;
        bool balanced;
        const char* why;
    };
    const Case cases[] = {
        {"empty rows", {row("", "", ""), row("", "", "")}, false, "Post is off: line 1 has no account."},
        {"debit and credit as typed", {row("1110", "100", ""), row("5110", "", "100.0000")}, true,
         "Post is on because debits equal credits and every line has an account."},
        {"sides differ", {row("1110", "100", ""), row("5110", "", "99.99")}, false,
         "Post is off: debits EGP\u00A0100.00 and credits EGP\u00A099.99 are not equal."},
        {"debits below credits", {row("1110", "99.99", ""), row("5110", "", "100")}, false,
         "Post is off: debits EGP\u00A099.99 and credits EGP\u00A0100.00 are not equal."},
        {"both sides on one row", {row("1110", "5", "5"), row("", "", "")}, true,
         "Post is off: line 1 needs a debit or a credit, not both."},
        {"second row without an account", {row("1110", "10", ""), row("", "", "10")}, true,
         "Post is off: line 2 has no account."},
        {"five decimals", {row("1110", "1.23456", ""), row("5110", "", "1.23456")}, false,
         "Post is off: the amount on line 1 is not a number above 0 (up to 4 decimals)."},
        {"negative", {row("1110", "-5", ""), row("5110", "", "5")}, false,
         "Post is off: the amount on line 1 is not a number above 0 (up to 4 decimals)."},
        {"grouping comma", {row("1110", "1,000", ""), row("5110", "", "1000")}, false,
         "Post is off: the amount on line 1 is not a number above 0 (up to 4 decimals)."},
        {"bare point", {row("1110", ".5", ""), row("5110", "", "0.5")}, false,
         "Post is off: the amount on line 1 is not a number above 0 (up to 4 decimals)."},
        {"sixteen digits", {row("1110", "1234567890123456", ""), row("5110", "", "1")}, false,
         "Post is off: the amount on line 1 is not a number above 0 (up to 4 decimals)."},
        {"fifteen digits", {row("1110", "123456789012345.6789", ""), row("5110", "", "123456789012345.6789")}, true,
         "Post is on because debits equal credits and every line has an account."},
        {"zero written long", {row("1110", "00.00", ""), row("5110", "", "0.0000")}, false,
         "Post is off: the amount on line 1 is not a number above 0 (up to 4 decimals)."},
        {"three lines", {row("1110", "60", ""), row("1120", "40", ""), row("5110", "", "100")}, true,
         "Post is on because debits equal credits and every line has an account."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The date and description are valid in every case, so only the rows can decide the
        // outcome.
        const ManualCheck check =
            checkManualEntry({.date = QStringLiteral("2025-03-05"), .narration = QStringLiteral("Rent"), .rows = c.rows}, rules);
        EXPECT_EQ(check.balanced, c.balanced);
        EXPECT_EQ(check.why, QString::fromUtf8(c.why));
        // Postable must agree with the sentence shown, so it is derived from the expected words
        // instead of a column of its own. This relies on English being shown.
        EXPECT_EQ(check.postable, QString::fromUtf8(c.why).startsWith(u"Post is on"));
    }
    // A row with both sides still counts on both.
    const ManualCheck both = checkManualEntry({.date = QStringLiteral("2025-03-05"), .narration = QStringLiteral("x"),
                                               .rows = {row("1110", "7", "3"), row("5110", "", "4")}},
                                              rules);
    // Debits are 7 and credits 3 + 4, each 70000 units: the totals add up both columns of every
    // row, even a row that keeps posting off.
    EXPECT_EQ(both.debits, BigInteger(70000));
    EXPECT_EQ(both.credits, BigInteger(70000));
}

TEST_F(JournalWords, ThePostStateSpeaksOfTheDateFirstThenTheDescriptionThenTheLines) {
    const std::vector<AccountingPeriod> periods{{"2025-02-01", "LOCKED"}};
    // Both rows have an account and equal amounts, so the lines raise no objection until a branch
    // is required.
    const std::vector<ManualRow> balanced{{.accountCode = "1110", .debit = QStringLiteral("10")},
                                          {.accountCode = "5110", .credit = QStringLiteral("10")}};
    ManualRules rules{.periods = &periods, .booksStart = "", .today = "2025-03-10", .currency = QStringLiteral("EGP")};
    // The description is missing too, but the date is reported first.
    EXPECT_EQ(checkManualEntry({.rows = balanced}, rules).why, u"Post is off: Type the date (YYYY-MM-DD).");
    EXPECT_EQ(checkManualEntry({.date = QStringLiteral("2025-02-03"), .narration = QStringLiteral("x"), .rows = balanced}, rules).why,
              u"Post is off: Feb 2025 is locked: choose a date in an open month.");
    // A description of spaces alone counts as none.
    EXPECT_EQ(checkManualEntry({.date = QStringLiteral("2025-03-03"), .narration = QStringLiteral("  "), .rows = balanced}, rules).why,
              u"Post is off: type a description.");
    // Set only now, so the checks above meet no branch rule. Neither row has a branch, and the
    // first is named.
    rules.needsBranch = true;
    EXPECT_EQ(checkManualEntry({.date = QStringLiteral("2025-03-03"), .narration = QStringLiteral("x"), .rows = balanced}, rules).why,
              u"Post is off: line 1 needs one of your branches.");
    show("ar", false);
    // A form with nothing filled in breaks every rule at once and still asks for the date. Its
    // totals are equal at zero, which isn't balanced.
    const ManualCheck fresh = checkManualEntry({.rows = std::vector<ManualRow>(2)}, rules);
    EXPECT_EQ(fresh.why, u"القيد متوقف: اكتب التاريخ (YYYY-MM-DD).");
    EXPECT_FALSE(fresh.balanced);
}

}  // namespace
}  // namespace tovera
