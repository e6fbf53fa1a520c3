#pragma once

#include "main_runtime/sync/discovered_full_sync_owners.h"

namespace tovera {

class MainTransferCommandOwner;
class RequiredWorkStore;

// The Full Sync's view of the transfer hold commands.
class MainTransferCommands final : public FullSyncTransferCommands {
public:
    MainTransferCommands(MainTransferCommandOwner& owner, const RequiredWorkStore& work) : owner_(owner), work_(work) {}

    QCoro::Task<void> apply(RemoteRequiredWork item, FullSyncTechnicalPermit permit) override;
    // Judged against the latest delivery of the command the Main holds.
    QCoro::Task<bool> prepared(std::string commandId) override;

private:
    MainTransferCommandOwner& owner_;
    const RequiredWorkStore& work_;
};

}  // namespace tovera
