#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"
#include "protocol/sync/operation_envelope.h"
#include "support/fake_cloud.h"

namespace tovera::test {

// The cloud service's side of the call centre for one Main: the order
// requests pending for it (GET /api/v1/pos/call-center/orders/pending), the
// stock refreshes pending for its branch and their completion (POST
// .../inventory-refreshes/<id>/result), each with the Main's bearer token. A
// completion is refused with the 409 "ROUTINE_SYNC_RECONCILIATION_REQUIRED"
// while the proof is behind what the service applied and the cursor it was
// told (`caughtUp`). An applied approval or shortage rejection of a pending
// request decides it and echoes it as a "CALL_CENTER_ORDER_REQUEST/1"
// change. Other routes go on to the handler set before it.
class FakeCallCenterService {
public:
    // Applied-through local sequence and acknowledged revision the service holds now.
    using CaughtUp = std::function<std::pair<std::int64_t, std::int64_t>()>;

    FakeCallCenterService(FakeCloud& cloud, MainStoreScope scope, std::string token, CaughtUp caughtUp);
    ~FakeCallCenterService();
    FakeCallCenterService(const FakeCallCenterService&) = delete;
    FakeCallCenterService& operator=(const FakeCallCenterService&) = delete;

    // A request the call centre placed for this Main: its view as the service serves it while pending.
    void order(Json view);
    // A stock refresh asked for this branch.
    void refresh(const std::string& requestId);
    // The view of the request as the service holds it now.
    const Json& orderView(const std::string& requestId) const { return orders_.at(requestId); }
    // The completion the service gave the refresh, if any.
    std::optional<Json> completion(const std::string& requestId) const;
    int completionsOf(const std::string& requestId) const;

    // The changes an applied decision appends, as FakeBranchService::Echo answers them.
    std::vector<Json> changes(const OperationEnvelope& envelope);

private:
    std::optional<FakeAnswer> handle(const RecordedRequest& request);
    FakeAnswer complete(const std::string& requestId, const std::string& body);

    FakeCloud& cloud_;
    MainStoreScope scope_;
    std::string token_;
    CaughtUp caughtUp_;
    FakeCloud::Handler next_;
    std::map<std::string, Json> orders_;
    std::vector<std::string> orderIds_;
    std::vector<std::string> refreshes_;
    std::map<std::string, Json> completed_;
    std::map<std::string, int> completions_;
};

}  // namespace tovera::test
