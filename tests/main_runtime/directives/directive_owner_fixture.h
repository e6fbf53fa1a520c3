#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "main_runtime/directives/directive_fixture.h"
#include "main_runtime/directives/recall_owner.h"
#include "main_runtime/directives/recall_recovery_actions.h"
#include "main_runtime/write/business_day.h"
#include "main_runtime/write/main_clock.h"
#include "protocol/core/failures.h"
#include "support/fake_directive_service.h"

namespace tovera::test {

// The directive owner and its recovery actions of a Main in a USER Full Sync
// that reconciles (attempt 1, paused at the established sequence 0), against
// the fake directive service. Uploads store APPLIED receipts and reach the
// service unless a test turns them off.
class DirectiveOwnerTest : public DirectiveTest {
protected:
    static const std::string kDirectiveRun;

    void SetUp() override;
    // Runs before the Full Sync pauses at the last committed sequence.
    virtual void beforeRun() {}

    FullSyncTechnicalPermit permit(int attempt = 1) const { return {kDirectiveRun, kSession, attempt}; }
    // The directive handed to the service and the Main's work item of it.
    RemoteRequiredWork offer(const std::string& kind, const Json& payload, const std::string& id = kDirective);
    // The directive as discovery reads it back from the service now.
    RemoteRequiredWork rediscover(const std::string& id = kDirective);
    static Json recallPayload(int n = 0);

    StoredLocalResult apply(const RemoteRequiredWork& work);
    void prepareDrain(const std::vector<RemoteRequiredWork>& works);
    QCoro::Task<void> upload();

    std::optional<std::string> document(const std::string& kind, const std::string& id);
    std::string slot() { return document("MAIN_DIRECTIVE_SEQUENCE_SLOT", scope().terminalId()).value_or("none"); }
    std::string quarantineOf(const std::string& lotId);

    bool uploads_ = true;
    std::string pause_ = "0";
    std::string reason_ = "USER";
    // The session's bootstrap state in the Main's login.
    std::string bootstrapState_ = "READY";
    // The owner's fresh installed checkpoint; none outside BOOTSTRAP.
    std::function<InstalledCheckpoint(const FullSyncTechnicalPermit&)> fresh_ =
        [](const FullSyncTechnicalPermit&) -> InstalledCheckpoint {
        throw StateError("Initial Recall baseline belongs to BOOTSTRAP");
    };
    int freshCheckpoints_ = 0;
    // The owner's clock when set before SetUp; the fixture's clock otherwise.
    std::shared_ptr<const MainClock> ownerClock_;
    // The branch feed changes the service made of the uploads.
    std::vector<Json> echoes_;
    FakeDirectiveService service_{scope(), kSession};
    std::unique_ptr<MainExecutionAuthority> authority_;
    std::unique_ptr<MainBusinessDay> days_;
    std::unique_ptr<MainRecallRecoveryActions> recovery_;
    std::unique_ptr<MainRecallDirectiveOwner> owner_;
    int ids_ = 0;
};

}  // namespace tovera::test
