/*
 * Checks how the JSON of a paid order turns into the fields of a receipt, and the rules for money,
 * phones and labels used on the way. Some tests build a document from plain fields with
 * documentWith(), others run fromOrder() on the order from paidOrder(), changed where a case needs
 * it. Amounts go in and come out as text, and computed ones carry four decimal places, so the
 * comparisons are exact. Bad input is not treated alike: the customer's due throws on an amount it
 * cannot read, while a line's money counts it as 0.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "features/printing/receipt_document.h"
#include "protocol/core/json.h"
#include "protocol/core/failures.h"

namespace tovera {
namespace {

using std::nullopt;

// The credit comes first: nullopt for money the customer pays, or a code such as INSURANCE that
// clientPayments() and clientDue() look at.
ReceiptPayment payment(std::optional<QString> credit, QString method, QString amount) {
    return {std::move(credit), std::move(method), std::move(amount), nullopt};
}

// Varies just the total and the payments, the two inputs of the customer's due; the remaining
// fields are fixed or left at their defaults.
ReceiptDocument documentWith(QString grandTotal, std::vector<ReceiptPayment> payments) {
    ReceiptDocument::Fields fields;
    fields.orderNumber = "S-1";
    fields.currency = "EGP";
    fields.orderType = "PICK_UP";
    fields.grandTotal = std::move(grandTotal);
    fields.payments = std::move(payments);
    return ReceiptDocument(std::move(fields));
}

TEST(ReceiptDocumentTest, PrintsTheBranchOnlyForSeveralBranches) {
    struct Case {
        ReceiptHeader header;
        std::optional<QString> printed;
    };
    // The last number is how many branches the pharmacy has. With 2 the name prints with its outer
    // spaces cut, with 1 it is left out, and with 3 a name made of a space and a no-break space
    // still counts as blank.
    const std::vector<Case> cases{
        {{"Pharmacy", QStringLiteral(" Downtown "), nullopt, 2}, QStringLiteral("Downtown")},
        {{"Pharmacy", QStringLiteral("Downtown"), nullopt, 1}, nullopt},
        {{"Pharmacy", QStringLiteral(" \u00A0"), nullopt, 3}, nullopt},
        {{"Pharmacy", nullopt, nullopt, 3}, nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(c.header.printedBranch(), c.printed);
}

TEST(ReceiptDocumentTest, TheInsuranceShareIsNoPaymentOfTheCustomer) {
    const ReceiptDocument insured = documentWith(
        "100.0000", {payment(nullopt, "CASH", "30.0000"), payment("INSURANCE", "INSURANCE", "70.0000")});
    ASSERT_EQ(insured.clientPayments().size(), 1u);
    EXPECT_EQ(insured.clientPayments()[0].method, "CASH");
    // The due is the total less the insurance share: 100.0000 - 70.0000 = 30.0000.
    EXPECT_EQ(insured.clientDue(), "30.0000");

    // Having a credit code is not enough to drop a payment: ON_ACCOUNT stays with the customer.
    // The total "12.5" comes back as "12.5000", so the result is brought to four places even when
    // nothing is taken off.
    const ReceiptDocument onAccount =
        documentWith("12.5", {payment("ON_ACCOUNT", "CASH", "12.5000")});
    EXPECT_EQ(onAccount.clientPayments().size(), 1u);
    EXPECT_EQ(onAccount.clientDue(), "12.5000");

    // The first case fails on the total, with a comma for the decimal point; the second has a good
    // total and fails on the insurance amount. Neither is quietly read as 0, since that would
    // print a wrong due.
    EXPECT_THROW(documentWith("12,5", {}).clientDue(), FormatException);
    EXPECT_THROW(documentWith("1", {payment("INSURANCE", "INSURANCE", "x")}).clientDue(), FormatException);
}

TEST(ReceiptDocumentTest, LineMoneyShowsTheAmountBeforeItsDiscount) {
    struct Case {
        const char* name;
        Json line;
        std::optional<QString> discount;
        QString total;
    };
    // The total is the line's own amount plus its discount: 90.0000 + 10.0000 = 100.0000. A
    // discount of zero gives nullopt and not "0.0000", so no discount prints. The bad line total
    // is "9O" with a letter O; it counts as 0, which leaves 0 + 1.5 = 1.5000. In the rounded cases
    // 2.6250 + 0.1235 = 2.7485 becomes 2.75 and 2.6250 becomes 2.63, while 2.6251 also becomes
    // 2.63 and so leaves no difference to show as a discount.
    const std::vector<Case> cases{
        {"a discount", {{"line_total", "90.0000"}, {"discount_snapshot", {{"amount", "10.0000"}}}}, "10.0000",
         "100.0000"},
        {"a zero discount", {{"line_total", "90.0000"}, {"discount_snapshot", {{"amount", "0"}}}}, nullopt, "90.0000"},
        {"no snapshot", {{"line_total", "90.0000"}}, nullopt, "90.0000"},
        {"a snapshot that is no object", {{"line_total", "90"}, {"discount_snapshot", "10"}}, nullopt, "90.0000"},
        {"no line total", Json::object(), nullopt, "0.0000"},
        {"a bad line total counts as 0", {{"line_total", "9O"}, {"discount_snapshot", {{"amount", "1.5"}}}},
         "1.5000", "1.5000"},
        {"a bad discount counts as 0", {{"line_total", "9.0000"}, {"discount_snapshot", {{"amount", "ten"}}}}, nullopt,
         "9.0000"},
        // Both at the printed places, the discount their difference: 2.75 less 0.12 prints the line's 2.63.
        {"figures beyond the printed places", {{"line_total", "2.6250"}, {"discount_snapshot", {{"amount", "0.1235"}}}},
         "0.1200", "2.7500"},
        {"a discount below a piastre", {{"line_total", "2.6250"}, {"discount_snapshot", {{"amount", "0.0001"}}}},
         nullopt, "2.6300"},
    };
    for (const Case& c : cases) {
        // The discount comes first in the returned pair and the total second; swapping the names
        // would still compile when the types allow it.
        const auto [discount, total] = receiptLineMoney(c.line);
        EXPECT_EQ(discount, c.discount) << c.name;
        EXPECT_EQ(total, c.total) << c.name;
    }
}

TEST(ReceiptDocumentTest, PaymentLabelsInBothLanguages) {
    struct Case {
        QString code;
        QString english;
        QString arabic;
    };
    // Two codes share the Wallet label, and InstaPay reads the same in both languages. VOUCHER has
    // no label of its own here and shows the general one for a payment, so an order with such a
    // code still prints.
    const std::vector<Case> cases{
        {"CASH", "Cash", "نقداً"},
        {"CARD", "Card", "بطاقة"},
        {"WALLET", "Wallet", "محفظة"},
        {"MOBILE_WALLET", "Wallet", "محفظة"},
        {"INSTAPAY", "InstaPay", "InstaPay"},
        {"DELIVERY", "Home delivery", "توصيل منزلي"},
        {"VOUCHER", "Payment", "دفع"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(paymentLabel(c.code, false), c.english);
        EXPECT_EQ(paymentLabel(c.code, true), c.arabic);
    }
}

TEST(ReceiptDocumentTest, PhonesPrintMasked) {
    // Just the last four digits are kept. Four digits are enough, so "1234" prints in full after
    // the dots, while "12a3" has three and gives nothing.
    EXPECT_EQ(maskedPhone(QStringLiteral("+20 100 123 4567")), QStringLiteral("...4567"));
    EXPECT_EQ(maskedPhone(QStringLiteral("1234")), QStringLiteral("...1234"));
    EXPECT_EQ(maskedPhone(QStringLiteral("12a3")), nullopt);
    EXPECT_EQ(maskedPhone(nullopt), nullopt);
}

TEST(ReceiptDocumentTest, ZeroForPrinting) {
    // The check reads the text and does not parse a number: an optional minus, zeros and at most
    // one point. No digit is required, so an empty text, a lone "-" and a lone "." count as zero.
    for (const char* zero : {"0", "0.0000", "-0.00", "000", ".", "", "-", ".00"}) {
        EXPECT_TRUE(ReceiptDocument::isZero(zero)) << zero;
    }
    // The whole text has to fit the pattern. A leading space, a trailing line break or a second
    // point makes it not zero, although "0.0\n" and " 0" hold no other digit.
    for (const char* other : {"0.0001", "1", "-0.5", "0.0\n", " 0", "0..0"}) {
        EXPECT_FALSE(ReceiptDocument::isZero(other)) << other;
    }
}


// A paid order document as the counter holds it after payment.
Json paidOrder() {
    // The order and its receipt differ where a test has to tell which was read: the number is S-9
    // outside and S-10 inside. Names of lines stand just in the outer list and are matched by id,
    // so l1 finds one, l9 finds none, and l2 has no line in the receipt.
    return Json::parse(R"({
        "order_number": "S-9",
        "customer_name": "  Mona  ",
        "customer_phone": " ",
        "lines": [{"id": "l1", "name": "Panadol 500"}, {"id": "l2", "name": "Vitamin C"}],
        "receipt": {
            "closed_at": "2026-03-01T10:15:00Z",
            "order": {"order_number": "S-10", "grand_total": "90.0000", "subtotal": "100.0000",
                      "discount_total": "10.0000", "tax_total": "0.0000", "order_type": "DELIVERY"},
            "payments": [{"method": "CASH", "amount": "100.0000"}, 7,
                         {"method": "CARD", "amount": "0.0000"}],
            "lines": [{"id": "l1", "sale_quantity": "2.000000", "sale_unit_code_snapshot": "BOX",
                       "line_total": "90.0000", "discount_snapshot": {"amount": "10.0000"}},
                      {"id": "l9", "sale_quantity": "1.500000"}],
            "loyalty": {"earned": "9", "balance": "120"}
        }
    })");
}

TEST(ReceiptDocumentTest, FromOrderTakesTheReceiptsOwnCopyOfTheOrder) {
    const ReceiptHeader header{"Nile Pharmacy", QStringLiteral("Zamalek"), QStringLiteral("  26 July St. "), 2};
    const ReceiptDocument document = ReceiptDocument::fromOrder(paidOrder(), "EGP", header);
    const ReceiptDocument::Fields& fields = document.fields();

    EXPECT_EQ(fields.orderNumber, "S-10");
    EXPECT_EQ(fields.currency, "EGP");
    // QDateTime equality compares moments and ignores the zone, so the next check is needed to
    // show that the time was turned into local time.
    EXPECT_EQ(fields.closedAt, QDateTime(QDate(2026, 3, 1), QTime(10, 15), Qt::UTC).toLocalTime());
    EXPECT_EQ(fields.closedAt.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(fields.pharmacyName, QStringLiteral("Nile Pharmacy"));
    EXPECT_EQ(fields.branchName, QStringLiteral("Zamalek"));
    EXPECT_EQ(fields.branchAddress, QStringLiteral("26 July St."));
    EXPECT_EQ(fields.customerName, QStringLiteral("Mona"));
    // The phone in the order is a single space, which becomes no phone at all and not an empty
    // text.
    EXPECT_EQ(fields.customerPhone, nullopt);
    EXPECT_EQ(fields.orderType, "DELIVERY");
    EXPECT_EQ(fields.grandTotal, "90.0000");
    EXPECT_EQ(fields.subtotal, "100.0000");
    EXPECT_EQ(fields.discountTotal, "10.0000");

    // Change comes off the cash; a capture that counts for nothing and a
    // list entry that is no object are left out.
    ASSERT_EQ(fields.payments.size(), 1u);
    EXPECT_EQ(fields.payments[0].method, "CASH");
    // 100.0000 was handed over for a total of 90.0000, so 10.0000 is change and the payment counts
    // as 90.0000. cashReceived keeps the full 100.0000, and change() is the difference.
    EXPECT_EQ(fields.payments[0].amount, "90.0000");
    // The note handed over and the change it left, on the cash receipt.
    EXPECT_EQ(fields.cashReceived, QStringLiteral("100.0000"));
    EXPECT_EQ(document.change(), QStringLiteral("10.0000"));

    // The lines are the receipt's, l1 and l9; l2 stands just in the outer order and does not
    // print.
    ASSERT_EQ(fields.lines.size(), 2u);
    EXPECT_EQ(fields.lines[0].name, "Panadol 500");
    // Quantities lose their trailing zeros, and the point with them when nothing follows it:
    // "2.000000" becomes "2" and "1.500000" becomes "1.5".
    EXPECT_EQ(fields.lines[0].quantity, "2");
    EXPECT_EQ(fields.lines[0].unitCode, "BOX");
    EXPECT_EQ(fields.lines[0].total, "100.0000");
    EXPECT_EQ(fields.lines[0].discount, QStringLiteral("10.0000"));
    // l9 has no partner in the outer lines, so a dash takes the place of its name. It has no
    // line_total either, which counts as 0.0000.
    EXPECT_EQ(fields.lines[1].name, "—");
    EXPECT_EQ(fields.lines[1].quantity, "1.5");
    EXPECT_EQ(fields.lines[1].total, "0.0000");

    ASSERT_TRUE(fields.loyalty.has_value());
    EXPECT_EQ(fields.loyalty->earned, "9");
    // The order gives no spent points, and a missing figure reads as "0".
    EXPECT_EQ(fields.loyalty->spent, "0");
    EXPECT_EQ(fields.loyalty->balance, "120");
}

// The receipt's time is the pharmacy's, whatever zone the computer is set to: a sale late in the evening
// by UTC is the small hours of the next day at a pharmacy three hours ahead.
TEST(ReceiptDocumentTest, TheReceiptIsDatedOnThePharmacysClock) {
    Json order = paidOrder();
    order["receipt"]["closed_at"] = "2026-03-01T22:41:00.250Z";
    ReceiptHeader header{QStringLiteral("Nile Pharmacy")};
    // No offset is given here; the three hours checked below follow from the country, with
    // daylight saving off. The day start of 06:00 does not move the date: 01:41 comes before it
    // and still prints as 2 March.
    header.clock = MainPharmacyClock(Json{{"country_code", "SA"}, {"business_day_start_time", "06:00"}, {"dst_enabled", false}});
    const ReceiptDocument document = ReceiptDocument::fromOrder(order, "EGP", header);
    EXPECT_EQ(document.fields().closedAt.toString(QStringLiteral("dd/MM/yyyy  HH:mm")), QStringLiteral("02/03/2026  01:41"));
    EXPECT_EQ(document.fields().closedAt.offsetFromUtc(), 3 * 3600);
    // Until the pharmacy's clock is known, the computer's.
    const QDateTime computer = ReceiptDocument::fromOrder(order, "EGP", nullopt).fields().closedAt;
    // Without a header the moment is the same, down to the 250 milliseconds. Just the zone
    // differs, which equality does not see, so it is checked separately.
    EXPECT_EQ(computer, QDateTime(QDate(2026, 3, 1), QTime(22, 41, 0, 250), Qt::UTC));
    EXPECT_EQ(computer.timeSpec(), Qt::LocalTime);
}

TEST(ReceiptDocumentTest, FromOrderDefaultsAndRefusals) {
    // EXPECT_THROW checks the type alone. The inner catch reads the message and throws again, so
    // that the outer check still sees the exception.
    EXPECT_THROW(
        {
            try {
                ReceiptDocument::fromOrder(Json::parse(R"({"order_number": "S-1"})"), "EGP", nullopt);
            } catch (const FormatException& failure) {
                EXPECT_STREQ(failure.what(), "Only a paid order has a receipt");
                throw;
            }
        },
        FormatException);
    // A receipt that is a list is refused like a missing one, but a receipt whose lines are an
    // object fails with TypeError. A caller that catches just FormatException does not cover the
    // second.
    EXPECT_THROW(ReceiptDocument::fromOrder(Json::parse(R"({"receipt": []})"), "EGP", nullopt), FormatException);
    EXPECT_THROW(ReceiptDocument::fromOrder(Json::parse(R"({"receipt": {"lines": {}}})"), "EGP", nullopt),
                 TypeError);

    Json order = paidOrder();
    // An empty number in the receipt's copy is still taken; S-9 from the outer order does not
    // replace it.
    order["receipt"]["order"]["order_number"] = "";
    order["receipt"]["closed_at"] = "yesterday";
    // The receipt's copy says DELIVERY, so the ONLINE expected below shows that the outer order
    // type goes first. The copy is used when the outer order has none, as in paidOrder()
    // unchanged.
    order["order_type"] = "ONLINE";
    order["receipt"].erase("loyalty");
    // A closing time that cannot be read becomes the current time. This is taken before the call,
    // so the result cannot be earlier.
    const QDateTime before = QDateTime::currentDateTime();
    const ReceiptDocument::Fields fields = ReceiptDocument::fromOrder(order, "EGP", nullopt).fields();
    EXPECT_EQ(fields.orderNumber, "");
    EXPECT_GE(fields.closedAt, before);
    EXPECT_EQ(fields.orderType, "ONLINE");
    EXPECT_EQ(fields.pharmacyName, nullopt);
    EXPECT_EQ(fields.loyalty, nullopt);
}

}  // namespace
}  // namespace tovera
