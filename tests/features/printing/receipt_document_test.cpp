#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "features/printing/receipt_document.h"
#include "protocol/core/failures.h"

namespace tovera {
namespace {

using std::nullopt;

ReceiptPayment payment(std::optional<QString> credit, QString method, QString amount) {
    return {std::move(credit), std::move(method), std::move(amount), nullopt};
}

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
    EXPECT_EQ(insured.clientDue(), "30.0000");

    const ReceiptDocument onAccount =
        documentWith("12.5", {payment("ON_ACCOUNT", "CASH", "12.5000")});
    EXPECT_EQ(onAccount.clientPayments().size(), 1u);
    EXPECT_EQ(onAccount.clientDue(), "12.5000");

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
    const std::vector<Case> cases{
        {"a discount", {{"line_total", "90.0000"}, {"discount_snapshot", {{"amount", "10.0000"}}}}, "10.0000",
         "100.0000"},
        {"a zero discount", {{"line_total", "90.0000"}, {"discount_snapshot", {{"amount", "0"}}}}, nullopt, "90.0000"},
        {"no snapshot", {{"line_total", "90.0000"}}, nullopt, "90.0000"},
        {"a snapshot that is no object", {{"line_total", "90"}, {"discount_snapshot", "10"}}, nullopt, "90"},
        {"no line total", Json::object(), nullopt, "0"},
        {"a bad line total counts as 0", {{"line_total", "9O"}, {"discount_snapshot", {{"amount", "1.5"}}}},
         "1.5000", "1.5000"},
        {"a bad discount counts as 0", {{"line_total", "9.0000"}, {"discount_snapshot", {{"amount", "ten"}}}}, nullopt,
         "9.0000"},
    };
    for (const Case& c : cases) {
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
    EXPECT_EQ(maskedPhone(QStringLiteral("+20 100 123 4567")), QStringLiteral("...4567"));
    EXPECT_EQ(maskedPhone(QStringLiteral("1234")), QStringLiteral("...1234"));
    EXPECT_EQ(maskedPhone(QStringLiteral("12a3")), nullopt);
    EXPECT_EQ(maskedPhone(nullopt), nullopt);
}

TEST(ReceiptDocumentTest, ZeroForPrinting) {
    for (const char* zero : {"0", "0.0000", "-0.00", "000", ".", "", "-", ".00"}) {
        EXPECT_TRUE(ReceiptDocument::isZero(zero)) << zero;
    }
    for (const char* other : {"0.0001", "1", "-0.5", "0.0\n", " 0", "0..0"}) {
        EXPECT_FALSE(ReceiptDocument::isZero(other)) << other;
    }
}

}  // namespace
}  // namespace tovera
