/*
 * Caches WriteOffLog's answers per branch_batch_stock_id, with one cache for names and another for
 * batch numbers. Both public methods go through of, which runs the given lookup only on a miss.
 */
#include "main_runtime/waste/lot_medicine.h"

#include "main_runtime/waste/write_off_log.h"
#include "protocol/core/members.h"

namespace tovera {
namespace {

std::optional<Json> rowOf(const Json* lotRow) { return lotRow ? std::optional<Json>(*lotRow) : std::nullopt; }

}  // namespace

// Returned references last as long as this object: unordered_map does not move its elements when
// it grows, and the unstocked slot is filled once.
template <typename Value, typename Make>
const Value& LotMedicine::of(ByStock<Value>& cache, const Json* lotRow, Make make) {
    const std::string* stock = lotRow ? textMember(*lotRow, "branch_batch_stock_id") : nullptr;
    // Rows that are null or name no stock share one slot, so the first such row's answer serves
    // them all.
    if (stock == nullptr) {
        if (!cache.unstocked) cache.unstocked.emplace(make());
        return *cache.unstocked;
    }
    if (const auto found = cache.known.find(*stock); found != cache.known.end()) return found->second;
    return cache.known.emplace(*stock, make()).first->second;
}

const NamePair& LotMedicine::names(const Json* lotRow) {
    return of(names_, lotRow, [&] { return WriteOffLog::medicine(snapshot_, rowOf(lotRow)); });
}

// A missing batch number is cached as well, so it is not looked up again.
const std::optional<std::string>& LotMedicine::batch(const Json* lotRow) {
    return of(batches_, lotRow, [&] { return WriteOffLog::batchNumberOf(snapshot_, rowOf(lotRow)); });
}

}  // namespace tovera
