/*
 * Checks the decoding of receivables reports, customer statements, insurance claims and opening
 * figures from JSON text. Each test parses a literal answer, passes it to a fromJson, listFromJson
 * or maybe function, and compares the fields of the result. Required amounts fall back to "0" and
 * other required texts to "", while optional members stay without a value. The tests are
 * independent of each other.
 */
#include <gtest/gtest.h>

#include "protocol/accounting/receivables.h"
#include "protocol/core/decode.h"

namespace tovera {
namespace {

// Amounts are accepted as text alone: the number 15.5 reads as "0", and so do null and "". Names
// are looser, so 12 becomes "12", but the boolean true still gives an empty name.
TEST(AgedReceivables, AmountsAreNeverEmptyAndNamesMayBeNumbers) {
    const struct {
        const char* row;
        const char* balance;
        const char* name;
    } cases[] = {{R"({})", "0", ""},
                 {R"({"balance": null, "name": 12})", "0", "12"},
                 {R"({"balance": 15.5, "name": null})", "0", ""},
                 {R"({"balance": "", "name": "Sara"})", "0", "Sara"},
                 {R"({"balance": "-3.2500", "name": true})", "-3.2500", ""}};
    for (const auto& c : cases) {
        const AgedReceivable row = AgedReceivable::fromJson(parseJsonText(c.row));
        EXPECT_EQ(row.balance, c.balance) << c.row;
        EXPECT_EQ(row.name, c.name) << c.row;
        // No row carries these five amounts, so each must default to "0" and the joined text has
        // five zeros. An amount left empty would make it shorter.
        EXPECT_EQ(row.age0_30 + row.age31_60 + row.age61_90 + row.ageOver90 + row.paidAhead, "00000") << c.row;
    }
}

// The totals are decoded much like a row, with contactId and name kept, but the kind is left empty
// even though the answer supplies "Customer".
TEST(AgedReceivables, TotalsHaveNoKindAndTheLedgerCheckIsAnObjectOnly) {
    const AgedReceivables report = AgedReceivables::fromJson(parseJsonText(R"({
        "on": "2026-03-31", "rows": [{"contactId": "c1", "kind": "Customer", "balance": "10.0000",
        "oldestDays": 40}, 3],
        "totals": {"contactId": "all", "name": "Total", "kind": "Customer", "balance": "10.0000"},
        "ledgerCheck": {"notPostedYet": "1.0000", "basis": "books vs report"},
        "basis": {"balance": "what is owed", "ages": 7, "scope": "all branches"},
        "parts": {}})"));
    EXPECT_EQ(report.on, "2026-03-31");
    ASSERT_EQ(report.rows.size(), 2u);
    EXPECT_EQ(report.rows[1].contactId, "");
    EXPECT_EQ(report.totals.kind, "");
    EXPECT_EQ(report.totals.contactId, "all");
    EXPECT_EQ(report.totals.name, "Total");
    // The check is fatal because the next line dereferences the optional. An object without a
    // difference still counts as a ledger check and gives "0" for it.
    ASSERT_TRUE(report.ledgerCheck);
    EXPECT_EQ(report.ledgerCheck->difference, "0");
    // Basis texts take numbers as names do, so 7 becomes "7", while the missing paidAhead basis is
    // empty.
    EXPECT_EQ(report.agesBasis, "7");
    EXPECT_EQ(report.paidAheadBasis, "");
    for (const char* reply : {R"({})", R"({"ledgerCheck": true})"}) {
        EXPECT_FALSE(AgedReceivables::fromJson(parseJsonText(reply)).ledgerCheck) << reply;
    }
}

// The members of the nested contact object, including its own basis object, are lifted into the
// statement. The empty closingBalance follows the amount rule and becomes "0".
TEST(CustomerStatement, ReadsTheContactAndRowsAndDefaultsWithoutAContact) {
    const CustomerStatement statement = CustomerStatement::fromJson(parseJsonText(R"({
        "contact": {"id": "c1", "name": "Sara", "kind": "Customer", "creditLimit": "500.0000",
                    "basis": {"available": "limit less balance"}},
        "from": "2026-03-01", "to": "2026-03-31", "closingBalance": "",
        "rows": [{"date": "2026-03-02", "what": "Sale", "added": "20.0000", "balance": "20.0000"}]})"));
    EXPECT_TRUE(statement.isCustomer());
    EXPECT_EQ(statement.creditLimit, "500.0000");
    EXPECT_EQ(statement.availableBasis, "limit less balance");
    EXPECT_FALSE(statement.overLimitBasis);
    EXPECT_EQ(statement.closingBalance, "0");
    ASSERT_EQ(statement.rows.size(), 1u);
    EXPECT_EQ(statement.rows[0].added, "20.0000");
    EXPECT_FALSE(statement.rows[0].paid);

    // A contact given as plain text is not taken as an id. The statement then has empty texts, no
    // optional values, and is not a customer's.
    const CustomerStatement bare = CustomerStatement::fromJson(parseJsonText(R"({"contact": "c1"})"));
    EXPECT_EQ(bare.contactId + bare.name + bare.kind, "");
    EXPECT_FALSE(bare.isCustomer());
    EXPECT_FALSE(bare.phone || bare.creditLimit || bare.balance || bare.available || bare.overLimit ||
                 bare.availableBasis || bare.overLimitBasis);
    EXPECT_EQ(StatementContact::listFromJson(parseJsonText(R"({"contacts": [{"contactId": 4}]})")).at(0).contactId,
              "4");
}

// The marker "Not sent" is not enough by itself: the second row has it too, but its expectedBy day
// makes notSent() false. The third row has an amount instead of the marker.
TEST(InsuranceClaimsReport, ARowIsNotSentOnlyWithoutAnExpectedDay) {
    const InsuranceClaimsReport report = InsuranceClaimsReport::fromJson(parseJsonText(R"({
        "from": "2026-01-01", "to": "2026-03-31", "companies": [{"companyId": "k1", "name": "Misr Care"}, 1],
        "rows": [{"companyId": "k1", "claimed": "100.0000", "expected": "Not sent"},
                 {"companyId": "k2", "expected": "Not sent", "expectedBy": "2026-04-30"},
                 {"companyId": "k3", "expected": "80.0000"}],
        "totals": {"claimed": "100.0000", "open": "60.0000"}})"));
    ASSERT_EQ(report.rows.size(), 3u);
    EXPECT_TRUE(report.rows[0].notSent());
    EXPECT_FALSE(report.rows[1].notSent());
    EXPECT_FALSE(report.rows[2].notSent());
    EXPECT_EQ(report.rows[0].sums.claimed, "100.0000");
    EXPECT_EQ(report.rows[0].sums.rejected, "0");
    EXPECT_EQ(report.totals.open, "60.0000");
    ASSERT_EQ(report.companies.size(), 2u);
    EXPECT_EQ(report.companies[0].name, "Misr Care");
    EXPECT_EQ(report.companies[1].id, "");
}

// Counts are strict about the JSON type: 3.0 is a floating-point number and gives 0, while 3 gives
// 3. Names that are not texts are skipped, not converted, so the 2 disappears from the list.
TEST(OwedParts, CountsAreIntegersAndNamesAreTexts) {
    const OwedPart part = OwedPart::fromJson(parseJsonText(R"({"count": 3.0, "names": ["a", 2, "b"]})"));
    EXPECT_EQ(part.count, 0);
    EXPECT_EQ(part.names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(OwedPart::fromJson(parseJsonText(R"({"count": 3, "names": "a"})")).count, 3);

    // maybe() tells a wrong type from an empty object: an array gives no value, while {} gives
    // parts filled with their defaults.
    EXPECT_FALSE(OwedParts::maybe(parseJsonText("[]")));
    const std::optional<OwedParts> empty = OwedParts::maybe(parseJsonText("{}"));
    ASSERT_TRUE(empty);
    for (const OwedPart& owed : {empty->customers, empty->companies, empty->olderThan60}) {
        EXPECT_EQ(owed.amount, "0");
        EXPECT_EQ(owed.basis, "");
        EXPECT_EQ(owed.count, 0);
        EXPECT_TRUE(owed.names.empty());
    }
    const OpeningReceivable opening = OpeningReceivable::fromJson(parseJsonText(R"({"kind": "CUSTOMER"})"));
    EXPECT_EQ(opening.amount, "0");
    EXPECT_FALSE(opening.share);
}

}  // namespace
}  // namespace tovera
