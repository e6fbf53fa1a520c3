#pragma once

#include <QCoro/QCoroTask>

#include "protocol/sync/main_login.h"

namespace tovera {

class MainCloudClient;
class MainStorage;

// Brings the branch's loyalty snapshot up to date after a routine sync pass.
class MainLoyaltyRefresh {
public:
    MainLoyaltyRefresh(MainStorage& storage, MainLoginResponse login, MainCloudClient& client);

    // Never fails: a failure is logged and the stored copy stays in use.
    QCoro::Task<void> pass();

private:
    MainStorage& storage_;
    MainLoginResponse login_;
    MainCloudClient& client_;
};

}  // namespace tovera
