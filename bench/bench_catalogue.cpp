/*
 * Grows the standard seed into a larger catalogue by adding a linked set of records for each
 * product number. Ids come from countedId, with a separate first argument for each kind of record,
 * so the links can be worked out from the number alone and callers can find a product's stock and
 * units without a lookup.
 */
#include "bench_catalogue.h"

namespace tovera::bench {

using namespace tovera::test;

SeededMainDatabase catalogueOf(int products, int lotsPerProduct, bool strips) {
    SeededMainDatabase seed;
    for (int n = 1; n <= products; ++n) {
        const std::string central = countedId(0x1, n);
        const std::string adoption = countedId(0x2, n);
        const std::string batch = countedId(0x3, n);
        const std::string stock = countedId(0x4, n);
        // Copies the seed's first product as a template and replaces its id; this needs the seed
        // to hold at least one.
        Json product = seed.records().kinds.at("catalog.central_products").front();
        product["id"] = central;
        Json pharmacyProduct = seed.records().kinds.at("catalog.pharmacy_products").front();
        pharmacyProduct["id"] = adoption;
        pharmacyProduct["product_id"] = central;
        Json unit = SaleCatalogueRecords::centralUnit(countedId(0x5, n), "BOX", "20", true);
        unit["product_id"] = central;
        Json manufacturing = SaleCatalogueRecords::centralBatch(batch);
        manufacturing["product_id"] = central;
        seed.with("catalog.central_products", product)
            .with("catalog.pharmacy_products", pharmacyProduct)
            .with("catalog.packaging_units", unit)
            .with("catalog.manufacturing_batches", manufacturing)
            .with("inventory.branch_batch_stocks", SaleCatalogueRecords::stock(stock, batch, "30.0000"))
            .with("inventory.item_initializations", SaleCatalogueRecords::initialization(adoption, 100 + n));
        if (strips) {
            Json strip = SaleCatalogueRecords::centralUnit(countedId(0x9, n), "STRIP", "10", false);
            strip["product_id"] = central;
            seed.with("catalog.packaging_units", strip);
        }
        for (int lot = 0; lot < lotsPerProduct; ++lot) {
            // Months cycle with the lot: lot 0 expires 2027-01-28, lot 9 2027-10-28, lot 12 in
            // January again. Day 28 exists in every month.
            const std::string expiry = "2027-" + std::string(lot % 12 < 9 ? "0" : "") + std::to_string(lot % 12 + 1) + "-28";
            // Lot numbers never overlap between products: with five lots, product 1 takes 5 to 9
            // and product 2 takes 10 to 14.
            seed.with("inventory.inventory_lots",
                      SeededMainDatabase::lot(countedId(0x6, std::uint64_t(n) * lotsPerProduct + lot), stock, expiry,
                                              "10.000000"));
        }
    }
    return seed;
}

}  // namespace tovera::bench
