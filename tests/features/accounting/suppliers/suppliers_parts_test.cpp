/*
 * Checks the sentences shown for a bill's state, its due date and its withholding, in English and
 * Arabic. Each table row holds an input and the exact words expected for it, and the loops switch
 * the shown language before asking for the text. The bill rows go through the same JSON decoding
 * as a server answer, so a key left out of a row tests how its absence is worded. Amounts and
 * dates are compared in their final formatted form, including the non-breaking space beside the
 * currency.
 */
#include "features/accounting/suppliers/suppliers_parts.h"

#include <gtest/gtest.h>

#include "features/accounting/accounting_session_stub.h"
#include "features/accounting/common/accounting_scope.h"
#include "protocol/accounting/bills.h"
#include "protocol/core/decode.h"
#include "ui/look_fixture.h"

namespace tovera::accounting {
namespace {

class BillWords : public test::LookTest {
protected:
    // The scope is built from the workspace, and members are initialised in declaration order, so
    // the workspace has to stay above it.
    test::OfflineWorkspace workspace{"EG"};
    AccountingScope scope{workspace};
};

// Several rows meet more than one rule on purpose, to fix which one wins. DRAFT and PAID beat a
// hold; a hold beats being overdue; being overdue beats part payment. Overdue also needs a due
// date: three overdue days without one give "No due date". In amounts, an approval limit of
// 5000.0000 drops its decimals while 2500.5000 keeps two, and a paid 1234.5650 rounds up to
// 1,234.57.
TEST_F(BillWords, TheFirstRuleThatAppliesNamesTheStateAndItsTone) {
    const struct {
        const char* bill;
        const char* english;
        const char* arabic;
        TvTone tone;
    } cases[] = {
        {R"({"status": "DRAFT", "onHold": true})", "Draft · not in the books until sent",
         "مسودة · خارج الدفاتر حتى الإرسال", TvTone::neutral},
        {R"({"status": "WAITING_APPROVAL", "statusBasis": {"approval": {"approvalLimit": "5000.0000"}}})",
         "Waiting for approval · above EGP\u00A05,000", "بانتظار الموافقة · أكثر من 5,000\u00A0ج.م", TvTone::info},
        {R"({"status": "WAITING_APPROVAL", "statusBasis": {"approval": {"approvalLimit": "2500.5000"}}})",
         "Waiting for approval · above EGP\u00A02,500.50", "بانتظار الموافقة · أكثر من 2,500.50\u00A0ج.م", TvTone::info},
        {R"({"status": "WAITING_APPROVAL"})", "Waiting for approval · above the approval limit",
         "بانتظار الموافقة · فوق حد الموافقة", TvTone::info},
        {R"({"status": "DECLINED", "declineReason": "wrong supplier"})", "Declined · wrong supplier",
         "مرفوضة · wrong supplier", TvTone::error},
        {R"({"status": "DECLINED"})", "Declined · ", "مرفوضة · ", TvTone::error},
        {R"({"status": "DISCARDED"})", "Discarded draft", "مسودة محذوفة", TvTone::neutral},
        {R"({"status": "REVERSED", "reverseReason": "typed twice"})", "Reversed · typed twice",
         "معكوسة · typed twice", TvTone::error},
        {R"({"status": "PAID", "onHold": true, "overdueDays": 4, "dueDate": "2024-03-05"})", "Paid", "مدفوعة",
         TvTone::ok},
        {R"({"status": "CONFIRMED", "onHold": true, "holdReason": "disputed", "overdueDays": 4,
             "dueDate": "2024-03-05"})",
         "On hold · disputed", "معلّقة · disputed", TvTone::warn},
        {R"({"status": "PARTLY_PAID", "paid": "100.0000", "overdueDays": 1, "dueDate": "2024-03-05"})",
         "Overdue · due 5 Mar", "متأخرة · استحقت 5 مارس", TvTone::error},
        {R"({"status": "PARTLY_PAID", "paid": "1234.5650", "overdueDays": 0, "dueDate": "2024-03-05"})",
         "Part paid · 1,234.57", "مدفوعة جزئيًا · 1,234.57", TvTone::info},
        {R"({"status": "CONFIRMED", "overdueDays": 3})", "No due date · supplier has no payment days",
         "بلا تاريخ استحقاق · المورد بلا أيام سداد", TvTone::neutral},
        {R"({"status": "CONFIRMED", "dueDate": "2024-03-05"})", "Due 5 Mar", "تستحق 5 مارس", TvTone::neutral},
    };
    for (const auto& c : cases) {
        const Bill bill = Bill::fromJson(parseJsonText(c.bill));
        for (const bool arabic : {false, true}) {
            // billStatus() takes no language argument, so the language has to be switched before
            // the call.
            show(arabic ? "ar" : "en", false);
            const BillStatusWords status = billStatus(scope, bill);
            EXPECT_EQ(status.words, QString::fromUtf8(arabic ? c.arabic : c.english)) << c.bill;
            EXPECT_EQ(status.tone, c.tone) << c.bill;
        }
    }
}

