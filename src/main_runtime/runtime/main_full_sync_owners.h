#pragma once

#include "main_runtime/sync/discovered_full_sync_owners.h"

// The Main's own owners as the Full Sync owners see them.
namespace tovera {

class MainSourceEffectOwner;
class PaymentCommandOwner;
class RequiredWorkDiscovery;
class SourceEffectIncorporation;

class MainRequiredWorkRefresh final : public FullSyncWorkDiscovery {
public:
    explicit MainRequiredWorkRefresh(RequiredWorkDiscovery& discovery) : discovery_(discovery) {}
    QCoro::Task<void> refresh() override;

private:
    RequiredWorkDiscovery& discovery_;
};

class MainPaymentCommands final : public FullSyncPaymentCommands {
public:
    explicit MainPaymentCommands(PaymentCommandOwner& owner) : owner_(owner) {}
    QCoro::Task<bool> hasPrepared(std::string commandId) override;
    QCoro::Task<bool> reconcile(RemoteRequiredWork item) override;
    QCoro::Task<bool> awaitingAcknowledgement() override;
    QCoro::Task<void> incorporateCheckpoint(InstalledCheckpoint checkpoint) override;

private:
    PaymentCommandOwner& owner_;
};

class MainSourceEffects final : public FullSyncSourceEffects {
public:
    MainSourceEffects(MainSourceEffectOwner& applications, SourceEffectIncorporation& incorporation)
        : applications_(applications), incorporation_(incorporation) {}
    QCoro::Task<bool> apply(RemoteRequiredWork item, FullSyncTechnicalPermit permit) override;
    QCoro::Task<bool> report(RemoteRequiredWork item, InstalledCheckpoint checkpoint) override;

private:
    MainSourceEffectOwner& applications_;
    SourceEffectIncorporation& incorporation_;
};

}  // namespace tovera
