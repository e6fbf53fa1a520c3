/*
 * Gathers the receipt rows of a checkpoint's content once and uses them for the credit snapshot
 * and then the loyalty snapshot, through one template that is given the mark and write functions
 * of each kind. A kind without a block in the manifest is skipped.
 */
#include "main_runtime/loyalty/checkpoint_snapshots.h"

#include <optional>
#include <set>
#include <vector>

#include "main_runtime/credit/credit_accounts.h"
#include "main_runtime/credit/credit_snapshot.h"
#include "main_runtime/full_sync/checkpoint_content.h"
#include "main_runtime/loyalty/loyalty_account.h"
#include "main_runtime/loyalty/loyalty_snapshot.h"
#include "protocol/full_sync/checkpoint_manifest.h"

namespace tovera {

namespace {

template <typename Snapshot, typename Mark, typename Write>
void installSnapshot(SqliteConnection& db, const std::string& branchId, const Json& block,
                     const CheckpointContent& content, const std::vector<Json>& receipts, Mark mark, Write write) {
    Snapshot snapshot = Snapshot::fromCheckpoint(block, content.credit);
    // Without marks the snapshot is written as fromCheckpoint made it. With marks, the marked copy
    // replaces it before the single write below, so an unmarked one is not stored on the way.
    if (std::optional<std::set<std::string>> marks = mark(db, block, receipts)) {
        snapshot = snapshot.marked(std::move(*marks), true);
    }
    write(db, branchId, snapshot);
}

}  // namespace

void installCheckpointSnapshots(SqliteConnection& db, const std::string& branchId,
                                const CheckpointManifest& manifest, const CheckpointContent& content) {
    // Copied into a plain list because the mark functions take the receipts without their keys.
    std::vector<Json> receipts;
    for (const auto& [key, row] : content.grouped.rowsOf("sync.operation_receipts").rows()) receipts.push_back(row);
    if (const auto& block = manifest.creditBlock()) {
        installSnapshot<CreditSnapshot>(db, branchId, *block, content, receipts, checkpointCreditMark,
                                        writeCreditSnapshot);
    }
    if (const auto& block = manifest.loyaltyBlock()) {
        installSnapshot<LoyaltySnapshot>(db, branchId, *block, content, receipts, checkpointLoyaltyMark,
                                         writeLoyaltySnapshot);
    }
}

}  // namespace tovera
