#include "local_cloud/local_purchases.h"

#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "support/seeded_pharmacy.h"

namespace tovera::local {

const LocalSupplier& localSupplier() {
    static const LocalSupplier supplier{test::countedId(2, 0x510), "Nile Pharma"};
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

}  // namespace tovera::local
