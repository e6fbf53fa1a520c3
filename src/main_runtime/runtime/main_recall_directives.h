#pragma once

#include "main_runtime/sync/discovered_full_sync_owners.h"

namespace tovera {

class MainRecallDirectiveOwner;
class RequiredWorkStore;

// The Full Sync's view of the retail directive owner.
class MainRecallDirectives final : public FullSyncRecallDirectives {
public:
    MainRecallDirectives(MainRecallDirectiveOwner& owner, const RequiredWorkStore& work) : owner_(owner), work_(work) {}

    QCoro::Task<void> prepareSharedDrain(std::vector<RemoteRequiredWork> ordered,
                                         FullSyncTechnicalPermit permit) override;
    QCoro::Task<void> apply(RemoteRequiredWork item, FullSyncTechnicalPermit permit) override;
    QCoro::Task<void> recordCurrentCheckpoint(RemoteRequiredWork item) override;
    // Both judged against the directive as the Main holds it; false for one it does not hold.
    QCoro::Task<bool> prepared(std::string directiveId) override;
    QCoro::Task<bool> checkpointRecorded(std::string directiveId) override;
    QCoro::Task<bool> incorporated(InstalledCheckpoint checkpoint) override;

private:
    QCoro::Task<std::optional<RemoteRequiredWork>> held(std::string directiveId) const;

    MainRecallDirectiveOwner& owner_;
    const RequiredWorkStore& work_;
};

}  // namespace tovera
