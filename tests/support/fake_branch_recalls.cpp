/*
 * Builds directives in the service's wire form and places recalls on a directive service of its
 * own, which the routes member serves through the cloud. Placing adds a finished delivery and
 * intent pair under the caller's id. Failing an acknowledgement later changes that stored pair by
 * the same id, so the recall has to be placed first.
 */
#include "support/fake_branch_recalls.h"

#include "protocol/core/wire_json.h"

namespace tovera::test {

namespace {

// The user request behind every directive, and the user who asked for the recalls.
constexpr const char* kDirectiveRequest = "00000000-0000-4000-8000-000000001209";
constexpr const char* kRecallUser = "00000000-0000-4000-8000-000000001909";

}  // namespace

// The id, pharmacy, branch and payload hash stand in both halves and have to agree, so each pair
// is filled from one source. The requester is Json rather than a string, so a caller can also pass
// null.
Json retailDirectiveObject(const MainStoreScope& scope, const std::string& id, const std::string& kind,
                           const Json& payload, const Json& requester, const std::string& state, int attempt) {
    const std::string hash = WireJson::canonicalHash(payload);
    return Json{{"delivery",
                 Json{{"id", id},
                      {"pharmacy_id", scope.pharmacyId()},
                      {"branch_id", scope.branchId()},
                      {"main_terminal_id", scope.terminalId()},
                      {"payload_hash", hash},
                      {"state", state},
                      {"retry_count", attempt},
                      {"created_at", "2025-03-01T08:00:00Z"}}},
                {"intent",
                 Json{{"id", id},
                      {"pharmacy_id", scope.pharmacyId()},
                      {"branch_id", scope.branchId()},
                      {"payload_hash", hash},
                      {"request_id", kDirectiveRequest},
                      {"requested_by_user_id", requester},
                      {"requested_at", "2025-03-01T07:00:00Z"},
                      {"payload", payload},
                      {"kind", kind}}}};
}

// Members are built in declaration order: the scope is copied before the parameter is moved into
// the service, and the service exists before the routes that are given it.
FakeBranchRecalls::FakeBranchRecalls(FakeCloud& cloud, MainStoreScope scope, std::string sessionId, std::string token)
    : scope_(scope), service_(std::move(scope), std::move(sessionId)), routes_(cloud, service_, std::move(token)) {}

void FakeBranchRecalls::place(const std::string& id, const std::string& manufacturingBatchId,
                              const std::string& reason) {
    const Json payload{{"recall_id", "00000000-0000-4000-8000-000000001907"},
                       {"human_request_id", "00000000-0000-4000-8000-000000001908"},
                       {"manufacturing_batch_id", manufacturingBatchId},
                       {"reason", reason},
                       {"source_reference", nullptr}};
    // The 1 is the attempt number, which goes out as the delivery's retry_count.
    service_.add(retailDirectiveObject(scope_, id, "RECALL", payload, kRecallUser, "PENDING", 1));
}

void FakeBranchRecalls::failAcknowledgement(const std::string& id) {
    // Only the delivery's state changes; the intent and retry_count stay as placed.
    service_.directive(id)["delivery"]["state"] = "FAILED";
}

}  // namespace tovera::test
