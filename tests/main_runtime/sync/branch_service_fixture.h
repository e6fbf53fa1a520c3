#pragma once

#include <memory>

#include "main_runtime/main_login_sample.h"
#include "support/fake_branch_service.h"
#include "support/manual_transport_clock.h"
#include "transport/main_cloud_client.h"

namespace tovera::test {

// The stateful branch service of a store's scope and a Main client signed in to it.
struct SignedInBranchService {
    explicit SignedInBranchService(const MainStoreScope& scope)
        : login(activeMainLogin(scope)), service(cloud, scope, login.token()) {}

    FakeCloud cloud;
    MainLoginResponse login;
    FakeBranchService service;
    std::shared_ptr<ManualTransportClock> transportClock = std::make_shared<ManualTransportClock>();
    MainCloudClient client{cloud.origin(), {transportClock, cloud.clientTls()}};
};

}  // namespace tovera::test
