/*
 * Sets up a fake accounting service with suppliers, chart, asset types and settings, and gives the
 * bill page tests the means to seed a bill, open its page and read back what was sent. A test
 * writes bills straight into the shared books, then drives the page, and afterwards looks at the
 * recorded requests or at the stored bill. Pages and fakes work on the same books, so what an
 * action changes at the service shows up in both.
 */
#pragma once

#include <QDialog>

#include <string>

#include "features/accounting/accounting_fixture.h"
#include "protocol/core/decode.h"
#include "support/fake_accounting_assets.h"
#include "support/fake_accounting_banks.h"
#include "support/fake_accounting_bills.h"
#include "support/fake_accounting_supplier_lists.h"
#include "support/fake_supplier_books.h"
#include "ui/controls/status_chip.h"

namespace tovera::test {

// The supplier bill pages against the fake service's bill routes, over
// shared supplier books and the inventory's supplier rows, a chart with an
// expense and a fixed-asset account, and two asset types. The pharmacy is
// VAT-registered, withholds 2 % on services and asks approval above 5,000.
class BillFixture : public AccountingFixture {
protected:
    void SetUp() override {
        AccountingFixture::SetUp();
        accounting_.addFamily(assets_);
        accounting_.addFamily(bills_);
        assets_.setChart(Json::array({node("acc-6100", "6100", "Cleaning", "EXPENSE"), node("acc-1210", "1210", "Equipment", "ASSET"),
                                      node("acc-1290", "1290", "Accumulated depreciation", "ASSET"),
                                      node("acc-7101", "7101", "Depreciation expense", "EXPENSE")}));
        // The second type is archived and is not offered for a new asset, so tests wait for a
        // picker with exactly one entry.
        assets_.setTypes({{{"id", "T1"}, {"name", "Fridges"}, {"nameAr", "ثلاجات"}, {"method", "STRAIGHT_LINE"}, {"setBy", "RATE"},
                           {"charges", "MONTHS"}, {"ratePercent", "20.0000"}, {"hint", "Cooling units: 20% a year"}},
                          {{"id", "T0"}, {"name", "Old kind"}, {"method", "NONE"}, {"setBy", "RATE"}, {"charges", "MONTHS"},
                           {"archived", true}, {"hint", "No longer used"}}});
        accounting_.setSettings({{"mode", "SIMPLE"},
                                 {"vatRegistered", true},
                                 {"approvalLimit", "5000.0000"},
                                 {"withholdingServices", "0.02"}});
        books_.addSupplier({"S1", "Nile Services", 30, "SERVICES"});
        books_.addSupplier({"S2", "Delta Supplies", std::nullopt, std::nullopt});
    }

    static Json node(const char* id, const char* code, const char* name, const char* type) {
        return {{"id", id}, {"code", code}, {"name", name}, {"type", type}, {"children", Json::array()}};
    }

    // A bill of the books on one line of `account`, with these members over the seed's.
    std::string addBill(const std::string& status, const Json& members = Json::object(), const std::string& account = "acc-6100",
                        const std::string& source = "MANUAL") {
        // Net 1000 and VAT 140 make a total of 1140. With the 30 days of S1, 1 June falls due on 1
        // July, which is the date the status texts expect.
        Json& bill = books_.addBill({.supplierId = "S1", .billDate = "2026-06-01", .net = "1000.0000", .vat = "140.0000",
                                     .accountId = account, .status = status, .source = source});
        bill["withholdingTypeSnapshot"] = "SERVICES";
        bill["vatDeductible"] = true;
        // Applied last so that a test can override the defaults above. Each member replaces the
        // whole value under its key; nested objects are not merged.
        for (auto& [key, value] : members.items()) bill[key] = value;
        return bill["id"];
    }
    // A reference to the record itself, so a test can change a bill before the page reads it. The
    // id has to be one that the books hold.
    Json& stored(const std::string& id) { return *books_.bill(id); }

    void openBill(const std::string& id) {
        open(QStringLiteral("/accounting/suppliers/bills/") + QString::fromStdString(id));
        // The chip serves as the sign that the bill has loaded. A failed ASSERT here leaves only
        // this helper, and the calling test goes on.
        ASSERT_TRUE(waitFor(QStringLiteral("bill-status")));
    }
    QString statusText() const {
        const auto* chip = find<StatusChip>(QStringLiteral("bill-status"));
        // Returns words instead of failing, so that a comparison that goes wrong names the missing
        // chip.
        return chip ? chip->label()->text() : QStringLiteral("<missing bill-status>");
    }
    // The bodies of the requests to `path`, in order.
    std::vector<Json> bodiesTo(const std::string& path) const {
        std::vector<Json> bodies;
        for (const RecordedRequest& request : accounting_.requestsTo(path)) {
            // Reads of the same path are skipped, so the count equals the number of times an
            // action was sent. An empty body is read as {} because empty text is not valid JSON.
            if (request.method == "POST") bodies.push_back(parseJsonText(request.body.empty() ? "{}" : request.body));
        }
        return bodies;
    }
    // Waits for the dialog to appear and returns null if it does not; check the result before
    // using it.
    QDialog* dialog(const QString& key) {
        if (!waitFor(key)) return nullptr;
        return find<QDialog>(key);
    }

    // Declaration order matters here: the later fakes are built from references to the earlier
    // ones, so books and banks come before the lists, and books and assets before the bills.
    FakeSupplierBooks books_;
    FakeAccountingBanks banks_;
    FakeAccountingSupplierLists lists_{cloud_, humans_, books_, banks_};
    FakeAccountingAssets assets_;
    FakeAccountingBills bills_{books_, accounting_, assets_};
};

}  // namespace tovera::test
