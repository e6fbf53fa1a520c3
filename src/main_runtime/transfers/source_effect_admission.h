#pragma once

#include <string>

#include "main_runtime/write/main_execution_authority.h"

namespace tovera {

class MainStorage;
class ProtocolInstant;
class RemoteRequiredWork;
class SaleCatalogueSnapshot;
class SourceEffectPayload;
class SqliteConnection;
class StockTransferDetail;
class StorageTransaction;
struct FullSyncTechnicalPermit;

// The business-day check of one source-effect application at `now`: the
// permit is this Main's technical command, and the movement falls inside the
// recorded opening it names, before any later opening of the branch.
void verifySourceEffectExecution(SqliteConnection& db, const SaleCatalogueSnapshot& snapshot,
                                 const MainExecutionAuthority& authority, const FullSyncTechnicalPermit& permit,
                                 const SourceEffectPayload& payload, const ProtocolInstant& now);

// Decides, inside the application's transaction, whether this Main may apply
// a source effect now and whether its stock allows it. Holds no mutable state.
class SourceEffectAdmission {
public:
    SourceEffectAdmission(MainStorage& storage, MainExecutionAuthority authority, std::string sessionId);

    // A pending effect applied during this session's reconciling Full Sync run
    // that the permit names, inside the recorded business day.
    void admit(SqliteConnection& db, const SaleCatalogueSnapshot& snapshot, const RemoteRequiredWork& work,
               const FullSyncTechnicalPermit& permit, const SourceEffectPayload& payload,
               const ProtocolInstant& now) const;
    // The transfer was dispatched from this branch out of the lot, the effects
    // claimed against it stay within what was received, and the lot still
    // holds the quantity in its working stock and its hold.
    void decide(const StorageTransaction& transaction, const SaleCatalogueSnapshot& snapshot,
                const StockTransferDetail& transfer, const SourceEffectPayload& payload) const;

private:
    void requireReconcilingRun(SqliteConnection& db, const FullSyncTechnicalPermit& permit) const;
    void requireReceivedAllocation(SqliteConnection& db, const SaleCatalogueSnapshot& snapshot,
                                   const StockTransferDetail& transfer, const SourceEffectPayload& payload) const;
    void requireLotStock(const StorageTransaction& transaction, const SaleCatalogueSnapshot& snapshot,
                         const SourceEffectPayload& payload) const;

    MainStorage& storage_;
    MainExecutionAuthority authority_;
    std::string sessionId_;
};

}  // namespace tovera
