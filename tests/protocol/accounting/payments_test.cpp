/*
 * Checks how payment, supplier, money account, statement and credit note answers are decoded from
 * JSON. Literal text goes through parseJsonText into a static fromJson or listFromJson, and the
 * fields of the returned object are compared; the usability test builds its JSON directly instead.
 * Good members are mixed with null, missing and wrongly typed ones, because decoding is lenient
 * here: a bad member gives a default or an empty optional instead of an exception. An array
 * element that is not an object still keeps its place in the list. The tests share no state and
 * need no order.
 */
#include <gtest/gtest.h>

#include "protocol/accounting/payments.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"

namespace tovera {
namespace {

// Nested objects are flattened into the payment: moneyAccount.name is read into moneyAccountName,
// and entry.number into entryNumber. A key misspelt in the decoder would still compile, and would
// show up here as a failed comparison.
TEST(Payment, ReadsTheVoucherFields) {
    const Payment payment = Payment::fromJson(parseJsonText(R"({
        "id": "p1", "number": "PAY-7", "kind": "BILLS", "status": "REVERSED", "date": "2026-03-05",
        "pharmacy": {"name": "Nile", "legalName": "Nile Pharmacy LLC"},
        "supplier": {"id": "s1", "name": "Delta", "legalName": "", "taxNumber": null},
        "moneyAccount": {"name": "Main bank"}, "gross": "1000.00", "withholding": "10.00",
        "netPaid": "839.50", "creditUsed": "150.5",
        "withholdingBasis": {"type": "SUPPLIES", "rate": "0.01", "floor": null, "base": "1000.0000",
                             "reason": "NO_FLOOR", "applied": true},
        "bills": [{"id": "b1", "number": "B-1", "invoiceNumber": null, "amount": "600.00"}, 7],
        "creditNotes": [{"id": "c1", "number": "CN-1", "source": "RETURN", "amount": "150.50"}],
        "advanceCreditNote": {"number": "CN-2", "status": "PARTLY_USED"},
        "createdByName": null, "createdBy": {"name": "Sara"}, "reversedByName": "Omar",
        "createdAt": "2026-03-05T10:00:00Z", "reversalReason": "typed twice", "reversedAt": "2026-03-06T09:00:00Z",
        "entry": {"number": "JE-1"}, "reversalEntry": {"number": "JE-2"}})"));
    EXPECT_EQ(payment.id, "p1");
    EXPECT_EQ(payment.number, "PAY-7");
    // Both predicates follow from code texts in the answer: status REVERSED makes reversed() true,
    // and kind BILLS makes advance() false.
    EXPECT_TRUE(payment.reversed());
    EXPECT_FALSE(payment.advance());
    EXPECT_EQ(payment.pharmacyLegalName, "Nile Pharmacy LLC");
    // An empty text and a null are kept apart: legalName "" is read as empty text, while the null
    // taxNumber leaves its optional without a value.
    EXPECT_EQ(payment.supplierLegalName, "");
    EXPECT_FALSE(payment.supplierTaxNumber);
    EXPECT_EQ(payment.moneyAccountName, "Main bank");
    EXPECT_EQ(payment.withholdingBasis.type, "SUPPLIES");
    EXPECT_EQ(payment.withholdingBasis.rate, "0.01");
    EXPECT_FALSE(payment.withholdingBasis.floor);
    EXPECT_EQ(payment.withholdingBasis.reason, "NO_FLOOR");
    // The stray 7 in the array is not dropped, so the size is 2 and bills[1] is a bill with
    // default fields. The assertion is fatal because the lines below index into the vector.
    ASSERT_EQ(payment.bills.size(), 2u);
    EXPECT_EQ(payment.bills[0].id, "b1");
    EXPECT_FALSE(payment.bills[0].invoiceNumber);
    EXPECT_EQ(payment.bills[1].number, "");
    EXPECT_EQ(payment.creditNotes.at(0).source, "RETURN");
    EXPECT_EQ(payment.creditNotes.at(0).amount, "150.50");
    EXPECT_EQ(payment.advanceCreditNoteStatus, "PARTLY_USED");
    // createdByName is null in the answer, so the name is taken from the nested createdBy object.
    // reversedByName is present as text and is used directly.
    EXPECT_EQ(payment.createdByName, "Sara");
    EXPECT_EQ(payment.reversedByName, "Omar");
    EXPECT_EQ(payment.createdAt, "2026-03-05T10:00:00Z");
    EXPECT_EQ(payment.reversalReason, "typed twice");
    EXPECT_EQ(payment.reversedAt, "2026-03-06T09:00:00Z");
    EXPECT_EQ(payment.entryNumber, "JE-1");
    EXPECT_EQ(payment.reversalEntryNumber, "JE-2");
}

// Wrong types must not fail the whole payment. The number 5 is not turned into "5" but read as
// empty text, and an object where the bills array belongs gives an empty list.
TEST(Payment, MissingOrMistypedMembersTakeTheirDefaults) {
    const Payment payment = Payment::fromJson(
        parseJsonText(R"({"number": 5, "kind": "ADVANCE", "bills": {}, "withholdingBasis": "NO_RATE",
                          "createdByName": 3, "createdBy": {"name": 4}, "entry": "JE-1"})"));
    EXPECT_EQ(payment.number, "");
    EXPECT_TRUE(payment.advance());
    EXPECT_FALSE(payment.moneyAccountName);
    EXPECT_TRUE(payment.bills.empty());
    // Both sources of the name are unusable here, the direct one being 3 and the nested one 4, so
    // the fallback ends without a value instead of with a converted number.
    EXPECT_FALSE(payment.createdByName);
    EXPECT_FALSE(payment.entryNumber);
    const WithholdingBasis& basis = payment.withholdingBasis;
    // A plain text in place of the basis object is treated like an object with no members: the
    // optional fields stay without a value and base and reason stay empty.
    EXPECT_FALSE(basis.type || basis.rate || basis.floor);
    // Joining the two texts checks both at once, since the result is empty only if each part is.
    EXPECT_EQ(basis.base + basis.reason, "");
    EXPECT_FALSE(Payment::fromJson(parseJsonText("{}")).withholdingBasis.type);
}

// The total comes from the answer and not from the list, so 12 stands beside two items. The text
// "p2" becomes a payment with an empty id and still counts as an item.
TEST(PaymentPage, ReadsPaymentsAndTheirCount) {
    const PaymentPage page = PaymentPage::fromJson(parseJsonText(R"({"items": [{"id": "p1"}, "p2"], "total": 12})"));
    ASSERT_EQ(page.items.size(), 2u);
    EXPECT_EQ(page.items[1].id, "");
    EXPECT_EQ(page.total, 12);
}

// Unlike the payment answers above, this list uses snake_case keys. The display name wins unless
// it is empty or not text, and then the legal name is tried.
TEST(SupplierTerms, NamesAndPaymentDaysFromTheInventoryList) {
    const struct {
        const char* json;
        const char* name;
        std::optional<std::int64_t> paymentDays;
    } cases[] = {{R"({"display_name": "Delta", "legal_name": "Delta LLC", "payment_days": 30})", "Delta", 30},
                 {R"({"display_name": "", "legal_name": "Delta LLC", "payment_days": 30.0})", "Delta LLC", 30},
                 {R"({"display_name": 7, "legal_name": "", "payment_days": "30"})", "", std::nullopt},
                 {R"({"legal_name": 12})", "", std::nullopt},
                 {R"({"display_name": " ", "payment_days": null})", " ", std::nullopt}};
    // The second row has an empty display_name, so the name becomes "Delta LLC", and its 30.0 is
    // accepted as 30 days. The text "30" in the third row is refused. A single space is not empty,
    // so the last row keeps " " as its name.
    for (const auto& c : cases) {
        const SupplierTerms terms = SupplierTerms::fromJson(parseJsonText(c.json));
        EXPECT_EQ(terms.name, c.name) << c.json;
        EXPECT_EQ(terms.paymentDays, c.paymentDays) << c.json;
    }
    EXPECT_EQ(SupplierTerms::fromJson(parseJsonText(R"({"id": "s1", "withholding_type": "SERVICES"})")).withholdingType,
              "SERVICES");
    // Brace initialisation with just two values relies on the order in which the fields are
    // declared, and leaves the remaining optionals empty.
    const SupplierTerms named{"s2", "Nile"};
    EXPECT_FALSE(named.paymentDays || named.withholdingType);
}

// The flag passed to label() asks for the Arabic name. Without a nameAr both calls give "Main";
// with one, true gives the Arabic text and false still gives "Drawer".
TEST(MoneyAccount, LabelFallsBackToTheEnglishName) {
    const MoneyAccount account = MoneyAccount::fromJson(
        parseJsonText(R"({"id": "m1", "kind": "BANK", "name": "Main", "branchId": null, "archived": "true"})"));
    EXPECT_EQ(account.label(true), "Main");
    EXPECT_EQ(account.label(false), "Main");
    // The text "true" is not a JSON boolean, so the account is not archived. The second account
    // below carries a real true and is.
    EXPECT_FALSE(account.branchId || account.archived);
    const MoneyAccount arabic = MoneyAccount::fromJson(
        parseJsonText(R"({"name": "Drawer", "nameAr": "الدرج", "branchId": "br1", "archived": true})"));
    EXPECT_EQ(arabic.label(true), "الدرج");
    EXPECT_EQ(arabic.label(false), "Drawer");
    EXPECT_TRUE(arabic.archived);
}

// The supplier and advances objects are flattened as in a payment. A null end date leaves the
// optional empty, and the empty array among the lines becomes a line with empty texts.
TEST(SupplierStatement, ReadsBalancesLinesAndAdvances) {
    const SupplierStatement statement = SupplierStatement::fromJson(parseJsonText(R"({
        "supplier": {"id": "s1", "name": "Delta"}, "from": "2024-01-01", "to": null, "basis": "all posted",
        "openingBalance": "100.0000", "closingBalance": "50.0000",
        "lines": [{"date": "2024-01-05", "documentType": "PAYMENT", "documentId": "p1", "documentRef": "PAY-1",
                   "debit": "50.0000", "credit": "0.0000", "balance": "50.0000", "entryNumber": "JE-1"}, []],
        "advances": {"closingBalance": "20.0000", "basis": "x"}})"));
    EXPECT_EQ(statement.supplierName, "Delta");
    EXPECT_EQ(statement.from, "2024-01-01");
    EXPECT_FALSE(statement.to);
    ASSERT_EQ(statement.lines.size(), 2u);
    EXPECT_EQ(statement.lines[0].documentRef, "PAY-1");
    EXPECT_FALSE(statement.lines[0].narration);
    EXPECT_EQ(statement.lines[1].balance, "");
    EXPECT_EQ(statement.advancesClosingBalance, "20.0000");
    // When advances is a number instead of an object, its balance falls back to empty text, not to
    // "0".
    EXPECT_EQ(SupplierStatement::fromJson(parseJsonText(R"({"advances": 5})")).advancesClosingBalance, "");
}

// A note is usable when the amount left is above zero and the status is not REVERSED. An empty
// status does not block it, so "0.0100" with "" is usable, whereas zero, negative and empty
// amounts are not.
TEST(CreditNote, UsableWhileNotReversedWithSomethingLeft) {
    const struct {
        const char* left;
        const char* status;
        bool usable;
    } cases[] = {{"12.5000", "OPEN", true},     {"0.0100", "", true},      {"0.0000", "OPEN", false},
                 {"-3.0000", "OPEN", false},    {"12.5000", "REVERSED", false}, {"", "OPEN", false}};
    for (const auto& c : cases) {
        const CreditNote note = CreditNote::fromJson({{"left", c.left}, {"status", c.status}});
        EXPECT_EQ(note.usable(), c.usable) << c.left << " " << c.status;
    }
}

// The list sits under items, and the number 5 in it still yields a note. The same holds one level
// down, where the 3 among the refunds becomes a refund with an empty account name.
TEST(CreditNote, ListReadsItemsWithSupplierSourceAndRefunds) {
    const std::vector<CreditNote> notes = CreditNote::listFromJson(parseJsonText(R"({"items": [
        {"id": "c1", "number": "CN-1", "supplier": {"id": "s1", "name": "Delta"}, "source": "ADVANCE",
         "sourceRef": "PAY-3", "amount": "100.0000", "left": "40.0000", "status": "PARTLY_USED",
         "refunds": [{"moneyAccount": {"name": "Main bank"}, "amount": "60.0000"}, 3]},
        5]})"));
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].supplierId, "s1");
    EXPECT_EQ(notes[0].supplierName, "Delta");
    EXPECT_TRUE(notes[0].advance());
    EXPECT_EQ(notes[0].sourceRef, "PAY-3");
    ASSERT_EQ(notes[0].refunds.size(), 2u);
    EXPECT_EQ(notes[0].refunds[0].moneyAccountName, "Main bank");
    EXPECT_EQ(notes[0].refunds[1].moneyAccountName, "");
    // A note made from a non-object has no source, status or amount, so both predicates must
    // answer false without failing.
    EXPECT_FALSE(notes[1].advance() || notes[1].usable());
    EXPECT_TRUE(CreditNote::listFromJson(parseJsonText(R"({"items": {}})")).empty());
}

}  // namespace
}  // namespace tovera
