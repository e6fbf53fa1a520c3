#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "main_runtime/credit/snapshot_refresh.h"
#include "protocol/sales/loyalty_snapshot.h"

namespace tovera {

class MainStorage;
class SqliteConnection;

// A customer's points as this Main sees them now.
struct LoyaltyAccount {
    bool active = true;
    BigInteger balance;     // the snapshot's
    BigInteger earnedHere;  // earned and given back here, not yet in the snapshot
    BigInteger spentHere;   // spent, taken back and held here, not yet in the snapshot
    BigInteger available;   // may be negative
    std::optional<std::string> expiresOn;
};

LoyaltyAccount loyaltyAccount(SqliteConnection& db, const LoyaltySnapshot& snapshot, const std::string& customerId);

// The lower-cased operations of local loyalty documents the cloud has applied.
std::set<std::string> appliedLoyaltyOperations(SqliteConnection& db);
// While a checkpoint is installed: the loyalty operations its "loyalty_snapshot"
// block already counts, by the rows of its "sync.operation_receipts"; none when
// the block has no applied-through sequence.
std::optional<std::set<std::string>> checkpointLoyaltyMark(SqliteConnection& db, const Json& block,
                                                           const std::vector<Json>& receipts);

using LoyaltyFetch = SnapshotFetch<LoyaltySnapshot>;

// Stores a new snapshot or re-marks the stored one; failures reach the caller.
QCoro::Task<void> refreshLoyaltySnapshot(MainStorage& storage, LoyaltyFetch fetch);

}  // namespace tovera