// The due date is printed as received and is not worked out again: the row with 30 payment days
// has no bill date, and still shows 5 Mar 2024. The payment days merely add the explanation in
// brackets.
TEST_F(BillWords, TheDueDateSaysHowItWasSet) {
    const struct {
        const char* bill;
        const char* english;
        const char* arabic;
    } cases[] = {
        {R"({})", "No due date: the supplier has no payment days, so it is never overdue",
         "بلا تاريخ استحقاق: المورد بلا أيام سداد، فلا تتأخر أبدًا"},
        {R"({"dueDate": "2024-03-05"})", "5 Mar 2024", "5 مارس 2024"},
        {R"({"dueDate": "2024-03-05", "statusBasis": {"due": {"paymentDays": 30}}})",
         "5 Mar 2024 (bill date + 30 days, supplier's terms)", "5 مارس 2024 (تاريخ الفاتورة + 30 يومًا، شروط المورد)"},
    };
    for (const auto& c : cases) {
        const Bill bill = Bill::fromJson(parseJsonText(c.bill));
        // The first row relies on the fixture starting in English, and later rows on the switch
        // back at the end of the loop body.
        EXPECT_EQ(dueWithBasis(bill), QString::fromUtf8(c.english)) << c.bill;
        show("ar", false);
        EXPECT_EQ(dueWithBasis(bill), QString::fromUtf8(c.arabic)) << c.bill;
        show("en", false);
    }
}

// The reason code picks the sentence; the amounts are not compared again. That is why
// AT_OR_BELOW_FLOOR says "not above" even for a base of 1,000.00 and a floor of 300.00. Rates are
// fractions shown as percentages, so "0.01" becomes 1% and "0.005" becomes 0.5%. A reason the code
// does not know gets the same words as NO_RATE.
TEST_F(BillWords, AWithholdingSaysWhatItTookAndWhy) {
    // A typed empty optional, used in the rows where the floor, rate or type is absent.
    const std::optional<std::string> none;
    const struct {
        const char* reason;
        std::optional<std::string> floor;
        std::optional<std::string> rate;
        std::optional<std::string> type;
        const char* english;
        const char* arabic;
    } cases[] = {
        {"ABOVE_FLOOR", "300.0000", "0.01", "SUPPLIES",
         "Supplies 1% (pharmacy setting) × EGP\u00A01,000.00 before VAT · above EGP\u00A0300.00",
         "توريدات 1% (إعداد الصيدلية) × 1,000.00\u00A0ج.م قبل ض.ق.م · أكثر من 300.00\u00A0ج.م"},
        {"NO_FLOOR", none, "0.005", "SERVICES",
         "Services 0.5% (pharmacy setting) × EGP\u00A01,000.00 before VAT · no minimum set",
         "خدمات 0.5% (إعداد الصيدلية) × 1,000.00\u00A0ج.م قبل ض.ق.م · بدون حد أدنى"},
        {"AT_OR_BELOW_FLOOR", "300.0000", none, "COMMISSIONS",
         "None: EGP\u00A01,000.00 before VAT is not above the pharmacy minimum EGP\u00A0300.00",
         "لا يوجد: 1,000.00\u00A0ج.م قبل ض.ق.م لا يتجاوز الحد الأدنى للصيدلية 300.00\u00A0ج.م"},
        {"AT_OR_BELOW_FLOOR", none, none, none, "None: EGP\u00A01,000.00 before VAT is not above the pharmacy minimum ",
         "لا يوجد: 1,000.00\u00A0ج.م قبل ض.ق.م لا يتجاوز الحد الأدنى للصيدلية "},
        {"RATE_NOT_SET", none, none, "MIXED", "None: the pharmacy set no rate for Mixed types (Settings)",
         "لا يوجد: لم تحدد الصيدلية نسبة لـأنواع مختلفة (الإعدادات)"},
        {"COVERED_BY_CREDIT_NOTES", none, none, "SUPPLIES", "None: credit notes cover everything, no money is paid",
         "لا يوجد: إشعارات الدائن تغطي كل شيء ولا تُدفع أموال"},
        {"NO_RATE", none, none, "NONE", "None: the supplier has no withholding type",
         "لا يوجد: المورد ليس له نوع خصم منبع"},
        {"SOMETHING_NEW", none, none, none, "None: the supplier has no withholding type",
         "لا يوجد: المورد ليس له نوع خصم منبع"},
    };
    for (const auto& c : cases) {
        for (const bool arabic : {false, true}) {
            show(arabic ? "ar" : "en", false);
            // The argument order is base, floor, rate, reason, type, which differs from the order
            // of the row's fields. Floor and rate share a type, so swapping them would still
            // compile.
            EXPECT_EQ(withholdingBasisText(scope, "1000.0000", c.floor, c.rate, c.reason, c.type),
                      QString::fromUtf8(arabic ? c.arabic : c.english))
                << c.reason;
        }
    }
    // The loop ends in Arabic, so English has to be set again before these checks.
    show("en", false);
    EXPECT_EQ(withholdingTypeText(std::nullopt), QStringLiteral("No withholding"));
    // Type codes are matched with their case: lower-case "supplies" is not SUPPLIES and reads like
    // no type at all.
    EXPECT_EQ(withholdingTypeText("supplies"), QStringLiteral("No withholding"));
}

}  // namespace
}  // namespace tovera::accounting
