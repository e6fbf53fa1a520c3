#pragma once

#include "main_runtime/sync/discovered_full_sync_owners.h"

namespace tovera {

class MainWasteCommandOwner;
class RequiredWorkStore;

// The Full Sync's and the routine pass's view of the waste commands.
class MainWasteCommands final : public FullSyncWasteCommands {
public:
    MainWasteCommands(MainWasteCommandOwner& owner, const RequiredWorkStore& work) : owner_(owner), work_(work) {}

    QCoro::Task<void> prepareCancellation(RemoteRequiredWork item,
                                          std::optional<FullSyncTechnicalPermit> permit) override;
    QCoro::Task<void> apply(RemoteRequiredWork item, std::optional<FullSyncTechnicalPermit> permit) override;
    // Judged against the latest delivery of the command the Main holds.
    QCoro::Task<bool> prepared(std::string commandId) override;

private:
    MainWasteCommandOwner& owner_;
    const RequiredWorkStore& work_;
};

}  // namespace tovera
