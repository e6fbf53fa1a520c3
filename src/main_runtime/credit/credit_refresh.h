#pragma once

#include "main_runtime/credit/credit_accounts.h"
#include "main_runtime/credit/snapshot_refresh_pass.h"

namespace tovera {

// Brings the branch's credit snapshot up to date after a routine sync pass.
class MainCreditRefresh : public SnapshotRefreshPass<CreditSnapshot> {
public:
    MainCreditRefresh(MainStorage& storage, MainLoginResponse login, MainCloudClient& client)
        : SnapshotRefreshPass(storage, std::move(login), client, &MainCloudClient::creditSnapshot,
                              refreshCreditSnapshot, "credit",
                              "Credit snapshot not read; the last copy stays in use") {}
};

}  // namespace tovera
