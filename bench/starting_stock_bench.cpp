// The starting-stock catalogue built from 2,000 and 20,000 products (the time
// per product must stay flat: the complexity report should read O(N)), and
// 50,000 typed rows resolved against a catalogue of 20,000 products.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "main_runtime/counts/starting_stock.h"
#include "main_runtime/counts/starting_stock_catalogue.h"

namespace tovera {
namespace {

// Generates dataset rows in memory, hands them to the catalogue through a reader function, and
// times two steps: building the catalogue, and resolving typed rows against a finished one. The
// rows are made before the clock starts in both. The pharmacy id here goes into the generated
// products and into the call that builds the catalogue, so the two must agree.
constexpr const char* kPharmacy = "pharmacy-1";

using Datasets = std::map<std::string, std::vector<Json>, std::less<>>;

// Every product linked to a central product with a box, a base unit, two
// numbered batches, a no-batch batch and a barcode.
Datasets catalogueOf(int products) {
    Datasets rows;
    for (int n = 0; n < products; ++n) {
        const std::string central = "c-" + std::to_string(n);
        const std::string id = "p-" + std::to_string(n);
        // Central and pharmacy products are joined by this id: for n = 7, p-7 points to c-7.
        // Units, batches and identifiers hang on the central id too, not on the pharmacy's.
        rows["catalog.central_products"].push_back({{"id", central}, {"canonical_name", "Product " + std::to_string(n)}});
        rows["catalog.pharmacy_products"].push_back({{"id", id},
                                                     {"pharmacy_id", kPharmacy},
                                                     {"status", "ACTIVE"},
                                                     {"product_id", central},
                                                     {"local_name", "Local " + std::to_string(n)},
                                                     {"local_code", "L" + std::to_string(n)}});
        rows["catalog.packaging_units"].push_back(
            {{"product_id", central}, {"unit_code", "BOX"}, {"is_base_unit", false}, {"base_unit_factor", 10}});
        rows["catalog.packaging_units"].push_back(
            {{"product_id", central}, {"unit_code", "TAB"}, {"is_base_unit", true}, {"base_unit_factor", 1}});
        // Every product has the same two batch numbers, B0 and B1, so a number identifies a batch
        // only together with its product. The ids, such as b-7-1, are unique.
        for (int b = 0; b < 2; ++b) {
            rows["catalog.manufacturing_batches"].push_back({{"id", "b-" + std::to_string(n) + "-" + std::to_string(b)},
                                                             {"product_id", central},
                                                             {"batch_number", "B" + std::to_string(b)}});
        }
        // Carries the flag in place of a batch_number field.
        rows["catalog.manufacturing_batches"].push_back(
            {{"id", "nb-" + std::to_string(n)}, {"product_id", central}, {"no_batch_number", true}});
        // Adding 1,000,000 keeps the length fixed at the sizes used here: n = 7 gives 6221000007
        // and n = 19999 gives 6221019999.
        rows["catalog.product_identifiers"].push_back(
            {{"product_id", central}, {"identifier_value", "622" + std::to_string(1000000 + n)}});
    }
    return rows;
}

// The returned function refers to the rows and does not own them, so they must outlive it. Each
// call returns a copy of the dataset, and an empty list for an unknown name. The map's std::less<>
// lets find take the string_view directly.
StockSettings::DatasetRecords readerOf(const Datasets& rows) {
    return [&rows](std::string_view name) {
        const auto found = rows.find(name);
        return found == rows.end() ? std::vector<Json>{} : found->second;
    };
}

void BM_StartingStockCatalogue(benchmark::State& state) {
    const Datasets rows = catalogueOf(static_cast<int>(state.range(0)));
    // The reader's copying of each dataset it is asked for is part of the measured time.
    for (auto _ : state) benchmark::DoNotOptimize(StartingStockCatalogue::fromRecords(readerOf(rows), kPharmacy));
    state.SetComplexityN(state.range(0));
}
// Without an argument, Complexity lets the library choose the curve that fits best, so growth
// worse than linear would show in the report.
BENCHMARK(BM_StartingStockCatalogue)->Arg(2000)->Arg(20000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_ResolveStartingStock(benchmark::State& state) {
    const Datasets rows = catalogueOf(20000);
    const StartingStockCatalogue catalogue = StartingStockCatalogue::fromRecords(readerOf(rows), kPharmacy);
    std::vector<StartingStockInput> inputs;
    for (int n = 0; n < 50000; ++n) {
        // Product and batch pairs do not repeat: n = 25,678 gives Product 5678 with B1. From n =
        // 40,000 on the batch is B2, which the catalogue does not hold, so the last 10,000 rows
        // name an unknown batch.
        inputs.push_back(StartingStockInput{.productName = "Product " + std::to_string(n % 20000),
                                            .batchNumber = "B" + std::to_string(n / 20000),
                                            .quantity = "2",
                                            .looseUnits = "3",
                                            .unitCost = "10",
                                            .boxSellingPrice = "15",
                                            .expiry = "2028-02"});
    }
    for (auto _ : state) {
        // Starts again in each iteration, so every run hands out the same ids from 1 upwards.
        long long next = 0;
        benchmark::DoNotOptimize(resolveStartingStock(inputs, catalogue, [&next] { return std::to_string(++next); }));
    }
}
BENCHMARK(BM_ResolveStartingStock)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovera
