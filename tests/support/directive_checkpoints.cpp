/*
 * Keeps one stock of the seeded pharmacy and its lots in step between the seed, the directive
 * service and the checkpoint pages. The rows are handed from the seed to the service first; later
 * the service's checkpoint rows are written back over the seed's, and its remaining kinds go into
 * the pages with the manifest keys. The two held kinds travel only through the seed, so they never
 * appear twice.
 */
#include "support/directive_checkpoints.h"

#include <chrono>
#include <map>
#include <vector>

#include "platform/clock.h"
#include "protocol/core/utc_text.h"

namespace tovera::test {

namespace {

// The held rows, which stand for the seed's own.
constexpr const char* kLots = "inventory.inventory_lots";
constexpr const char* kStocks = "inventory.branch_batch_stocks";

}  // namespace

void holdSeedStock(FakeDirectiveService& service, const SeededMainDatabase& seed, const std::string& stockId) {
    std::vector<Json> lots;
    for (const Json& lot : seed.records().kinds.at(kLots)) {
        if (lot.at("branch_batch_stock_id") == stockId) lots.push_back(lot);
    }
    std::vector<Json> stocks;
    for (const Json& stock : seed.records().kinds.at(kStocks)) {
        if (stock.at("id") == stockId) stocks.push_back(stock);
    }
    service.holdStock(lots, stocks);
}

SeededMainDatabase withHeldStock(const FakeDirectiveService& service, SeededMainDatabase seed) {
    const std::map<std::string, std::vector<Json>> rows = service.checkpointRows();
    seed.change([&rows](SaleCatalogueRecords& records) {
        for (const char* kind : {kLots, kStocks}) {
            const auto held = rows.find(kind);
            // A kind the service has no rows for keeps the rows of the seed.
            if (held == rows.end()) continue;
            for (const Json& row : held->second) records.record(kind, row.at("id").get<std::string>()) = row;
        }
    });
    return seed;
}

void proveApplications(const FakeDirectiveService& service, std::int64_t appliedThrough, CheckpointPages& pages) {
    const std::map<std::string, std::vector<Json>> rows = service.checkpointRows();
    // Without applications the pages are left as they came, manifest included.
    if (!rows.contains("sync.incorporated_directive_applications")) return;
    for (const auto& [kind, held] : rows) {
        if (kind != kLots && kind != kStocks) pages.dataset(kind, held);
    }
    const UtcDateTime now = systemClock().now();
    const std::string through = std::to_string(appliedThrough);
    // Both sequence keys carry the same number, and both times come from one clock reading, so the
    // cutoff lies exactly 30 days before the capture.
    pages.manifestKey("server_sequence", through)
        .manifestKey("incorporated_through_sequence", through)
        .manifestKey("captured_at", utcIsoText(now))
        .manifestKey("history_cutoff_at", utcIsoText(now - std::chrono::days(30)));
}

}  // namespace tovera::test
