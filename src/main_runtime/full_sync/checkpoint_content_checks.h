#pragma once

#include <map>
#include <string>
#include <string_view>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

namespace tovera {

class CheckpointManifest;
class GroupedCheckpoint;
class SqliteConnection;
class StorageTransaction;

// The three stock buckets of a stock or lot row, in millionths.
struct StockBuckets {
    BigInteger physical;
    BigInteger onHold;
    BigInteger quarantine;
};

// What a checkpoint must prove about its grouped content before it replaces
// the Main's baseline. Each check runs inside the installation transaction,
// passes or throws, and writes nothing.
class CheckpointContentChecks {
public:
    CheckpointContentChecks() = delete;

    // The datasets the checks read, the only ones an installation keeps
    // grouped besides writing them; the snapshots read their receipts too.
    static bool reads(std::string_view dataset);

    // This Main in a retail branch with a payment policy; else
    // "Missing scoped Main/branch/payment configuration".
    static void identity(const GroupedCheckpoint& grouped, const CheckpointManifest& manifest);

    // Every source effect applied here before the capture is in the checkpoint
    // with the same payload; else CheckpointRecordConflict.
    static void sourceEffectApplications(SqliteConnection& db, const GroupedCheckpoint& grouped,
                                         const CheckpointManifest& manifest);

    // Every outbox operation above the stored incorporated sequence and up to
    // the checkpoint's was applied exactly as sent; else CheckpointRecordConflict
    // or the receipt's own match failure.
    static void validateIncorporation(const StorageTransaction& transaction, const GroupedCheckpoint& grouped,
                                      const CheckpointManifest& manifest, const ProtocolInt64& incorporatedSequence);

    // The stock baselines: lot id to its physical on hand, once every stock's
    // buckets are the sums of its lots'.
    static std::map<std::string, Quantity> quantities(const GroupedCheckpoint& grouped);

    // None negative and on hold plus quarantine at most physical; else "Invalid stock buckets".
    static StockBuckets buckets(const Json& row);
};

}  // namespace tovera
