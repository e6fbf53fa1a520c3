#pragma once

#include "main_runtime/credit/snapshot_refresh_pass.h"
#include "main_runtime/loyalty/loyalty_account.h"

namespace tovera {

// Brings the branch's loyalty snapshot up to date after a routine sync pass.
class MainLoyaltyRefresh : public SnapshotRefreshPass<LoyaltySnapshot> {
public:
    MainLoyaltyRefresh(MainStorage& storage, MainLoginResponse login, MainCloudClient& client)
        : SnapshotRefreshPass(storage, std::move(login), client, &MainCloudClient::loyaltySnapshot,
                              refreshLoyaltySnapshot, "loyalty",
                              "Loyalty snapshot not read; the last copy stays in use") {}
};

}  // namespace tovera
