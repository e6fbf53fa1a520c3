#include <gtest/gtest.h>

#include "protocol/accounting/payments.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"

namespace tovera {
namespace {

TEST(Payment, ReadsTheVoucherFields) {
    const Payment payment = Payment::fromJson(parseJsonText(R"({
        "number": "PAY-7", "kind": "BILLS", "status": "REVERSED", "date": "2026-03-05",
        "pharmacy": {"name": "Nile", "legalName": "Nile Pharmacy LLC"},
        "supplier": {"id": "s1", "name": "Delta", "legalName": "", "taxNumber": null},
        "moneyAccount": {"name": "Main bank"}, "gross": "1000.00", "withholding": "10.00",
        "netPaid": "839.50", "creditUsed": "150.5",
        "bills": [{"number": "B-1", "invoiceNumber": null, "amount": "600.00"}, 7],
        "creditNotes": [{"number": "CN-1", "amount": "150.50"}],
        "createdByName": null, "createdBy": {"name": "Sara"}})"));
    EXPECT_EQ(payment.number, "PAY-7");
    EXPECT_TRUE(payment.reversed());
    EXPECT_FALSE(payment.advance());
    EXPECT_EQ(payment.pharmacyLegalName, "Nile Pharmacy LLC");
    EXPECT_EQ(payment.supplierLegalName, "");
    EXPECT_FALSE(payment.supplierTaxNumber);
    EXPECT_EQ(payment.moneyAccountName, "Main bank");
    ASSERT_EQ(payment.bills.size(), 2u);
    EXPECT_FALSE(payment.bills[0].invoiceNumber);
    EXPECT_EQ(payment.bills[1].number, "");
    EXPECT_EQ(payment.creditNotes.at(0).amount, "150.50");
    EXPECT_EQ(payment.createdByName, "Sara");
}

TEST(Payment, MissingOrMistypedMembersTakeTheirDefaults) {
    const Payment payment = Payment::fromJson(parseJsonText(R"({"number": 5, "kind": "ADVANCE", "bills": {}})"));
    EXPECT_EQ(payment.number, "");
    EXPECT_TRUE(payment.advance());
    EXPECT_FALSE(payment.moneyAccountName);
    EXPECT_TRUE(payment.bills.empty());
    EXPECT_FALSE(payment.createdByName);
}

}  // namespace
}  // namespace tovera
