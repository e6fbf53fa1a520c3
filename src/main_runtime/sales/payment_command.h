#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>

#include "main_runtime/sync/owner_queue.h"
#include "protocol/core/json.h"
#include "protocol/sales/payment_configuration.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {

class BranchChange;
class FeedTransaction;
class MainClock;
class MainStorage;
class RemoteRequiredWork;
class SqliteConnection;
struct InstalledCheckpoint;

// Carries out the branch's PAYMENT_CONFIGURATION commands on the Main: a
// command is prepared against local evidence and holds the
// PAYMENT_CONFIGURATION gate, is acknowledged on the cloud service, and
// releases the gate once the feed or an installed checkpoint shows the new
// policy. The applied policy never goes back to an older version.
class PaymentCommandOwner {
public:
    // Change id and payload hash to the acknowledged command object.
    using Acknowledge = std::function<QCoro::Task<Json>(std::string changeId, std::string payloadHash)>;

    PaymentCommandOwner(MainStorage& storage, const MainClock& clock, Acknowledge acknowledge);

    // The branch's effective policy: the newer of the feed document and the
    // installed checkpoint's row. Reads only the database and this owner's
    // fixed scope, so it runs inside any job over the open transaction.
    EffectivePaymentPolicy appliedPolicy(SqliteConnection& db) const;
    QCoro::Task<EffectivePaymentPolicy> appliedPolicy() const;

    // Feed owner of "BRANCH_PAYMENT_CONFIGURATION/1".
    void applyFeed(const BranchChange& change, const FeedTransaction& transaction) const;

    QCoro::Task<bool> hasPrepared(std::string changeId) const;
    // Queued behind the owner's earlier items; true when the command was acknowledged now.
    QCoro::Task<bool> reconcile(RemoteRequiredWork item);
    // A PAYMENT_CONFIGURATION gate is held.
    QCoro::Task<bool> awaitingAcknowledgement() const;
    // Releases the gate when the active checkpoint shows the acknowledged change.
    QCoro::Task<void> incorporateCheckpoint(InstalledCheckpoint checkpoint) const;

private:
    Json manifest(const RemoteRequiredWork& item) const;
    QCoro::Task<bool> reconcileNow(RemoteRequiredWork item);
    // Whether the command is to be acknowledged; writes the row and the gate of a new one.
    bool prepare(SqliteConnection& db, const RemoteRequiredWork& item, const Json& manifest,
                 const ProtocolInstant& now) const;
    void requireEligiblePaymentTerminal(SqliteConnection& db, const std::string& terminalId) const;
    void incorporate(SqliteConnection& db, const InstalledCheckpoint& checkpoint) const;
    EffectivePaymentPolicy policy(const Json& object) const;

    MainStorage& storage_;
    MainStoreScope scope_;
    const MainClock& clock_;
    Acknowledge acknowledge_;
    OwnerQueue queue_;
};

}  // namespace tovera
