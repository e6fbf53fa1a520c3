#pragma once

#include <memory>
#include <string>

#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"
#include "support/fake_cloud.h"
#include "support/fake_directive_service.h"

namespace tovera::test {

// A retail directive as the service returns one to its Main, in the nested
// delivery form: {"delivery": ..., "intent": ...}, made at 08:00 on 2025-03-01.
Json retailDirectiveObject(const MainStoreScope& scope, const std::string& id, const std::string& kind,
                           const Json& payload, const Json& requester, const std::string& state, int attempt);

// The branch service's recalls for one Main, served through a FakeCloud in
// front of the handler it had: places recall directives for the Main and
// fails the acknowledgement of one.
class FakeBranchRecalls {
public:
    FakeBranchRecalls(FakeCloud& cloud, MainStoreScope scope, std::string sessionId, std::string token);

    // A RECALL of the batch for the Main, pending its first attempt.
    void place(const std::string& id, const std::string& manufacturingBatchId, const std::string& reason);
    // The service could not take the Main's acknowledgement: the delivery stands FAILED.
    void failAcknowledgement(const std::string& id);

    FakeDirectiveService& service() { return service_; }
    const FakeDirectiveService& service() const { return service_; }

private:
    MainStoreScope scope_;
    FakeDirectiveService service_;
    FakeDirectiveRoutes routes_;
};

}  // namespace tovera::test
