// Decoding of initialization manifests from 500 to 50,000 lots: the time per
// lot must stay flat (the complexity report should read O(N)), since the
// manifest-wide identity and batch checks run over every lot.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "protocol/receiving/initialization_manifest.h"

namespace tovera {
namespace {

std::string uuid(long long n) {
    char text[40];
    std::snprintf(text, sizeof text, "3f2a9c1e-7b4d-4e8a-9c2f-%012lld", n);
    return text;
}

// `lotCount` lots spread over products of 100 lots; every tenth lot shares its
// batch with the lot before it, so the batch ownership map is exercised too.
Json manifestOf(int lotCount) {
    Json items = Json::array();
    for (int first = 0; first < lotCount; first += 100) {
        Json lots = Json::array();
        int inItem = 0;
        for (int n = first; n < lotCount && n < first + 100; ++n, ++inItem) {
            const long long batch = n % 10 == 9 ? n - 1 : n;
            lots.push_back({{"source_line_id", uuid(1000000LL + n)},
                            {"branch_batch_stock_id", uuid(2000000LL + batch)},
                            {"manufacturing_batch_id", uuid(3000000LL + batch)},
                            {"inventory_lot_id", uuid(4000000LL + n)},
                            {"stock_movement_id", uuid(5000000LL + n)},
                            {"opening_quantity", "1.5"},
                            {"unit_acquisition_cost", "2.2500"},
                            {"box_selling_price", "30.0000"},
                            {"effective_expiry_date", "2030-11-30"},
                            {"expiry_precision", "MONTH"},
                            {"original_expiry_value", "2030-11"}});
        }
        items.push_back({{"pharmacy_product_id", uuid(first)},
                         {"catalog_scope", "CENTRAL"},
                         {"total_opening_quantity", std::to_string(inItem * 3 / 2) + (inItem % 2 ? ".5" : "")},
                         {"lots", std::move(lots)}});
    }
    return {{"items", std::move(items)}};
}

void BM_InitializationManifestDecode(benchmark::State& state) {
    const int lots = static_cast<int>(state.range(0));
    const Json manifest = manifestOf(lots);
    for (auto _ : state) {
        InitializationManifest decoded(manifest, true);
        benchmark::DoNotOptimize(decoded.items().size());
    }
    state.SetComplexityN(lots);
    state.SetItemsProcessed(state.iterations() * lots);
}
BENCHMARK(BM_InitializationManifestDecode)
    ->RangeMultiplier(10)
    ->Range(500, 50000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovera
