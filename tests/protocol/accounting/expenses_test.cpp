/*
 * Parses small JSON answers and checks what the expense readers make of them. Each test passes the
 * result of parseJsonText to a static fromJson and compares plain fields, so no test depends on
 * another. Most odd input is absorbed: a missing or mistyped member becomes an empty text, an
 * empty optional or a fixed default. The exception is a page whose items member is neither a list
 * nor null, which throws a TypeError; even 0 is refused.
 */
#include <gtest/gtest.h>

#include "protocol/accounting/expenses.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"

namespace tovera {
namespace {

TEST(Expense, AnEmptyAnswerIsAnExpenseOfDefaults) {
    const Expense expense = Expense::fromJson(parseJsonText("{}"));
    // A joined text is empty only when each part is, so one comparison covers all of these fields.
    // vat is checked apart because its default is a zero amount, not an empty text.
    EXPECT_EQ(expense.id + expense.branchId + expense.categoryId + expense.categoryName + expense.categoryNameAr +
                  expense.categoryAccountCode + expense.amountNet + expense.total + expense.paidFrom +
                  expense.status + expense.number + expense.date + expense.createdAt,
              "");
    EXPECT_EQ(expense.vat, "0.0000");
    EXPECT_FALSE(expense.moneyAccount || expense.supplierId || expense.supplierName || expense.note);
    EXPECT_FALSE(expense.invoiceNumber || expense.approvedAt || expense.declineReason || expense.reverseReason ||
                 expense.createdByName || expense.approvedByName || expense.declinedByName ||
                 expense.reversedByName || expense.approvalLimit || expense.vatBasis);
    EXPECT_FALSE(expense.bill || expense.entry || expense.reversalEntry);
    EXPECT_FALSE(expense.hasAttachment || expense.fromMonthly);
}

TEST(Expense, TextsTakeNumbersAndTruthValuesButOptionalTextsAndVatTakeOnlyText) {
    // One JSON value is read under three rules. amountNet turns numbers, truth values and objects
    // into text, and null into an empty text; vat and note take strings alone. So 12.5 gives
    // "12.5", the default "0.0000" and no note.
    const struct {
        const char* member;
        const char* amountNet;
        const char* vat;
        // The empty string counts as absent for note and vat, yet a single space is kept by all
        // three fields, so the readers do not trim.
        std::optional<std::string> note;
    } cases[] = {{R"(100)", "100", "0.0000", std::nullopt},
                 {R"(12.5)", "12.5", "0.0000", std::nullopt},
                 {R"("14.0000")", "14.0000", "14.0000", "14.0000"},
                 {R"("")", "", "0.0000", std::nullopt},
                 {R"(" ")", " ", " ", " "},
                 {R"(true)", "true", "0.0000", std::nullopt},
                 {R"(null)", "", "0.0000", std::nullopt},
                 {R"({"a": 1})", R"({"a":1})", "0.0000", std::nullopt}};
    for (const auto& c : cases) {
        const Json member = parseJsonText(c.member);
        const Expense expense = Expense::fromJson({{"amountNet", member}, {"vat", member}, {"note", member}});
        EXPECT_EQ(expense.amountNet, c.amountNet) << c.member;
        EXPECT_EQ(expense.vat, c.vat) << c.member;
        EXPECT_EQ(expense.note, c.note) << c.member;
    }
}

TEST(Expense, ReadsItsSpecTrailAndReferences) {
    const Expense expense = Expense::fromJson(parseJsonText(R"({
        "id": "e1", "branchId": "br1", "number": "EX-4", "date": "2024-03-01",
        "category": {"id": "c1", "name": "Rent", "nameAr": "إيجار", "accountCode": 6100},
        "amountNet": "1000.0000", "vat": "140.0000", "total": "1140.0000", "paidFrom": "MONEY_ACCOUNT",
        "moneyAccount": {"id": "m1", "name": "Main bank"}, "supplier": {"id": "s1", "name": ""},
        "status": "WAITING_APPROVAL", "hasAttachment": true, "createdByName": "Sara",
        "statusBasis": {"approval": {"approvalLimit": "500.0000"}, "vat": "DEDUCTIBLE", "source": "MONTHLY_EXPENSE"},
        "bill": {"id": "b1", "number": "BL-1"}, "entry": {"id": "j1"}, "reversalEntry": {"id": "", "number": "JE-2"}})"));
    EXPECT_EQ(expense.category(true), "إيجار");
    EXPECT_EQ(expense.category(false), "Rent");
    EXPECT_EQ(expense.categoryAccountCode, "6100");
    EXPECT_EQ(expense.vat, "140.0000");
    ASSERT_TRUE(expense.moneyAccount);
    EXPECT_EQ(expense.moneyAccount->name, "Main bank");
    // An empty supplier name reads as no name, but the id beside it is kept, so one can be set
    // without the other.
    EXPECT_EQ(expense.supplierId, "s1");
    EXPECT_FALSE(expense.supplierName);
    EXPECT_TRUE(expense.hasAttachment);
    EXPECT_EQ(expense.createdByName, "Sara");
    // The limit lies two levels down, in statusBasis.approval, and vatBasis comes from
    // statusBasis.vat, a separate member from the amount in the top-level vat.
    EXPECT_EQ(expense.approvalLimit, "500.0000");
    EXPECT_EQ(expense.vatBasis, "DEDUCTIBLE");
    EXPECT_TRUE(expense.fromMonthly);
    ASSERT_TRUE(expense.bill);
    EXPECT_EQ(expense.bill->number, "BL-1");
    ASSERT_TRUE(expense.entry);
    // A reference stands or falls by its id: entry has an id and no number, so it is kept with an
    // empty number, while reversalEntry has a number but an empty id and is dropped.
    EXPECT_EQ(expense.entry->number, "");
    EXPECT_FALSE(expense.reversalEntry);
}

TEST(Expense, EdgesOfMonthlyReferencesAndTheCategory) {
    const Expense lower = Expense::fromJson(parseJsonText(R"({
        "statusBasis": {"source": "monthly_expense"}, "bill": {"number": "BL-1"}, "entry": "JE-1",
        "moneyAccount": "Main bank", "category": {"name": "Rent", "nameAr": ""}})"));
    // The source is compared with its exact capitals, so monthly_expense does not match.
    EXPECT_FALSE(lower.fromMonthly);
    EXPECT_FALSE(lower.bill || lower.entry || lower.moneyAccount);
    EXPECT_EQ(lower.category(true), "Rent");
    EXPECT_FALSE(Expense::fromJson(parseJsonText(R"({"statusBasis": "MONTHLY_EXPENSE"})")).fromMonthly);
}

TEST(ExpensePage, KeepsObjectItemsAndRefusesItemsThatAreNotAList) {
    // total accepts a JSON integer alone: "2" and 2.0 both fall to 0. Entries that are not objects
    // are skipped, so the list with 1, e1 and e2 gives two items. total is read apart from the
    // list and need not equal its size.
    const struct {
        const char* answer;
        std::size_t items;
        std::int64_t total;
    } cases[] = {{R"({})", 0, 0},
                 {R"({"items": null, "total": 4})", 0, 4},
                 {R"({"items": [1, {"id": "e1"}, {"id": "e2"}], "total": "2"})", 2, 0},
                 {R"({"items": [], "total": 2.0})", 0, 0}};
    for (const auto& c : cases) {
        const ExpensePage page = ExpensePage::fromJson(parseJsonText(c.answer));
        EXPECT_EQ(page.items.size(), c.items) << c.answer;
        EXPECT_EQ(page.total, c.total) << c.answer;
    }
    EXPECT_EQ(ExpensePage::fromJson(parseJsonText(R"({"items": [1, {"id": "e2"}]})")).items.at(0).id, "e2");
    for (const char* answer : {R"({"items": {"id": "e1"}})", R"({"items": "e1"})", R"({"items": 0})"}) {
        try {
            ExpensePage::fromJson(parseJsonText(answer));
            // Reached when nothing was thrown; without it a reader that accepted the value would
            // pass unnoticed.
            ADD_FAILURE() << answer;
        } catch (const TypeError& failure) {
            EXPECT_STREQ(failure.what(), "Expected list or null items") << answer;
        }
    }
}

TEST(ExpenseTemplate, ReadsItsScheduleOverTheSpec) {
    // dayOfMonth falls back to 1, not 0, and takes only a JSON integer: 15 is kept, but 15.0 and
    // "15" both give 1.
    const struct {
        const char* answer;
        std::int64_t dayOfMonth;
    } cases[] = {{R"({})", 1}, {R"({"dayOfMonth": 15})", 15}, {R"({"dayOfMonth": 15.0})", 1},
                 {R"({"dayOfMonth": "15"})", 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(ExpenseTemplate::fromJson(parseJsonText(c.answer)).dayOfMonth, c.dayOfMonth) << c.answer;
    }
    const ExpenseTemplate monthly = ExpenseTemplate::fromJson(parseJsonText(R"({
        "id": "t1", "name": "Rent", "status": "PAUSED", "nextDraftOn": "", "pausedByName": "Omar",
        "category": {"name": "Rent"}, "total": 1140})"));
    EXPECT_EQ(monthly.name, "Rent");
    EXPECT_EQ(monthly.status, "PAUSED");
    EXPECT_EQ(monthly.total, "1140");
    EXPECT_FALSE(monthly.nextDraftOn || monthly.createdByName);
    EXPECT_EQ(monthly.pausedByName, "Omar");
    EXPECT_EQ(monthly.category(true), "Rent");
}

TEST(PayoutToClassify, ReadsTheDrawerPayout) {
    const PayoutToClassify payout = PayoutToClassify::fromJson(parseJsonText(
        R"({"id": "po1", "branchId": "br1", "branchName": "Downtown", "amount": 250, "date": "2024-03-01",
            "reason": ""})"));
    EXPECT_EQ(payout.amount, "250");
    EXPECT_EQ(payout.branchName, "Downtown");
    EXPECT_FALSE(payout.reason);
    EXPECT_EQ(PayoutToClassify::fromJson(parseJsonText(R"({"reason": "taxi"})")).reason, "taxi");
}

}  // namespace
}  // namespace tovera
