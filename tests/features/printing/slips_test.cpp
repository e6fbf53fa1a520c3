/*
 * Builds each kind of printed slip from fixed sample data and checks it in two ways. Rendered
 * pictures at 384 and 576 dots are compared with stored references, and the texts and font sizes
 * are read straight from the PaperText widgets. The sample builders supply figures that add up, so
 * expected totals can be worked out by hand. The helpers that read widgets delete the page they
 * are given, so the tests build a new page for each reading. Changing a sample figure therefore
 * affects both the expected texts and the reference pictures.
 */
#include <gtest/gtest.h>

#include <QLayout>
#include <QWidget>

#include <memory>

#include "features/printing/closing_shift_slip.h"
#include "features/printing/off_screen_render.h"
#include "features/printing/paper_widgets.h"
#include "features/printing/payment_voucher.h"
#include "features/printing/printed_pictures.h"
#include "features/printing/receipt_document.h"
#include "features/printing/report_slip.h"
#include "features/accounting/common/accounting_device.h"
#include "features/printing/supplier_return_slip.h"
#include "protocol/accounting/payments.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/reports/closing_shift.h"
#include "protocol/returns/supplier_return.h"
#include "support/run_task.h"
#include "ui/look_fixture.h"

namespace tovera {
namespace {

using test::runTask;

// Amounts are whole hundredths, so 150000 prints as 1,500.00.
ReportAmount amount(std::int64_t hundredths) { return ReportAmount(hundredths); }

// Cash nets to 1,500.00 - 25.00 - 100.00 - 200.00 = 1,175.00. With 420.00 by card and 10.00 by the
// other method the slip total is 1,605.00. The payout to Sara Ali and the supplier cash repeat the
// 100.00 and 200.00 taken off cash, so change them together.
ClosingShift busyShift() {
    return ClosingShift("2026-03-05", "08:00", "16:30",
                        {ShiftMethod("Cash", amount(150000), amount(2500), amount(0), amount(10000), amount(20000)),
                         ShiftMethod("Card", amount(42000), amount(0), amount(0), amount(0), amount(0)),
                         ShiftMethod("Other payment", amount(1000), amount(0), amount(0), amount(0), amount(0))},
                        {ShiftPayout("Sara Ali", "13:45", amount(10000), std::string("Office supplies"))}, true,
                        {ShiftSupplierCash("Delta Pharma", {{amount(20000), "INV-9", "10:15"}})});
}

// A shift without methods, payouts or supplier cash, used for the empty-slip wording and a zero
// total.
ClosingShift quietShift() { return ClosingShift("2026-03-05", "00:05", "12:00", {}, {}, true, {}); }

const ReceiptHeader kHeader{QStringLiteral("Nile Pharmacy"), QStringLiteral("Heliopolis"), std::nullopt, 1};

Payment billsPayment() {
    return Payment::fromJson(parseJsonText(R"({
        "number": "PAY-7", "kind": "BILLS", "status": "REVERSED", "date": "2026-03-05",
        "pharmacy": {"name": "Nile", "legalName": "Nile Pharmacy LLC"},
        "supplier": {"name": "Delta", "legalName": "Delta Pharma SAE", "taxNumber": "123-456-789"},
        "moneyAccount": {"name": "Main bank"}, "gross": "1000.00", "withholding": "10.00",
        "netPaid": "839.50", "creditUsed": "150.5",
        "bills": [{"number": "B-1", "invoiceNumber": "INV-77", "amount": "600.00"},
                  {"number": "B-2", "invoiceNumber": null, "amount": "400.00"}],
        "creditNotes": [{"number": "CN-1", "amount": "150.50"}], "createdByName": "Sara Ali"})"));
}

// The lines cost 2 × 50 = 100 and 1.5 × 20 = 30, which gives the 130 total. The second line has no
// batch and comes from available stock, so its printed text is shorter. The notes carry outer
// spaces to show that they are trimmed.
SupplierReturnRecord supplierReturn() {
    return SupplierReturnRecord::fromJson(parseJsonText(R"({
        "id": "r1", "number": "SR-12", "supplier_name": "Delta Pharma", "at": "2026-03-05T10:00:00Z",
        "notes": "  Damaged boxes  ", "total_cost": "130.0000",
        "lines": [{"product_name": "Paracetamol 500 mg", "quantity": "2.000000", "unit_name": "Box",
                   "batch_number": "B77", "from": "QUARANTINE", "unit_cost": "50.0000", "total": "100.0000"},
                  {"product_name": "Vitamin C", "quantity": "1.500000", "unit_name": "Strip",
                   "batch_number": null, "from": "AVAILABLE", "unit_cost": "20.0000", "total": "30.0000"}]})"));
}

class SlipsTest : public test::LookTest {
protected:
    // Takes ownership of the page and deletes it on return, so the caller must not touch the
    // pointer afterwards. The search goes through all nested widgets, and the texts are copied out
    // before the page goes.
    static QStringList texts(QWidget* page) {
        const std::unique_ptr<QWidget> owned(page);
        QStringList found;
        for (const PaperText* text : page->findChildren<PaperText*>()) found << text->text();
        return found;
    }
    // Also deletes the page. It gives one size for each widget whose whole text matches, so
    // comparing with a one-element vector also proves that the text appears exactly once.
    static std::vector<double> sizesOf(QWidget* page, const QString& text) {
        const std::unique_ptr<QWidget> owned(page);
        std::vector<double> sizes;
        for (const PaperText* view : page->findChildren<PaperText*>()) {
            if (view->text() == text) sizes.push_back(view->paperStyle().size);
        }
        return sizes;
    }
    // Builds and renders the slip once per width, and each width has its own reference. The name
    // closing-shift-en at 384 dots becomes closing-shift-en-384.
    static void expectPrinted(const PrintableBuilder& builder, const QString& name) {
        for (const int dots : {384, 576}) {
            const ReceiptPicture picture = runTask(renderPrintable(builder, dots));
            EXPECT_EQ(picture.width, dots);
            EXPECT_TRUE(test::matchesReference(picture, QStringLiteral("%1-%2").arg(name).arg(dots)));
        }
    }
};

TEST_F(SlipsTest, ClosingShiftSlipsPrintInBothLanguages) {
    for (const bool arabic : {false, true}) {
        const QString language = arabic ? QStringLiteral("ar") : QStringLiteral("en");
        expectPrinted([arabic](double width) {
            return closingShiftSlip(busyShift(), arabic, amount(90000), kHeader, QStringLiteral("05/03/2026 16:31"), width);
        }, QStringLiteral("closing-shift-") + language);
    }
    // The quiet slip passes no counted amount, so its picture covers the layout without the
    // counted cash rows.
    expectPrinted([](double width) {
        return closingShiftSlip(quietShift(), false, std::nullopt, kHeader, QStringLiteral("05/03/2026 12:01"), width);
    }, QStringLiteral("closing-shift-quiet-en"));
}

TEST_F(SlipsTest, ClosingShiftSlipShowsItsFigures) {
    const QStringList shown = texts(closingShiftSlip(busyShift(), false, amount(90000), kHeader, QStringLiteral("x"), 384));
    for (const char* expected : {"Nile Pharmacy", "Heliopolis", "Closing shift", "5 Mar 2026", "8:00 AM", "4:30 PM",
                                 "Cash", "1,175.00", "Collected", "1,500.00", "Refunds", "-25.00", "Management payouts",
                                 "-100.00", "Paid to suppliers", "-200.00", "Card", "420.00", "Other payment",
                                 "Paid in cash to suppliers", "\u2068Delta Pharma\u2069", "Total paid in cash to suppliers",
                                 "\u20681:45 PM\u2069 · \u2068Sara Ali\u2069", "Office supplies", "Counted", "900.00",
                                 "Short", "275.00", "Total", "EGP 1,605.00", "Handed over by", "Received by"}) {
        EXPECT_TRUE(shown.contains(QString::fromUtf8(expected))) << expected;
    }
    // A method with collected money only has no detail rows.
    EXPECT_EQ(shown.count(QStringLiteral("Collected")), 1);

    // Without payments the slip says so and still prints a zero total. Without a counted amount it
    // leaves out the Counted row instead of showing zero.
    const QStringList quiet = texts(closingShiftSlip(quietShift(), false, std::nullopt, kHeader, QStringLiteral("x"), 576));
    EXPECT_TRUE(quiet.contains(QStringLiteral("No payments in this time.")));
    EXPECT_TRUE(quiet.contains(QStringLiteral("EGP 0.00")));
    EXPECT_FALSE(quiet.contains(QStringLiteral("Counted")));
    // The title size follows the printer width: 28 at 576 dots and 22 at 384.
    EXPECT_EQ(sizesOf(closingShiftSlip(quietShift(), false, std::nullopt, kHeader, QStringLiteral("x"), 576),
                      QStringLiteral("Closing shift")), std::vector<double>{28});
    EXPECT_EQ(sizesOf(closingShiftSlip(quietShift(), false, std::nullopt, kHeader, QStringLiteral("x"), 384),
                      QStringLiteral("Closing shift")), std::vector<double>{22});
}

TEST_F(SlipsTest, CountedCashAgainstTheExpected) {
    // Expected cash: 1,500.00 - 25.00 - 100.00 - 200.00 = 1,175.00.
    EXPECT_TRUE(texts(closingShiftSlip(busyShift(), false, amount(117500), kHeader, {}, 384)).contains(QStringLiteral("Exact")));
    // 1,185.00 counted is 10.00 above the expected cash, so the slip carries the Arabic word for a
    // surplus.
    const QStringList over = texts(closingShiftSlip(busyShift(), true, amount(118500), kHeader, {}, 384));
    EXPECT_TRUE(over.contains(QStringLiteral("زيادة")));
    EXPECT_TRUE(over.contains(QStringLiteral("10.00")));
}

// Hour 0 becomes 12 AM, hour 12 stays 12 but turns to PM, and 13 becomes 1 without a leading zero.
// Seconds in the input are dropped, and the Arabic form changes only the day-half marker, not the
// digits.
TEST_F(SlipsTest, TwelveHourTimes) {
    EXPECT_EQ(slipTime(QStringLiteral("00:05"), false), u"12:05 AM");
    EXPECT_EQ(slipTime(QStringLiteral("12:00"), false), u"12:00 PM");
    EXPECT_EQ(slipTime(QStringLiteral("13:45"), false), u"1:45 PM");
    EXPECT_EQ(slipTime(QStringLiteral("13:45:10"), true), u"1:45 م");
}

TEST_F(SlipsTest, PaymentVoucherPrintsInBothLanguages) {
    for (const bool arabic : {false, true}) {
        expectPrinted([arabic](double width) {
            return paymentVoucher(billsPayment(), arabic, QStringLiteral("EGP"), QStringLiteral("Supplies at 1% of 1,000.00"), width);
        }, QStringLiteral("payment-voucher-") + (arabic ? QStringLiteral("ar") : QStringLiteral("en")));
    }
}

TEST_F(SlipsTest, PaymentVoucherShowsThePayment) {
    // The object name is read first because texts() deletes the page.
    QWidget* page = paymentVoucher(billsPayment(), false, QStringLiteral("EGP"), QStringLiteral("basis"), 384);
    EXPECT_EQ(page->objectName(), u"payment-voucher");
    const QStringList shown = texts(page);
    for (const char* expected : {"Nile Pharmacy LLC", "Payment voucher", "\u2068PAY-7\u2069 · \u20685 Mar 2026\u2069",
                                 "REVERSED", "Paid to", "Delta Pharma SAE", "Tax number", "123-456-789", "Paid from", "Main bank",
                                 "Invoice INV-77", "EGP\u00A0600.00", "Invoice B-2", "Credit note CN-1", "\u2212EGP\u00A0150.50",
                                 "Bills less credit", "EGP\u00A0849.50", "Withholding kept for the tax authority",
                                 "\u2212EGP\u00A010.00", "basis", "Paid from Main bank", "EGP\u00A0839.50", "Saved by Sara Ali"}) {
        EXPECT_TRUE(shown.contains(QString::fromUtf8(expected))) << expected;
    }

    EXPECT_TRUE(texts(paymentVoucher(billsPayment(), true, QStringLiteral("EGP"), std::nullopt, 384))
                    .contains(QString::fromUtf8("\u2068PAY-7\u2069 · \u20685 مارس 2026\u2069")))
        << "the Arabic date keeps its order beside the number";

    // An altered copy of the bills payment. The ADVANCE kind hides the bill rows and the Bills
    // less credit subtotal even though the copy still holds bills, the POSTED status prints no
    // REVERSED mark, and the missing money account gives the Credit notes only wording.
    Payment advance = billsPayment();
    advance.kind = "ADVANCE";
    advance.status = "POSTED";
    advance.moneyAccountName.reset();
    advance.withholding = "0.00";
    const QStringList ahead = texts(paymentVoucher(advance, false, QStringLiteral("EGP"), std::nullopt, 384));
    EXPECT_TRUE(ahead.contains(QStringLiteral("Advance payment")));
    EXPECT_TRUE(ahead.contains(QStringLiteral("Credit notes only")));
    EXPECT_TRUE(ahead.contains(QStringLiteral("Paid in money")));
    EXPECT_FALSE(ahead.contains(QStringLiteral("REVERSED")));
    EXPECT_FALSE(ahead.contains(QStringLiteral("Bills less credit")));
    EXPECT_FALSE(ahead.contains(QStringLiteral("Invoice INV-77")));
    EXPECT_TRUE(ahead.contains(QStringLiteral("EGP\u00A00.00"))) << "nothing withheld is nothing taken off";
    EXPECT_FALSE(ahead.contains(QStringLiteral("\u2212EGP\u00A00.00")));
}

// The result is a whole count of ten-thousandths kept as text: the whole part followed by exactly
// four fraction digits. 12.34567 gives 12 and 3456, the last 7 being cut and not rounded up. A
// missing whole part becomes 0, so .5 gives 05000 and empty text gives 00000, while text that is
// no number gives a single 0.
TEST_F(SlipsTest, VoucherUnitsCutTheFraction) {
    EXPECT_EQ(voucherUnits(QStringLiteral("12.34567")), u"123456");
    EXPECT_EQ(voucherUnits(QStringLiteral("-1.5")), u"-15000");
    EXPECT_EQ(voucherUnits(QStringLiteral(".5")), u"05000");
    EXPECT_EQ(voucherUnits(QStringLiteral("abc")), u"0");
    EXPECT_EQ(voucherUnits(QString()), u"00000");
}

TEST_F(SlipsTest, SupplierReturnSlipPrintsItsLines) {
    for (const bool arabic : {false, true}) {
        expectPrinted([arabic](double width) {
            return supplierReturnSlip(supplierReturn(), arabic, kHeader, QStringLiteral("05/03/2026 10:00"), width);
        }, QStringLiteral("supplier-return-") + (arabic ? QStringLiteral("ar") : QStringLiteral("en")));
    }
    const QStringList shown = texts(supplierReturnSlip(supplierReturn(), false, kHeader, QStringLiteral("when"), 384));
    // Quantities lose their trailing zeros, so 2.000000 prints as 2 and 1.500000 as 1.5. Batch and
    // quarantine are added only where they apply, and the line without them ends at the product
    // name with no stray separator.
    for (const char* expected : {"Supplier return", "SR-12", "when", "Supplier", "Delta Pharma",
                                 "2 × Box Paracetamol 500 mg · B77 · (quarantine)", "100.00", "1.5 × Strip Vitamin C",
                                 "Total cost", "130.00", "Notes: Damaged boxes"}) {
        EXPECT_TRUE(shown.contains(QString::fromUtf8(expected))) << expected;
    }
    // A single-branch pharmacy prints no branch line here.
    EXPECT_FALSE(shown.contains(QStringLiteral("Heliopolis")));
}

TEST_F(SlipsTest, AReportSlipTakesItsSizesFromThePrinterWidth) {
    const PrintedSlip slip{.arabic = false,
                           .title = QStringLiteral("Aged receivables"),
                           .subtitle = QStringLiteral("On 31 Mar 2025"),
                           .rows = {{QStringLiteral("Total"), QStringLiteral("EGP 9,000.00")}},
                           .footer = QStringLiteral("Amal")};
    // The sizes expected for one printer width, with the footer derived from the body: 18 × 0.85 =
    // 15.3 and 15 × 0.85 = 12.75.
    struct Case {
        double width;
        double title;
        double body;
        int margin;
    };
    for (const Case& c : {Case{576, 26, 18, 20}, Case{384, 20, 15, 12}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(sizesOf(reportSlip(slip, c.width), slip.title), std::vector<double>{c.title});
        EXPECT_EQ(sizesOf(reportSlip(slip, c.width), QStringLiteral("EGP 9,000.00")), std::vector<double>{c.body});
        EXPECT_EQ(sizesOf(reportSlip(slip, c.width), slip.footer), std::vector<double>{c.body * 0.85});
        // The page is kept alive here because its name and layout are inspected directly, not
        // through a helper that deletes it.
        const std::unique_ptr<QWidget> page(reportSlip(slip, c.width));
        EXPECT_EQ(page->objectName(), u"report-slip");
        EXPECT_EQ(page->layout()->contentsMargins(), QMargins(c.margin, c.margin, c.margin, c.margin));
    }
    // Compares the complete list, so an extra text, a missing one or a changed order fails.
    EXPECT_EQ(texts(reportSlip(slip, 576)), (QStringList{slip.title, slip.subtitle, QStringLiteral("Total"),
                                                         QStringLiteral("EGP 9,000.00"), slip.footer}));
}

}  // namespace
}  // namespace tovera
