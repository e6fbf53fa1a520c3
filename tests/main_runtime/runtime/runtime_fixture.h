#pragma once

#include <QFuture>
#include <QPromise>

#include <memory>
#include <string>
#include <vector>

#include "main_runtime/authority_fixture.h"
#include "main_runtime/runtime/main_runtime.h"
#include "support/fake_cloud.h"
#include "support/manual_clock.h"
#include "support/manual_scheduler.h"
#include "support/manual_transport_clock.h"
#include "transport/main_cloud_client.h"

namespace tovera::test {

// The Main of the authority fixture signed in to a fake cloud, with a
// runtime attached on its open database and every published snapshot kept.
// Time and timers are the test's.
class MainRuntimeTest : public AuthorityTest {
protected:
    void TearDown() override;

    MainLoginResponse activeLogin(const std::string& sessionId = kSession) const {
        return login(1740816000, 1740902400, "READY", sessionId);
    }
    MainRuntimeEnvironment environment();
    // Attaches a runtime over the fixture's storage, which it then owns.
    MainRuntime& attachRuntime();
    // Closes the fixture's storage, if open, and opens the runtime of its file from the sign-in answer.
    MainRuntime& openRuntime(const std::string& sessionId = kSession);
    std::string errorOf(const MainRuntimeSnapshot& snapshot) const;
    void keepPublished();

    FakeCloud cloud_;
    std::shared_ptr<ManualTransportClock> transportClock_ = std::make_shared<ManualTransportClock>();
    MainCloudClient client_{cloud_.origin(), {transportClock_, cloud_.clientTls()}};
    ManualClock utc_;
    ManualScheduler scheduler_{utc_};
    std::shared_ptr<MainStorage> shared_;
    std::unique_ptr<MainRuntime> runtime_;
    std::vector<MainRuntimeSnapshot> published_;
    int madeIds_ = 0;
};

// An action that waits until the test lets it go.
class HeldAction {
public:
    HeldAction() { promise_.start(); }
    MainRuntime::Action action(std::vector<std::string>& log, std::string name);
    void release() { promise_.finish(); }

private:
    QPromise<void> promise_;
};

}  // namespace tovera::test
