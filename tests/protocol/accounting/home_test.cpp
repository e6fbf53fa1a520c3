/*
 * Checks how the accounting home answer and the list of attention items are read from JSON. Each
 * test sends a literal through parseJsonText into a static reader and inspects the record that
 * comes back, so no state is shared and the tests may run in any order. Mistyped figures become
 * defaults or empty optionals, while a list member that holds some other type fails the whole
 * answer.
 */
#include <gtest/gtest.h>

#include "protocol/accounting/attention.h"
#include "protocol/accounting/home.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"

namespace tovera {
namespace {

TEST(AccountingHomeRecord, ReadsTheAnswerLenientlyAndKeepsHiddenFiguresWithoutAmount) {
    const AccountingHome home = AccountingHome::fromJson(parseJsonText(R"({
        "month": "2026-03-01", "today": "2026-03-14", "branchId": null,
        "profit": {"from": "2026-03-01", "to": "2026-03-14",
                   "sales": {"amount": "1250.5000", "basis": "Income statement"},
                   "grossProfit": {"amount": 7}, "netProfit": "odd"},
        "money": {"asOf": "2026-03-14", "accounts": [{"id": "cash", "name": "Drawer", "balance": "10.0000"}, 5],
                  "total": {"amount": "10.0000"}},
        "weOweSuppliers": null,
        "comingUp": {"billsDue": {"count": 2.9}, "vatReturn": {"due": {"dueOn": "2026-04-12", "moved": ["2026-04-10"]},
                     "wholePharmacyOnly": true}, "withholding": []},
        "attention": {"month": "2026-03-01", "blockingItems": 1, "statementsInProgress": 2, "blockingLock": 3}})"));
    EXPECT_EQ(home.month, "2026-03-01");
    EXPECT_FALSE(home.branchId);
    // The amount is compared as text with its four decimals, so reading it through a number type
    // would break this.
    EXPECT_EQ(home.profit.sales.amount, "1250.5000");
    // A numeric amount (7) and a figure that is no object at all ("odd") both end as a figure
    // without an amount, just like the null weOweSuppliers below.
    EXPECT_FALSE(home.profit.grossProfit.amount);
    EXPECT_FALSE(home.profit.netProfit.amount);
    // The stray 5 among the accounts is not dropped: it becomes an account with an empty name and
    // no balance, which is why two are expected.
    ASSERT_EQ(home.money.accounts.size(), 2u);
    EXPECT_EQ(home.money.accounts[0].balance, "10.0000");
    EXPECT_TRUE(home.money.accounts[1].name.empty());
    EXPECT_FALSE(home.money.accounts[1].balance);
    EXPECT_FALSE(home.weOweSuppliers.amount);
    // billsDue carries no total, so the text "0" stands in, and its count of 2.9 is cut to 2.
    EXPECT_EQ(home.comingUp.billsDue.total, "0");
    EXPECT_EQ(home.comingUp.billsDue.count, 2);
    ASSERT_TRUE(home.comingUp.vatReturn.due);
    EXPECT_EQ(home.comingUp.vatReturn.due->dueOn, "2026-04-12");
    EXPECT_EQ(home.comingUp.vatReturn.wholePharmacyOnly, true);
    EXPECT_FALSE(home.comingUp.withholding.wholePharmacyOnly);
    EXPECT_EQ(home.attention.statementsInProgress, 2);
    // The key is absent from this answer, which has to stay distinct from a key that is present
    // with null.
    EXPECT_FALSE(home.customersAndCompaniesOwe);
}

TEST(AccountingHomeRecord, TheOweFigureIsThereWhenItsKeyIsEvenNull) {
    const AccountingHome hidden = AccountingHome::fromJson(parseJsonText(R"({"customersAndCompaniesOwe": null})"));
    // Presence of the key decides: null still creates the figure, only without an amount.
    ASSERT_TRUE(hidden.customersAndCompaniesOwe);
    EXPECT_FALSE(hidden.customersAndCompaniesOwe->amount);
    EXPECT_FALSE(hidden.owedParts);
    const AccountingHome shown = AccountingHome::fromJson(parseJsonText(
        R"({"customersAndCompaniesOwe": {"amount": "90.0000", "parts": {"customers": {"amount": "40.0000", "count": 2}}}})"));
    ASSERT_TRUE(shown.owedParts);
    EXPECT_EQ(shown.owedParts->customers.count, 2);
    // parts names customers only, so companies is filled with a default amount instead of being
    // left out.
    EXPECT_EQ(shown.owedParts->companies.amount, "0");
}

TEST(AccountingHomeRecord, AListThatIsNoListMakesTheAnswerUnreadable) {
    EXPECT_THROW(AccountingHome::fromJson(parseJsonText(R"({"money": {"accounts": {}}})")), FormatException);
    EXPECT_THROW(AccountingHome::fromJson(parseJsonText(R"({"comingUp": {"vatReturn": {"due": {"moved": "x"}}}})")),
                 FormatException);
    // Null counts as an empty list, unlike the object and the text above.
    EXPECT_NO_THROW(AccountingHome::fromJson(parseJsonText(R"({"money": {"accounts": null}})")));
}

TEST(AttentionItemRecord, ReadsItemsInOrderSkippingWhatIsNoObject) {
    const std::vector<AttentionItem> items = AttentionItem::listFromJson(parseJsonText(R"({"items": [
        {"id": "a1", "reason": "NO_CATEGORY", "detail": {"basis": "why", "month": 5}, "sourceRef": "R-1"},
        "junk", {"id": 7, "detail": []}]})"));
    // "junk" is skipped here, so the object after it moves up to index 1.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].basis(), "why");
    EXPECT_FALSE(items[0].detailText("month"));
    EXPECT_EQ(items[0].sourceRef, "R-1");
    EXPECT_TRUE(items[1].id.empty());
    // The [] given as detail is replaced by an object, so lookups by key still work on it.
    EXPECT_TRUE(items[1].detail.is_object());
    EXPECT_FALSE(items[1].sourceRef);
    EXPECT_TRUE(AttentionItem::listFromJson(parseJsonText(R"({"items": null})")).empty());
    EXPECT_TRUE(AttentionItem::listFromJson(parseJsonText("{}")).empty());
}

}  // namespace
}  // namespace tovera
