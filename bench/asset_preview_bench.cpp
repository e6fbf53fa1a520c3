// The asset form's preview while a life is typed: each keystroke hands the
// asker the body the form would save, and a 10-character life ends in one
// request to the service once the 400 ms pause has passed. The figure is the
// time of one keystroke; the counter shows the requests per typed life.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "features/accounting/assets/asset_preview.h"
#include "support/manual_clock.h"
#include "support/manual_scheduler.h"

namespace {

using namespace tovera;

Json bodyWithLife(const std::string& life) {
    return {{"name", "Display fridge"}, {"branchId", "branch-1"}, {"typeId", "type-fridge"}, {"origin", "PAID"},
            {"purchaseDate", "2026-03-05"}, {"cost", "18000.00"}, {"moneyAccountId", "bank-1"},
            {"depreciationStart", "2026-03-05"}, {"method", "STRAIGHT_LINE"}, {"setBy", "LIFE"},
            {"lifeMonths", std::stoll(life)}, {"scrapValue", "0.00"}, {"charges", "MONTHS"},
            {"assetAccountId", "acc-1210"}, {"expenseAccountId", "acc-7101"}, {"accumulatedAccountId", "acc-1290"}};
}

void typeALife(benchmark::State& state) {
    test::ManualClock clock;
    test::ManualScheduler scheduler(clock);
    long long asked = 0;
    assets::AssetPreviewAsker asker(
        [&asked](Json) -> QCoro::Task<AssetPreview> {
            ++asked;
            co_return AssetPreview{};
        },
        scheduler);
    const std::string typed = "1234567890";
    long long lives = 0;
    for (auto _ : state) {
        std::string life;
        for (const char digit : typed) {
            life += digit;
            asker.want(bodyWithLife(life));
            scheduler.advance(std::chrono::milliseconds(120));
        }
        scheduler.advance(assets::AssetPreviewAsker::kPause);
        // The next life starts from an empty field, as the user clears it.
        asker.want(std::nullopt);
        ++lives;
    }
    state.SetItemsProcessed(lives * static_cast<long long>(typed.size()));
    state.counters["requests_per_life"] = static_cast<double>(asked) / static_cast<double>(lives);
}
BENCHMARK(typeALife);

}  // namespace

BENCHMARK_MAIN();
