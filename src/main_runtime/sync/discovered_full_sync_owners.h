#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/sync/installed_checkpoint.h"
#include "protocol/core/exact_values.h"
#include "protocol/full_sync/full_sync_context.h"
#include "protocol/full_sync/full_sync_entry.h"
#include "protocol/full_sync/full_sync_run.h"
#include "protocol/sync/required_work.h"

namespace tovera {

class MainStorage;
class RequiredWorkStore;

// Reads the service's required work into the required-work record.
class FullSyncWorkDiscovery {
public:
    virtual ~FullSyncWorkDiscovery() = default;
    virtual QCoro::Task<void> refresh() = 0;
};

// The payment-configuration command owner; `reconcile` queues behind its earlier items.
class FullSyncPaymentCommands {
public:
    virtual ~FullSyncPaymentCommands() = default;
    virtual QCoro::Task<bool> hasPrepared(std::string commandId) = 0;
    // True when the command was acknowledged now.
    virtual QCoro::Task<bool> reconcile(RemoteRequiredWork item) = 0;
    // A PAYMENT_CONFIGURATION gate is held.
    virtual QCoro::Task<bool> awaitingAcknowledgement() = 0;
    virtual QCoro::Task<void> incorporateCheckpoint(InstalledCheckpoint checkpoint) = 0;
};

// The source-effect owners: application under a permit, and the report of an
// applied effect against an installed checkpoint.
class FullSyncSourceEffects {
public:
    virtual ~FullSyncSourceEffects() = default;
    virtual QCoro::Task<bool> apply(RemoteRequiredWork item, FullSyncTechnicalPermit permit) = 0;
    virtual QCoro::Task<bool> report(RemoteRequiredWork item, InstalledCheckpoint checkpoint) = 0;
};

// Owners of required work whose subsystems the Main does not carry yet. Each
// runs its items one at a time through a queue of its own; until one is
// given, the work it would own stays unresolved and the owner check refuses it.
class FullSyncCountCommands {
public:
    virtual ~FullSyncCountCommands() = default;
    virtual QCoro::Task<void> apply(RemoteRequiredWork item, FullSyncTechnicalPermit permit) = 0;
    virtual QCoro::Task<bool> prepared(std::string commandId) = 0;
};

class FullSyncTransferCommands {
public:
    virtual ~FullSyncTransferCommands() = default;
    virtual QCoro::Task<void> apply(RemoteRequiredWork item, FullSyncTechnicalPermit permit) = 0;
    virtual QCoro::Task<bool> prepared(std::string commandId) = 0;
};

class FullSyncWasteCommands {
public:
    virtual ~FullSyncWasteCommands() = default;
    // The routine pass calls these without a permit.
    virtual QCoro::Task<void> prepareCancellation(RemoteRequiredWork item,
                                                  std::optional<FullSyncTechnicalPermit> permit) = 0;
    virtual QCoro::Task<void> apply(RemoteRequiredWork item, std::optional<FullSyncTechnicalPermit> permit) = 0;
    virtual QCoro::Task<bool> prepared(std::string commandId) = 0;
};

// The retail directive owner of "RECALL", "EXPIRY_SWEEP", "EXPIRY_MANUAL" and
// "SUPPLIER_RETURN"; it serializes its steps under its own lock.
class FullSyncRecallDirectives {
public:
    virtual ~FullSyncRecallDirectives() = default;
    virtual QCoro::Task<void> prepareSharedDrain(std::vector<RemoteRequiredWork> ordered,
                                                 FullSyncTechnicalPermit permit) = 0;
    virtual QCoro::Task<void> apply(RemoteRequiredWork item, FullSyncTechnicalPermit permit) = 0;
    virtual QCoro::Task<void> recordCurrentCheckpoint(RemoteRequiredWork item) = 0;
    // Whether a prepared result is stored for the directive.
    virtual QCoro::Task<bool> prepared(std::string directiveId) = 0;
    virtual QCoro::Task<bool> checkpointRecorded(std::string directiveId) = 0;
    // Whether the checkpoint shows every directive application of this Main.
    virtual QCoro::Task<bool> incorporated(InstalledCheckpoint checkpoint) = 0;
};

// Settles the required work of a Full Sync through its local owners, in the
// order each stage needs, and decides which unresolved work may remain. Keeps
// no state: it lives in the required-work record, the owners and the store.
class DiscoveredFullSyncOwners {
public:
    // Given the permit, installs a fresh checkpoint that shows the directive applications.
    using DirectiveCheckpoint = std::function<QCoro::Task<void>(FullSyncTechnicalPermit)>;

    // The owners the Main carries; a missing one leaves its work unresolved.
    // A directive owner comes with its checkpoint hook.
    struct Owners {
        FullSyncPaymentCommands& paymentCommands;
        FullSyncSourceEffects& sourceEffects;
        FullSyncCountCommands* countCommands = nullptr;
        FullSyncTransferCommands* transferCommands = nullptr;
        FullSyncWasteCommands* wasteCommands = nullptr;
        FullSyncRecallDirectives* recallDirectives = nullptr;
        DirectiveCheckpoint directiveCheckpoint;
    };

    static constexpr int kDirectiveRounds = 100;

    DiscoveredFullSyncOwners(MainStorage& storage, FullSyncWorkDiscovery& discovery, RequiredWorkStore& work,
                             Owners owners);

    QCoro::Task<void> beforeDrain(FullSyncContext context);
    QCoro::Task<void> reconcile(FullSyncRun run, FullSyncTechnicalPermit permit);
    // True when the checkpoint must be dropped for a fresh one.
    QCoro::Task<bool> afterCheckpoint(FullSyncRun run, InstalledCheckpoint checkpoint);

    // True when a payment command was acknowledged in this pass.
    QCoro::Task<bool> reconcilePayments(bool deferNew = false);
    QCoro::Task<void> reconcileRecalls(FullSyncTechnicalPermit permit, bool checkpointsOnly = false);
    // True when a WASTE command was met.
    QCoro::Task<bool> reconcileWaste(std::optional<FullSyncTechnicalPermit> permit = std::nullopt,
                                     bool prepareOnly = false);
    // Fails unless every unresolved item is accounted for.
    QCoro::Task<void> requireOwners(FullSyncRun run, bool allowPreparedCounts = false);

private:
    QCoro::Task<void> prepareFirstRecall(FullSyncTechnicalPermit permit);
    // The directives in the order they must be carried out, the reserved one first.
    QCoro::Task<std::vector<RemoteRequiredWork>> orderedDirectives();
    static ProtocolInstant directiveTime(const RemoteRequiredWork& item);
    // The reserved directive slot's text, when the slot is present.
    QCoro::Task<std::optional<std::string>> reservedSlot();
    // The first ordered directive must have a local owner.
    void requireDirectiveRule(const RemoteRequiredWork& item) const;
    QCoro::Task<void> applyCommands(std::string operationType, FullSyncTechnicalPermit permit);
    QCoro::Task<void> requireNoExpiryWait(std::vector<RemoteRequiredWork> items, FullSyncReason reason);
    QCoro::Task<bool> accounted(RemoteRequiredWork item, FullSyncReason reason, bool allowPreparedCounts);
    QCoro::Task<bool> wastePrepared(std::string commandId);

    MainStorage& storage_;
    FullSyncWorkDiscovery& discovery_;
    RequiredWorkStore& work_;
    Owners owners_;
};

}  // namespace tovera
