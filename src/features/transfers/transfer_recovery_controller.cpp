/*
 * Resends a warehouse receipt whose outcome was never settled, using the request saved in the
 * journal instead of building a new one. recover() finds the entry, resolves its destination
 * warehouse among the branches of the current binding, and gives the intents store a send callback
 * that posts the receipt and returns the answer's stored text. canRecover() tells the screen
 * beforehand whether that path is open.
 */
#include "features/transfers/transfer_recovery_controller.h"

#include <QPointer>

#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "transport/human_cloud_client.h"

namespace tovera {

TransferRecoveryController::TransferRecoveryController(TransferControllerInputs inputs, QObject* parent)
    : TransferJournalController(std::move(inputs),
                                {"transfer_recovery_controller", "REQUEST_UNAVAILABLE", "REQUEST_UNAVAILABLE",
                                 "RESPONSE_UNSUPPORTED", "RECOVERY_UNRESOLVED"},
                                parent) {}

// The destination comes from the retained request and must match a branch of the signed-in user's
// pharmacy that is an active warehouse now; one that was active when the receipt was made but is
// not any more gives none.
std::optional<OwnerBranch> TransferRecoveryController::warehouse(const StoredTransferIntent& entry) const {
    if (entry.kind() != "WAREHOUSE_RECEIVE") return std::nullopt;
    const Json retained = WarehouseTransferReceiptRequest::fromRaw(entry.rawRequest()).toJson();
    const std::string destination = stringField(retained, "destination_branch_id");
    std::optional<OwnerBranch> found;
    for (const OwnerBranch& branch : inputs().binding.allBranches()) {
        if (!sameIdText(branch.id(), destination) || !sameIdText(branch.pharmacyId(), session().user().pharmacyId()) ||
            branch.locationType() != "WAREHOUSE" || branch.status() != "ACTIVE") {
            continue;
        }
        // Two branches with the same id leave the destination ambiguous, so neither is taken.
        if (found) return std::nullopt;
        found = branch;
    }
    return found;
}

// The warehouse lookup stands last because it parses the retained request; the cheaper tests spare
// that work for settled entries and other kinds.
bool TransferRecoveryController::canRecover(const StoredTransferIntent& entry) const {
    return active() && historyLoaded() && !busy() && entry.kind() == "WAREHOUSE_RECEIVE" && !entry.settled() &&
           warehouse(entry).has_value();
}

Json TransferRecoveryController::request(const StoredTransferIntent& entry) { return syncObject(entry.rawRequest()); }

// Takes the id by value, since the text must outlive the caller's own while the coroutine is
// suspended.
QCoro::Task<void> TransferRecoveryController::recover(std::string id) {
    QCoro::Task<void> running = run([this, id]() -> QCoro::Task<void> {
        QPointer<TransferRecoveryController> self(this);
        const StoredTransferIntent* entry = nullptr;
        for (const StoredTransferIntent& candidate : entries()) {
            if (!sameIdText(candidate.id(), id)) continue;
            // A second entry with the same id stops the recovery, because sending the wrong
            // retained request could record a different receipt.
            if (entry) throw StateError("Original Warehouse receipt decision required");
            entry = &candidate;
        }
        if (!entry) throw StateError("Original Warehouse receipt decision required");
        const std::optional<OwnerBranch> destination = warehouse(*entry);
        if (!destination) {
            stopWith("WAREHOUSE_ACCESS_UNAVAILABLE");
            co_return;
        }
        // Copied so the send callback owns its branch and does not depend on this frame's
        // optional.
        const OwnerBranch branch = *destination;
        // The callback may run after a wait, so it checks again that the controller exists and
        // that the login is still active before it posts anything.
        HumanTransferIntents::SendReceipt send = [self, branch](std::string transferId,
                                                                WarehouseTransferReceiptRequest request)
            -> QCoro::Task<std::string> {
            if (!self) throw StateError("Original Human binding ended");
            self->requireActive("Original Human binding ended");
            QCoro::Task<WarehouseTransferReceipt> posting =
                self->inputs().client->receiveWarehouseStockTransfer(self->session(), transferId, branch, request);
            const WarehouseTransferReceipt answer = co_await std::move(posting);
            co_return answer.storedText();
        };
        // `entry` points into entries() and is last used here, ahead of the await, during which
        // the history may be replaced.
        QCoro::Task<StoredTransferIntent> recovering =
            inputs().intents->recoverWarehouseReceipt(session(), entry->id(), std::move(send));
        co_await std::move(recovering);
    });
    co_await std::move(running);
}

}  // namespace tovera
