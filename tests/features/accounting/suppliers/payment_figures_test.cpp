/*
 * Checks the arithmetic, messages and request body of a supplier payment. Rows of bills and credit
 * notes become a PaymentDraft through draftOf; paymentFigures turns the draft and the rules into
 * amounts and at most one problem, paymentBasisText explains the withholding from those figures,
 * and paymentBody writes the draft as JSON. Amounts are compared as text with four decimals.
 */
#include "features/accounting/suppliers/payment_figures.h"

#include <gtest/gtest.h>

#include "features/accounting/accounting_session_stub.h"
#include "features/accounting/common/accounting_scope.h"
#include "protocol/accounting/bills.h"
#include "protocol/accounting/payments.h"
#include "protocol/core/wire_json.h"
#include "ui/look_fixture.h"

namespace tovera::accounting {
namespace {

// The tables fill this by position, so the order of the fields matters: total, net and outstanding
// are all strings, and a swap would still compile.
struct BillRow {
    std::string id;
    std::string total;
    std::string net;
    std::string outstanding;
    // Unset leaves the key out of the bill's JSON, which makes a bill without a withholding type.
    std::optional<std::string> type;
    // None: not ticked.
    std::optional<QString> typed;
};

struct NoteRow {
    std::string id;
    std::string left;
    std::string source;
    // Works as on a bill: unset means the note is not ticked.
    std::optional<QString> typed;
};

// The position counts from 0 and the number from 1, so the first bill is BILL-0001, the name the
// expected messages use. The fixed zeros suit lists of up to nine bills.
Bill billOf(const BillRow& row, int at) {
    Json json = {{"id", row.id},     {"number", "BILL-000" + std::to_string(at + 1)},
                 {"status", "CONFIRMED"}, {"total", row.total},
                 {"netTotal", row.net}, {"outstanding", row.outstanding},
                 {"paid", "0.0000"}};
    if (row.type) json["withholdingTypeSnapshot"] = *row.type;
    return Bill::fromJson(json);
}

// All bills and notes go into the draft, ticked or not. Typed amounts are kept apart in maps keyed
// by id, so ids within one list must differ.
PaymentDraft draftOf(const std::vector<BillRow>& bills, const std::vector<NoteRow>& notes, const QString& advance = {}) {
    PaymentDraft draft;
    draft.supplierId = "sup-1";
    draft.moneyAccountId = "cash-1";
    draft.date = QStringLiteral("2026-06-30");
    for (std::size_t at = 0; at < bills.size(); ++at) {
        draft.openBills.push_back(billOf(bills[at], static_cast<int>(at)));
        // Having an entry in the map is what ticks a bill. An empty string is therefore a ticked
        // bill with no amount yet, not an unticked one.
        if (bills[at].typed) draft.billAmounts[bills[at].id] = *bills[at].typed;
    }
    for (std::size_t at = 0; at < notes.size(); ++at) {
        const NoteRow& row = notes[at];
        draft.notes.push_back(CreditNote::fromJson({{"id", row.id},
                                                    {"number", "CN-000" + std::to_string(at + 1)},
                                                    {"source", row.source},
                                                    {"left", row.left},
                                                    {"status", "OPEN"}}));
        if (row.typed) draft.noteAmounts[row.id] = *row.typed;
    }
    draft.advance = advance;
    return draft;
}

// Sets just the supplies rate and the floor; the two rates between them stay unset.
WithholdingRates supplies(const char* rate, std::optional<std::string> floor = std::nullopt) {
    return {rate, std::nullopt, std::nullopt, std::move(floor)};
}

std::string units(const BigInteger& value) { return moneyText(value); }

class PaymentFiguresTest : public test::LookTest {
protected:
    test::OfflineWorkspace workspace{"EG"};
    // Built from workspace, so it must stay declared after it: members are initialised in the
    // order they are declared.
    AccountingScope scope{workspace};
};

TEST_F(PaymentFiguresTest, AmountsComeOutExactToTheUnit) {
    const struct {
        const char* name;
        std::vector<BillRow> bills;
        std::vector<NoteRow> notes;
        QString advance;
        // Used for an advance. A ticked bill is withheld by its own type, which is why the bill
        // rows leave this empty and still withhold.
        std::optional<std::string> supplierType;
        WithholdingRates rates;
        // The sum typed on the ticked bills, or the advance when no bill is ticked. In the last
        // row the note of 100 has no bill to go to, so it is ignored and the advance of 40 stands.
        const char* gross;
        // Credit is taken off before withholding. A note of 300 over two bills of 200 covers the
        // first and half of the second, leaving a base of 100, 1.00 withheld and 99.00 of money.
        const char* credit;
        // The part of the credit that comes from notes whose source is ADVANCE: 50 of the 200
        // where two notes cover the bill.
        const char* advanceCredit;
        // The share of the payment before VAT, by the bill's net over its total: 100 paid on a
        // bill of 114 with a net of 100 gives 100 × 100 / 114 = 87.7193. A total of zero gives a
        // base of zero instead of a division by it.
        const char* base;
        // Rounded to two decimals with halves going up: 87.7193 at 1% is 0.877193 and becomes
        // 0.88, and 1000.5 at 1% is 10.005 and becomes 10.01. A base equal to the floor withholds
        // nothing; it has to be above it, as 1000 is above 999.99.
        const char* withheld;
        const char* money;
        // Never below zero: 350 paid on 300 owed leaves 0, not -50.
        const char* leftAfter;
        // RATE_NOT_SET means there is a type but the settings hold no rate for it; NO_RATE means
        // there is no type to look up.
        const char* reason;
    } cases[] = {
        {"part of one bill, no rate",
         {{"b1", "500.0000", "500.0000", "500.0000", "SUPPLIES", QStringLiteral("200")}}, {}, {}, {}, {},
         "200.0000", "0.0000", "0.0000", "0.0000", "0.0000", "200.0000", "300.0000", "RATE_NOT_SET"},
        {"VAT share withheld, no floor",
         {{"b1", "114.0000", "100.0000", "114.0000", "SUPPLIES", QStringLiteral("100.00")}}, {}, {}, {}, supplies("0.01"),
         "100.0000", "0.0000", "0.0000", "87.7193", "0.8800", "99.1200", "14.0000", "NO_FLOOR"},
        {"paid in full, no floor",
         {{"b1", "1140.0000", "1000.0000", "1140.0000", "SUPPLIES", QStringLiteral("1140")}}, {}, {}, {}, supplies("0.01"),
         "1140.0000", "0.0000", "0.0000", "1000.0000", "10.0000", "1130.0000", "0.0000", "NO_FLOOR"},
        {"base at the floor withholds nothing",
         {{"b1", "1140.0000", "1000.0000", "1140.0000", "SUPPLIES", QStringLiteral("1140")}}, {}, {}, {},
         supplies("0.01", "1000.00"),
         "1140.0000", "0.0000", "0.0000", "1000.0000", "0.0000", "1140.0000", "0.0000", "AT_OR_BELOW_FLOOR"},
        {"base above the floor withholds",
         {{"b1", "1140.0000", "1000.0000", "1140.0000", "SUPPLIES", QStringLiteral("1140")}}, {}, {}, {},
         supplies("0.01", "999.99"),
         "1140.0000", "0.0000", "0.0000", "1000.0000", "10.0000", "1130.0000", "0.0000", "ABOVE_FLOOR"},
        {"credit goes to the earliest bill first",
         {{"b1", "200.0000", "200.0000", "200.0000", "SUPPLIES", QStringLiteral("200")},
          {"b2", "200.0000", "200.0000", "200.0000", "SUPPLIES", QStringLiteral("200")}},
         {{"n1", "300.0000", "RETURN", QStringLiteral("300")}}, {}, {}, supplies("0.01"),
         "400.0000", "300.0000", "0.0000", "100.0000", "1.0000", "99.0000", "0.0000", "NO_FLOOR"},
        {"credit notes cover the whole bill",
         {{"b1", "200.0000", "200.0000", "200.0000", "SUPPLIES", QStringLiteral("200")}},
         {{"n1", "150.0000", "RETURN", QStringLiteral("150")}, {"n2", "80.0000", "ADVANCE", QStringLiteral("50")}}, {}, {},
         supplies("0.01"),
         "200.0000", "200.0000", "50.0000", "0.0000", "0.0000", "0.0000", "0.0000", "COVERED_BY_CREDIT_NOTES"},
        {"an advance is withheld on the whole amount",
         {}, {}, QStringLiteral(" 1000.5 "), "SUPPLIES", supplies("0.01"),
         "1000.5000", "0.0000", "0.0000", "1000.5000", "10.0100", "990.4900", "0.0000", "NO_FLOOR"},
        {"an advance to a supplier without a type",
         {}, {}, QStringLiteral("300"), {}, supplies("0.01"),
         "300.0000", "0.0000", "0.0000", "0.0000", "0.0000", "300.0000", "0.0000", "NO_RATE"},
        {"paying above what is owed leaves nothing to pay, never less",
         {{"b1", "500.0000", "500.0000", "300.0000", std::nullopt, QStringLiteral("350")}}, {}, {}, {}, {},
         "350.0000", "0.0000", "0.0000", "0.0000", "0.0000", "350.0000", "0.0000", "NO_RATE"},
        {"a bill without a total gives no base",
         {{"b1", "0.0000", "100.0000", "50.0000", "SUPPLIES", QStringLiteral("50")}}, {}, {}, {}, supplies("0.01"),
         "50.0000", "0.0000", "0.0000", "0.0000", "0.0000", "50.0000", "0.0000", "NO_FLOOR"},
        {"a note without a ticked bill falls back to the advance",
         {{"b1", "200.0000", "200.0000", "200.0000", "SUPPLIES", std::nullopt}},
         {{"n1", "100.0000", "RETURN", QStringLiteral("100")}}, QStringLiteral("40"), "SUPPLIES", supplies("0.01"),
         "40.0000", "0.0000", "0.0000", "40.0000", "0.4000", "39.6000", "0.0000", "NO_FLOOR"},
    };
    for (const auto& c : cases) {
        // Adds the row's name to a failure, since the checks below are the same lines for every
        // row.
        SCOPED_TRACE(c.name);
        const PaymentFigures figures = paymentFigures(draftOf(c.bills, c.notes, c.advance),
                                                      {c.rates, c.supplierType, QStringLiteral("EGP")});
        EXPECT_EQ(units(figures.gross), c.gross);
        EXPECT_EQ(units(figures.creditUsed), c.credit);
        EXPECT_EQ(units(figures.advanceCredit), c.advanceCredit);
        EXPECT_EQ(units(figures.preview.base), c.base);
        EXPECT_EQ(units(figures.preview.withheld), c.withheld);
        EXPECT_EQ(units(figures.moneyLeaving), c.money);
        EXPECT_EQ(units(figures.leftAfter), c.leftAfter);
        EXPECT_EQ(figures.preview.reason, c.reason);
        // Ties the columns together: what leaves the account is the gross less the credit and the
        // withholding, for example 400 - 300 - 1 = 99.
        EXPECT_EQ(units(figures.gross - figures.creditUsed - figures.preview.withheld), c.money);
    }
}

TEST_F(PaymentFiguresTest, TheLastProblemFoundStopsSavingInBothLanguages) {
    // Pays 200 of 500, which is no problem in itself, so the rows that use it get their message
    // from the notes.
    const BillRow owed{"b1", "500.0000", "500.0000", "500.0000", std::nullopt, QStringLiteral("200")};
    // Each row has a message of its own cause, except the third, where "abc" on the bill and 0 on
    // the note are both wrong and the note's message wins. A note amount of 0 gets the same text
    // as one above what is left. In the fourth, 250 is within the note's 300 but above the 200
    // paid.
    const struct {
        const char* name;
        std::vector<BillRow> bills;
        std::vector<NoteRow> notes;
        const char* english;
        const char* arabic;
    } cases[] = {
        {"more than the bill owes",
         {{"b1", "1500.0000", "1500.0000", "1234.5000", std::nullopt, QStringLiteral("1300")}}, {},
         "BILL-0001 still owes EGP\u00A01,234.50: pay that or less.", "BILL-0001 متبقٍ عليها 1,234.50\u00A0ج.م: ادفع ذلك أو أقل."},
        {"a note above its left",
         {owed}, {{"n1", "50.0000", "RETURN", QStringLiteral("50.01")}},
         "Credit note CN-0001 has EGP\u00A050.00 left.", "إشعار الدائن CN-0001 متبقٍ منه 50.00\u00A0ج.م."},
        {"the note's problem shows over the bill's",
         {{"b1", "500.0000", "500.0000", "500.0000", std::nullopt, QStringLiteral("abc")}},
         {{"n1", "50.0000", "RETURN", QStringLiteral("0")}},
         "Credit note CN-0001 has EGP\u00A050.00 left.", "إشعار الدائن CN-0001 متبقٍ منه 50.00\u00A0ج.م."},
        {"credit above the bills",
         {owed}, {{"n1", "300.0000", "RETURN", QStringLiteral("250")}},
         "The credit notes cover more than the bills chosen.", "إشعارات الدائن تغطي أكثر من الفواتير المختارة."},
        {"credit with no bill ticked",
         {{"b1", "500.0000", "500.0000", "500.0000", std::nullopt, std::nullopt}},
         {{"n1", "300.0000", "RETURN", QStringLiteral("100")}},
         "Credit notes are used on bills: tick a bill.", "تُستخدم إشعارات الدائن على الفواتير: اختر فاتورة."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool arabic : {false, true}) {
            show(arabic ? "ar" : "en", false);
            // The problem is finished text in the language being shown, so the figures are worked
            // out again after each change of language.
            const PaymentFigures figures = paymentFigures(draftOf(c.bills, c.notes), {{}, {}, QStringLiteral("EGP")});
            EXPECT_EQ(figures.problem, QString::fromUtf8(arabic ? c.arabic : c.english));
        }
    }
    // An amount above what is owed still counts in the figures.
    const PaymentFigures over = paymentFigures(draftOf(cases[0].bills, {}), {{}, {}, QStringLiteral("EGP")});
    EXPECT_EQ(units(over.gross), "1300.0000");
}

TEST_F(PaymentFiguresTest, OnlyPlainAmountsWithTwoDecimalsCount) {
    // Refused are a third decimal, a sign, a thousands comma, an exponent, a missing digit before
    // the point, and zero in either spelling. All of them give the same message as an empty field.
    for (const char* typed : {"10.123", "-5", "1,000", "", "0", "0.00", "1e3", ".5"}) {
        const PaymentFigures figures = paymentFigures(
            draftOf({{"b1", "500.0000", "500.0000", "500.0000", std::nullopt, QString::fromUtf8(typed)}}, {}),
            {{}, {}, QStringLiteral("EGP")});
        EXPECT_EQ(figures.problem, QStringLiteral("Type the amount to pay on BILL-0001.")) << typed;
        // An amount that cannot be read adds nothing to the gross.
        EXPECT_EQ(figures.gross, 0) << typed;
    }
    // One decimal is enough, outer spaces and leading zeros are ignored, and 0.01 is accepted.
    for (const char* typed : {"10.1", " 10.12 ", "0.01", "007"}) {
        const PaymentFigures figures = paymentFigures(
            draftOf({{"b1", "500.0000", "500.0000", "500.0000", std::nullopt, QString::fromUtf8(typed)}}, {}),
            {{}, {}, QStringLiteral("EGP")});
        EXPECT_FALSE(figures.problem) << typed;
    }
}

TEST_F(PaymentFiguresTest, TheBasisNamesTheCountedTypeOrMixedTypes) {
    // By position: 1% for supplies, 2% for services, then an unset rate and an unset floor. The
    // unset floor is what makes the texts end in "no minimum set".
    const WithholdingRates rates{"0.01", "0.02", std::nullopt, std::nullopt};
    const std::vector<BillRow> mixed{{"b1", "100.0000", "100.0000", "100.0000", "SUPPLIES", QStringLiteral("100")},
                                     {"b2", "100.0000", "100.0000", "100.0000", "SERVICES", QStringLiteral("100")}};
    const std::vector<BillRow> one{{"b1", "100.0000", "100.0000", "100.0000", "SERVICES", QStringLiteral("100")}};
    const std::vector<BillRow> nothingTyped{{"b1", "100.0000", "100.0000", "100.0000", "SERVICES", QStringLiteral("")}};
    const auto basis = [&](const std::vector<BillRow>& bills, std::optional<std::string> type) {
        // The same rules go to the figures and to the text, so the rate named is the one used for
        // the sum.
        const PaymentRules rules{rates, std::move(type), QStringLiteral("EGP")};
        return paymentBasisText(scope, paymentFigures(draftOf(bills, {}), rules), rules);
    };
    // Two types among the bills name no single rate, even with a supplier type given; the base is
    // still the sum, 100 + 100.
    EXPECT_EQ(basis(mixed, "SUPPLIES"), "Mixed types (pharmacy setting) × EGP\u00A0200.00 before VAT · no minimum set");
    // The type comes from the bill, so the supplier needs none.
    EXPECT_EQ(basis(one, std::nullopt), "Services 2% (pharmacy setting) × EGP\u00A0100.00 before VAT · no minimum set");
    // The bill is ticked but has no amount, so no type is counted, and the supplier's SERVICES
    // does not step in for it.
    EXPECT_EQ(basis(nothingTyped, "SERVICES"), "None: the supplier has no withholding type");
}

TEST_F(PaymentFiguresTest, TheRequestCarriesTheTickedRowsInListOrderAsWireAmounts) {
    PaymentDraft bills = draftOf({{"b1", "500.0000", "500.0000", "500.0000", std::nullopt, QStringLiteral(" 120.5")},
                                  {"b2", "90.0000", "90.0000", "90.0000", std::nullopt, std::nullopt},
                                  {"b3", "80.0000", "80.0000", "80.0000", std::nullopt, QStringLiteral("80")}},
                                 {{"n1", "30.0000", "RETURN", std::nullopt}, {"n2", "20.0000", "ADVANCE", QStringLiteral("20")}});
    // The comparison is of the whole text, so the order of the keys counts too. The unticked b2
    // and n1 are left out, and " 120.5" is trimmed and padded to 120.5000.
    EXPECT_EQ(WireJson::javascript(paymentBody(bills, 1)),
              R"({"supplierId":"sup-1","moneyAccountId":"cash-1","date":"2026-06-30",)"
              R"("allocations":[{"billId":"b1","amount":"120.5000"},{"billId":"b3","amount":"80.0000"}],)"
              R"("useCreditNotes":[{"creditNoteId":"n2","amount":"20.0000"}]})");
    // Emptying the map unticks the notes; the body then drops the useCreditNotes key instead of
    // sending an empty list.
    bills.noteAmounts.clear();
    // Credit notes and withholding covering everything: no money account goes.
    EXPECT_EQ(WireJson::javascript(paymentBody(bills, 0)),
              R"({"supplierId":"sup-1","date":"2026-06-30",)"
              R"("allocations":[{"billId":"b1","amount":"120.5000"},{"billId":"b3","amount":"80.0000"}]})");
    // An advance sends one amount in place of allocations, and it keeps its money account even
    // when 0 is passed.
    const PaymentDraft advance = draftOf({}, {}, QStringLiteral("250"));
    EXPECT_EQ(WireJson::javascript(paymentBody(advance, 0)),
              R"({"supplierId":"sup-1","moneyAccountId":"cash-1","date":"2026-06-30","amount":"250.0000"})");
}

}  // namespace
}  // namespace tovera::accounting
