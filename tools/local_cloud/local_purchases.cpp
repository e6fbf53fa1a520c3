#include "local_cloud/local_purchases.h"

#include <algorithm>
#include <utility>

#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "support/fake_main_login.h"
#include "support/fake_supplier_books.h"
#include "support/seeded_back_office.h"
#include "support/seeded_pharmacy.h"

namespace tovera::local {
namespace {

constexpr char kSuppliers[] = "/api/v1/inventory/suppliers";

}  // namespace

const LocalSupplier& localSupplier() {
    static const LocalSupplier supplier{test::SeededBackOffice::kNilePharma, "Nile Pharma"};
    return supplier;
}

std::vector<const test::ShelfProduct*> boughtFromSupplier() {
    // Neither the two that interact nor the one about to expire: what a pharmacy sends back is stock it keeps.
    std::vector<const test::ShelfProduct*> bought;
    const std::vector<test::ShelfProduct>& shelf = test::pharmacyShelf();
    for (std::size_t at = 2; at < shelf.size() && bought.size() < 3; ++at) {
        if (!shelf[at].nearExpiry) bought.push_back(&shelf[at]);
    }
    return bought;
}

test::SeededMainDatabase withSupplierPurchases(test::SeededMainDatabase seed) {
    const std::string receipt = test::countedId(2, 0x520);
    seed.change([&receipt](test::SaleCatalogueRecords& records) {
        const LocalSupplier& supplier = localSupplier();
        records.kinds["inventory.suppliers"].push_back({{"id", supplier.id},
                                                        {"pharmacy_id", test::SeededMainDatabase::scope().pharmacyId()},
                                                        {"status", "ACTIVE"},
                                                        {"display_name", supplier.name},
                                                        {"legal_name", supplier.name + " S.A.E."}});
        records.kinds["inventory.purchase_receipts"].push_back({{"id", receipt},
                                                                {"supplier_id", supplier.id},
                                                                {"receipt_number", "INV-1001"},
                                                                {"status", "CONFIRMED"},
                                                                {"updated_at", "2024-01-01T00:00:00Z"}});
        auto& lines = records.kinds["inventory.purchase_receipt_lines"];
        for (const test::ShelfProduct* product : boughtFromSupplier()) {
            for (const Json& lot : records.kinds.at("inventory.inventory_lots")) {
                if (lot.value("branch_batch_stock_id", "") != product->stockId) continue;
                lines.push_back({{"id", test::countedId(2, 0x530 + lines.size())},
                                 {"purchase_receipt_id", receipt},
                                 {"inventory_lot_id", lot.at("id")}});
            }
        }
    });
    return seed;
}

PharmacySuppliers::PharmacySuppliers(test::FakeCloud& cloud, test::FakeSupplierBooks& books, std::string pharmacyId)
    : cloud_(cloud), above_(cloud.handler()), books_(books), pharmacyId_(std::move(pharmacyId)) {
    cloud_.handleWith([this](const test::RecordedRequest& request) -> std::optional<test::FakeAnswer> {
        std::optional<test::FakeAnswer> answer = above_ ? above_(request) : std::nullopt;
        if (answer) keepMainSupplier(request, *answer);
        return answer;
    });
}

PharmacySuppliers::~PharmacySuppliers() { cloud_.handleWith(above_); }

void PharmacySuppliers::keepMainSupplier(const test::RecordedRequest& request, const test::FakeAnswer& answer) {
    if (request.method != "POST" || request.path() != kSuppliers || answer.status != 201 ||
        test::FakeAnswer::refusedBearer(request, test::FakeMainLogin::kToken)) {
        return;
    }
    const Json row = Json::parse(answer.body);
    const std::string id = row.at("id");
    // The Main asks again when an answer was lost: the supplier it made is kept once.
    if (books_.supplier(id) != nullptr) return;
    Json& kept = books_.addSupplier({.id = id, .name = row.at("legal_name")});
    kept["phone"] = row.value("phone", Json());
}

test::SeededMainDatabase PharmacySuppliers::held(test::SeededMainDatabase seed) const {
    seed.change([this](test::SaleCatalogueRecords& records) {
        auto& held = records.kinds["inventory.suppliers"];
        for (const Json& supplier : books_.suppliers) {
            const bool known = std::ranges::any_of(held, [&supplier](const Json& row) { return row.at("id") == supplier.at("id"); });
            if (known) continue;
            held.push_back({{"id", supplier.at("id")},
                            {"pharmacy_id", pharmacyId_},
                            {"status", supplier.value("active", true) ? "ACTIVE" : "INACTIVE"},
                            {"display_name", supplier.at("display_name")},
                            {"legal_name", supplier.at("legal_name")}});
        }
    });
    return seed;
}

}  // namespace tovera::local
