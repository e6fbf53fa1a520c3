/*
 * Takes a feed change describing a source effect and keeps it as a projection. The change's owner
 * key, operation and branch are matched first; then the payload's lot is followed to its stock
 * row, in a snapshot read within the feed transaction, to prove pharmacy and branch. The
 * projection is written last, so a refused change leaves none behind.
 */
#include "main_runtime/transfers/source_effect_feed_owner.h"

#include <string>
#include <string_view>
#include <vector>

#include "main_runtime/sales/sale_catalogue.h"
#include "main_runtime/sync/feed_failures.h"
#include "main_runtime/write/feed_transaction.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/branch_change.h"
#include "protocol/sync/source_effect.h"

namespace tovera {
namespace {

// The one record of the kind with that id, or the refusal.
Json soleRecord(const SaleCatalogueSnapshot& snapshot, std::string_view kind, const std::string& id) {
    std::vector<Json> found = snapshot.recordsById(kind, {id});
    // Duplicates are refused like a missing row, since neither gives one certain ancestor.
    if (found.size() != 1) throw StateError("Source feed lot ancestry differs");
    return std::move(found.front());
}

}  // namespace

MainSourceEffectFeedOwner::MainSourceEffectFeedOwner(MainStorage& storage)
    : scope_(storage.scope()), catalogue_(storage) {}

void MainSourceEffectFeedOwner::apply(const BranchChange& change, const FeedTransaction& transaction) const {
    if (change.ownerKey() != "SOURCE_TRANSFER_EFFECT/2" || change.operation() != "UPSERT" ||
        !sameIdText(change.branchId(), scope_.branchId())) {
        throw UnsupportedFeedOwner("Source effect feed shape/scope unsupported");
    }
    const SourceEffectPayload payload(change.payload());
    if (!sameIdText(payload.id(), change.entityId())) throw StateError("Source movement feed identity differs");
    const SaleCatalogueSnapshot snapshot = catalogue_.snapshotInTransaction(transaction.storage());
    const Json lot = soleRecord(snapshot, "inventory.inventory_lots", payload.lotId());
    const Json stock = soleRecord(snapshot, "inventory.branch_batch_stocks", stringField(lot, "branch_batch_stock_id"));
    // The branch is proven through the stock row, which the lot names by branch_batch_stock_id.
    if (!memberIsSameId(stock, "pharmacy_id", scope_.pharmacyId()) ||
        !memberIsSameId(stock, "branch_id", scope_.branchId())) {
        throw StateError("Source feed lot ancestry differs");
    }
    // The change's own payload is stored, keyed by the effect id just proven equal to the entity
    // id.
    transaction.putProjection(payload.id(), "SOURCE_TRANSFER_EFFECT", WireJson::javascript(change.payload()));
}

}  // namespace tovera
