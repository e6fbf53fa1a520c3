#pragma once

#include <memory>

#include "main_runtime/main_login_sample.h"
#include "main_runtime/write_path_fixture.h"
#include "support/fake_branch_service.h"
#include "support/manual_transport_clock.h"
#include "transport/main_cloud_client.h"

namespace tovera::test {

// An open Main storage, the stateful branch service of its scope and a Main
// client signed in to it.
class BranchServiceTest : public WritePathTest {
protected:
    FakeCloud cloud_;
    FakeBranchService service_{cloud_, scope()};
    std::shared_ptr<ManualTransportClock> transportClock_ = std::make_shared<ManualTransportClock>();
    MainCloudClient client_{cloud_.origin(), {transportClock_, cloud_.clientTls()}};
    MainLoginResponse login_ = activeMainLogin(scope());
};

}  // namespace tovera::test
