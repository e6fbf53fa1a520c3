#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>

#include "protocol/core/json.h"
#include "protocol/full_sync/full_sync_entry.h"
#include "protocol/sync/required_work.h"
#include "protocol/waste/waste_cancellation.h"
#include "protocol/waste/waste_command.h"

namespace tovera {

class StorageTransaction;
class WasteCommandRules;

// Settles a version-2 ("CANCEL") Waste command by what this Main holds: the
// Waste is "VOIDED" when the original command provably never ran here, and
// "EXECUTED" when it did. The decision and the fence that keeps the original
// from ever committing are written together before anything is sent; the
// service's receipt is kept; an "EXECUTED" settlement waits until the
// original's upload is APPLIED.
class WasteCancellationSettlement {
public:
    struct Calls {
        std::function<QCoro::Task<RemoteRequiredWork>(std::string commandId)> commandById;
        std::function<QCoro::Task<WasteCancellationReceipt>(std::string wasteId, std::string cancellationId,
                                                           WasteCancellationReceiptRequest request)>
            receipt;
        // Uploads the outbox until it is empty, or fails.
        std::function<QCoro::Task<void>()> drain;
        // The operation's upload has an APPLIED receipt that matches its envelope.
        std::function<QCoro::Task<bool>(std::string operationId)> applied;
    };

    static constexpr char kDecisionKind[] = "WASTE_CANCEL_LOCAL_DECISION";
    static constexpr char kReceiptKind[] = "WASTE_CANCEL_LOCAL_RECEIPT";
    static constexpr char kFenceKind[] = "WASTE_ORIGINAL_CANCEL_FENCE";

    WasteCancellationSettlement(const WasteCommandRules& rules, Calls calls);

    // The decision, settled as far as it can go now.
    QCoro::Task<Json> reconcile(RemoteRequiredWork work, WasteCommandManifest manifest, WasteOperation waste,
                                std::optional<FullSyncTechnicalPermit> permit) const;

private:
    // Decides once; the stored decision on every later call.
    Json decide(const StorageTransaction& transaction, const RemoteRequiredWork& work,
                const WasteCommandManifest& manifest, const WasteOperation& waste, const RemoteRequiredWork& original,
                const std::optional<FullSyncTechnicalPermit>& permit) const;
    std::string outcome(const StorageTransaction& transaction, const RemoteRequiredWork& original,
                        const WasteOperation& waste, std::optional<std::string>& originalOperationId) const;
    void requireSameEvidence(const WasteCommandManifest& manifest, const RemoteRequiredWork& original) const;

    const WasteCommandRules& rules_;
    Calls calls_;
};

}  // namespace tovera
