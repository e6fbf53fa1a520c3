/*
 * Compares the helpers behind the aged payables and supplier statement screens with exact expected
 * values, without opening either screen. The inputs are small JSON texts read through each type's
 * fromJson, so a test covers the reading of the keys as well as the text or sum made from them.
 * Helpers that return wording take no language argument: show() sets the language first, and the
 * bilingual tests run each row in English and then in Arabic.
 */
#include <gtest/gtest.h>

#include "features/accounting/suppliers/aged_payables_screen.h"
#include "features/accounting/suppliers/supplier_statement_screen.h"
#include "protocol/accounting/bills.h"
#include "protocol/accounting/payments.h"
#include "protocol/accounting/settings.h"
#include "protocol/core/business_days.h"
#include "protocol/core/decode.h"
#include "ui/look_fixture.h"

namespace tovera::accounting {
namespace {

class PayablesFigures : public test::LookTest {};

// The JSON is made by joining text, so totals must be one complete JSON object. The rows stay
// empty, which leaves the totals as the only thing that can bring in a column.
AgedPayables ageing(const char* totals) {
    return AgedPayables::fromJson(parseJsonText(std::string(R"({"asOf": "2026-06-30", "rows": [], "totals": )") + totals + "}"));
}

// Reads the English half of each label directly, so the result does not depend on the language
// being shown.
QStringList labels(const std::vector<AgedBucket>& buckets) {
    QStringList shown;
    for (const AgedBucket& bucket : buckets) shown << bucket.label.en;
    return shown;
}

TEST_F(PayablesFigures, TheTotalsDecideWhichOptionalColumnsShowAndTheLateLineSkipsNotDue) {
    // These five stay even when both optional totals are zero. Optional columns come after them,
    // so indexes 0 to 4 do not move.
    const QStringList always{QStringLiteral("Not due"), QStringLiteral("1–30 days late"), QStringLiteral("31–60"), QStringLiteral("61–90"),
                             QStringLiteral("Over 90")};
    // A total is judged by its value, not its spelling: "0.0000", "0" and an empty string all hide
    // their column. A negative total such as -1.5000 still shows it.
    EXPECT_EQ(labels(shownBuckets(ageing(R"({"noDueDate": "0.0000", "creditsNotUsed": "0.0000"})"))), always);
    EXPECT_EQ(labels(shownBuckets(ageing(R"({"noDueDate": "5.0000", "creditsNotUsed": "0"})"))), always + QStringList{QStringLiteral("No due date")});
    // Alone, the credits column takes index 5.
    const std::vector<AgedBucket> credits = shownBuckets(ageing(R"({"noDueDate": "", "creditsNotUsed": "-1.5000"})"));
    // Stops the test on a wrong size, because reading index 5 of a shorter vector is undefined
    // behaviour.
    ASSERT_EQ(credits.size(), 6u);
    EXPECT_EQ(credits[5].label.en, QStringLiteral("Credits not used"));

    // Both optional columns are in this list, so when a line leaves one out, the row's own amounts
    // are the cause.
    const std::vector<AgedBucket> all = shownBuckets(ageing(R"({"noDueDate": "1", "creditsNotUsed": "-1"})"));
    const struct {
        const char* row;
        const char* english;
        const char* arabic;
    } cases[] = {
        {R"({"notDue": "900.0000", "total": "900.0000"})", "Not due", "غير مستحق"},
        {R"({"creditsNotUsed": "-150.0000", "total": "-150.0000"})", "Credits not used: -150.00", "دائن غير مستخدم: -150.00"},
        {R"({"notDue": "1.0000", "d1_30": "1200.5000", "over90": "10.0000", "noDueDate": "0.0000"})",
         "1–30 days late: 1,200.50 · Over 90: 10.00", "متأخر 1–30 يومًا: 1,200.50 · أكثر من 90: 10.00"},
    };
    // The first row has nothing but a not due amount, so its line falls back to "Not due". The
    // third also has 1.0000 not due, but late amounts exist and it is dropped, as is the zero
    // without a due date. The rest is joined by a middle dot, with 1200.5000 shown as 1,200.50.
    for (const auto& c : cases) {
        const AgedRow row = AgedRow::fromJson(parseJsonText(c.row));
        show("en", false);
        EXPECT_EQ(agedLateLine(row, all), QString::fromUtf8(c.english)) << c.row;
        show("ar", false);
        EXPECT_EQ(agedLateLine(row, all), QString::fromUtf8(c.arabic)) << c.row;
    }
    show("en", false);
}

TEST_F(PayablesFigures, HeldBillsGatherUnderTheirSupplierInReportOrder) {
    // A null onHold means not held, so b2 is left out and s2 gets no key at all. An empty object
    // still means held: b3 is listed with an empty reason, and under its bill number because it
    // has no invoice number.
    const BillsDue due = BillsDue::fromJson(parseJsonText(R"({"items": [
        {"billId": "b1", "number": "BILL-0001", "supplier": {"id": "s1"}, "invoiceNumber": "INV-9", "onHold": {"reason": "disputed"}},
        {"billId": "b2", "number": "BILL-0002", "supplier": {"id": "s2"}, "onHold": null},
        {"billId": "b3", "number": "BILL-0003", "supplier": {"id": "s1"}, "onHold": {}},
        {"billId": "b4", "number": "BILL-0004", "supplier": {"id": "s3"}, "onHold": {"reason": "short"}}]})"));
    const std::map<std::string, QStringList> held = heldBills(due);
    EXPECT_EQ(held.size(), 2u);
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(held.at("s1"), (QStringList{QStringLiteral("INV-9: disputed"), QStringLiteral("BILL-0003: ")}));
    EXPECT_EQ(held.at("s3"), QStringList{QStringLiteral("BILL-0004: short")});
}

TEST_F(PayablesFigures, TheHoldsAreReadAYearPastTheReportDay) {
    EXPECT_EQ(agedFar("2026-06-30"), "2027-06-30");
    // 29 February has no match in 2029, so the day rolls forward to 1 March instead of back to the
    // 28th.
    EXPECT_EQ(agedFar("2028-02-29"), "2029-03-01");
    EXPECT_EQ(agedFar("2026-02-28"), "2027-02-28");
    // Text that is empty, in another order or not a real day counts from today instead of failing.
    for (const char* unread : {"", "30/06/2026", "2026-02-30"}) EXPECT_EQ(agedFar(unread), agedFar(todayIso())) << unread;
}

TEST_F(PayablesFigures, PaymentDaysFitFromNoneToAYear) {
    const struct {
        const char* typed;
        // Two levels tell three outcomes apart: an empty outer optional is refused text, an empty
        // inner one is a blank field, meaning no payment days, and a number is the days.
        std::optional<std::optional<std::int64_t>> days;
    } cases[] = {
        {"", std::optional<std::int64_t>()},
        {"  ", std::optional<std::int64_t>()},
        {"0", std::optional<std::int64_t>(0)},
        {" 30 ", std::optional<std::int64_t>(30)},
        {"365", std::optional<std::int64_t>(365)},
        {"366", std::nullopt},
        {"-1", std::nullopt},
        {"1.5", std::nullopt},
        {"ten", std::nullopt},
        {"+5", std::nullopt},
        {"0030", std::optional<std::int64_t>(30)},
        {"99999999999999999999", std::nullopt},
    };
    // The range is 0 to 365 with both ends included. Spaces around the number and leading zeros
    // are accepted, a sign is not, and twenty nines are refused rather than wrapped into a 64-bit
    // value.
    for (const auto& c : cases) EXPECT_EQ(typedPaymentDays(QString::fromUtf8(c.typed)), c.days) << c.typed;
}

TEST_F(PayablesFigures, TheTermsReadTheDaysAndTheRateOfTheSuppliersType) {
    // Rates are fractions in text: 0.015 is shown as 1.5%.
    const std::optional<AccountingSettings> settings =
        AccountingSettings::fromJson(parseJsonText(R"({"withholdingSupplies": "0.01", "withholdingServices": "0.015"})"));
    const auto terms = [](const char* row) { return std::optional(SupplierTerms::fromJson(parseJsonText(row))); };
    // Missing payment days and 0 days read differently: the first says bills have no due date, the
    // second is a term of 0 days. Commissions and mixed types show a name without a rate, and a
    // missing type reads as no withholding.
    const struct {
        std::optional<SupplierTerms> terms;
        const char* english;
        const char* arabic;
    } cases[] = {
        {std::nullopt, "Terms need the Suppliers section", "الشروط تحتاج قسم الموردين"},
        {terms(R"({"id": "s", "payment_days": 30, "withholding_type": "SUPPLIES"})"), "payment terms 30 days · withholding 1% (supplies)",
         "مدة السداد 30 يومًا · خصم منبع 1% (توريدات)"},
        {terms(R"({"id": "s", "withholding_type": "SERVICES"})"), "no payment days (bills have no due date) · withholding 1.5% (services)",
         "بلا أيام سداد (الفواتير بلا تاريخ استحقاق) · خصم منبع 1.5% (خدمات)"},
        {terms(R"({"id": "s", "payment_days": 0, "withholding_type": "COMMISSIONS"})"), "payment terms 0 days · commissions",
         "مدة السداد 0 يومًا · عمولات"},
        {terms(R"({"id": "s", "payment_days": 45, "withholding_type": "MIXED"})"), "payment terms 45 days · mixed types",
         "مدة السداد 45 يومًا · أنواع مختلفة"},
        {terms(R"({"id": "s", "payment_days": 45})"), "payment terms 45 days · no withholding", "مدة السداد 45 يومًا · بدون خصم منبع"},
    };
    for (const auto& c : cases) {
        show("en", false);
        EXPECT_EQ(termsText(c.terms, settings), QString::fromUtf8(c.english));
        show("ar", false);
        EXPECT_EQ(termsText(c.terms, settings), QString::fromUtf8(c.arabic));
    }
    show("en", false);
    // Without settings no type has a rate.
    EXPECT_EQ(termsText(terms(R"({"id": "s", "payment_days": 30, "withholding_type": "SUPPLIES"})"), std::nullopt),
              QStringLiteral("payment terms 30 days · supplies"));
}

TEST_F(PayablesFigures, AStatementLineSaysWhatItIsAndItsReference) {
    // A narration with text replaces the whole line and is not translated, while an empty one
    // counts as absent. Without a reference the type stands alone, with no trailing dot.
    const struct {
        const char* line;
        const char* english;
        const char* arabic;
    } cases[] = {
        {R"({"documentType": "SUPPLIER_BILL", "documentRef": "BILL-0001"})", "Bill · BILL-0001", "فاتورة · BILL-0001"},
        {R"({"documentType": "SUPPLIER_PAYMENT", "narration": "", "documentRef": "PAY-0002"})", "Payment · PAY-0002", "دفعة · PAY-0002"},
        {R"({"documentType": "RECEIPT", "narration": "Receipt of 12 June"})", "Receipt of 12 June", "Receipt of 12 June"},
        {R"({"documentType": "SUPPLIER_RETURN"})", "Supplier return", "مرتجع مورد"},
        {R"({"documentType": "CREDIT_NOTE_REFUND", "documentRef": "CN-0001"})", "Refund received · CN-0001", "استرداد مستلم · CN-0001"},
        {R"({"documentType": "OPENING"})", "Opening balances", "الأرصدة الافتتاحية"},
        {R"({"documentType": "MANUAL_JOURNAL", "documentRef": "JE-7"})", "Entry · JE-7", "قيد · JE-7"},
    };
    for (const auto& c : cases) {
        const suppliers::StatementLine line = suppliers::StatementLine::fromJson(parseJsonText(c.line));
        show("en", false);
        EXPECT_EQ(statementWhat(line), QString::fromUtf8(c.english)) << c.line;
        show("ar", false);
        EXPECT_EQ(statementWhat(line), QString::fromUtf8(c.arabic)) << c.line;
    }
    show("en", false);
}

TEST_F(PayablesFigures, TheStatementFileNameLosesWhatAWindowsNameCannotHold) {
    const struct {
        const char* title;
        const char* name;
    } cases[] = {
        {"Nile Pharma", "Supplier statement Nile Pharma 2026-06-30"},
        {"A/B: C", "Supplier statement A B  C 2026-06-30"},
        {"\"Delta\" <Co>|\\*?", "Supplier statement Delta   Co 2026-06-30"},
        {"", "Supplier statement  2026-06-30"},
    };
    // Each forbidden character becomes one space, so "B: C" ends with two spaces between the
    // letters. Spaces at the ends of the title are then trimmed, but inner runs are kept.
    for (const auto& c : cases) {
        EXPECT_EQ(statementFileName(QString::fromUtf8(c.title), QStringLiteral("2026-06-30")), QString::fromUtf8(c.name)) << c.title;
    }
}

TEST_F(PayablesFigures, OverdueAddsTheLateBucketsOnly) {
    // No row at all gives zero, not an error. In the row below 1.5 + 2 + 0.25 + 10 = 13.75; the 5
    // not due, the 7 without a due date and the -3 of credit stay out.
    EXPECT_EQ(overdueOf(std::nullopt), "0.0000");
    EXPECT_EQ(overdueOf(AgedRow::fromJson(parseJsonText(R"({"notDue": "5", "d1_30": "1.5", "d31_60": "2", "d61_90": "0.25",
                                                            "over90": "10", "noDueDate": "7", "creditsNotUsed": "-3"})"))),
              "13.7500");
}

}  // namespace
}  // namespace tovera::accounting
