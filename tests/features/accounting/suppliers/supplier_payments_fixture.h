#pragma once

#include <string>

#include "features/accounting/accounting_fixture.h"
#include "features/printing/payment_voucher.h"
#include "support/fake_accounting_banks.h"
#include "support/fake_accounting_supplier_lists.h"
#include "support/fake_accounting_supplier_payments.h"
#include "support/fake_supplier_books.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {

// The owner signed in to books with two suppliers: Nile Pharma (30 days,
// supplies withheld at 1 %) owed two bills and holding a return credit note,
// and Delta Services without terms or bills; two money accounts.
class SupplierPaymentsFixture : public AccountingFixture {
protected:
    void SetUp() override {
        AccountingFixture::SetUp();
        device_.paymentVoucher = paymentVoucher;
        accounting_.addFamily(payments_);
        accounting_.addFamily(lists_);
        accounting_.setSettings({{"mode", "AUTOMATIC"}, {"withholdingSupplies", "0.01"}});
        books_.addSupplier({"sup-nile", "Nile Pharma", 30, "SUPPLIES"});
        books_.addSupplier({"sup-delta", "Delta Services", std::nullopt, std::nullopt});
        Json& first = books_.addBill({.supplierId = "sup-nile", .billDate = "2026-05-01", .net = "1000.0000", .vat = "140.0000",
                                      .invoiceNumber = "INV-77"});
        first["withholdingTypeSnapshot"] = "SUPPLIES";
        first["overdueDays"] = 0;
        earlier_ = first.value("id", "");
        Json& second = books_.addBill({.supplierId = "sup-nile", .billDate = "2026-05-20", .net = "500.0000"});
        second["withholdingTypeSnapshot"] = "SUPPLIES";
        later_ = second.value("id", "");
        note_ = books_.addCreditNote("sup-nile", "200.0000").value("id", "");
        payments_.setMoneyAccounts({{{"id", "cash-1"}, {"kind", "CASH"}, {"name", "Main drawer"}, {"nameAr", "الدرج الرئيسي"}},
                                    {{"id", "bank-1"}, {"kind", "BANK"}, {"name", "Bank account"}, {"nameAr", "الحساب البنكي"}},
                                    {{"id", "old-1"}, {"kind", "CASH"}, {"name", "Old drawer"}, {"archived", true}}});
        signInOwner();
    }

    // The POST requests to a path, in order.
    std::size_t postsTo(const std::string& path) const {
        std::size_t posts = 0;
        for (const RecordedRequest& request : accounting_.requestsTo(path)) posts += request.method == "POST" ? 1 : 0;
        return posts;
    }
    // A payment recorded straight in the books, as another device would.
    Json payDirectly(const Json& body) {
        RecordedRequest request{"POST", std::string(FakeAccountingService::kRoot) + "/payments", {}, WireJson::javascript(body)};
        payments_.route(request, "/payments");
        return books_.payments.back();
    }

    FakeSupplierBooks books_;
    FakeAccountingSupplierPayments payments_{books_, accounting_};
    FakeAccountingBanks banks_;
    FakeAccountingSupplierLists lists_{cloud_, humans_, books_, banks_};
    std::string earlier_;
    std::string later_;
    std::string note_;
};

}  // namespace tovera::test
