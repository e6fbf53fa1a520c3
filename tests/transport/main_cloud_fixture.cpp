/*
 * Builds the JSON answers and typed values that the Main client tests queue on the fake cloud or
 * pass into calls. One set of sample identifiers runs through them, so the login, envelope and run
 * agree on session, pharmacy, branch and terminal unless a test asks otherwise. mainLogin parses
 * the very JSON that mainLoginAnswer builds, and outcomeOf turns a thrown failure into a value
 * that a test can compare.
 */
#include "main_cloud_fixture.h"

#include "protocol/core/wire_json.h"
#include "support/bundle_receipts.h"

namespace tovera::test {

using namespace main_sample;

Json mainLoginAnswer(const std::string& state) {
    const Json terminal = {{"id", kTerminal},     {"pharmacyId", kPharmacy},
                           {"branchId", kBranch}, {"role", "MAIN"},
                           {"mainTerminalId", nullptr}, {"branchLocationType", "RETAIL_BRANCH"}};
    // created_at has a space and a bare +02 offset, unlike the T and Z form that receiptFor uses.
    const Json session = {{"id", kSession},
                          {"request_id", kRequest},
                          {"terminal_id", kTerminal},
                          {"pharmacy_id", kPharmacy},
                          {"branch_id", kBranch},
                          {"device_id", kDevice},
                          {"state", state},
                          {"bootstrap_state", "READY"},
                          {"bootstrap_run_id", nullptr},
                          {"created_at", "2024-05-01 08:00:00.123+02"},
                          {"committed_local_sequence", "0"},
                          {"terminal_role", "MAIN"}};
    return {{"token", kToken}, {"terminal", terminal}, {"session", session}};
}

MainLoginResponse mainLogin(const std::string& state) { return MainLoginResponse::fromJson(mainLoginAnswer(state)); }

OperationEnvelope envelopeOf(const std::string& branchId) {
    // The branch is the one identifier left to the caller, so a test can build an envelope for a
    // branch other than the login's.
    return OperationEnvelope::create(kRequest, kPharmacy, branchId, kTerminal, ProtocolInt64::parse("7"),
                                     SupportedOperation::parse("ORDER_CLOSURE", "3"), {{"order_id", "o-1"}});
}

Json receiptFor(const OperationEnvelope& envelope, const char* status) {
    Json receipt = receiptEchoing(envelope, status);
    receipt["resulting_branch_revision"] = "0";
    // status is a C string, so it is compared through std::string; a plain == would compare
    // pointers, not text.
    receipt["error_code"] = status == std::string("REJECTED") ? Json("INVALID") : Json(nullptr);
    receipt["server_time"] = "2024-05-01T10:00:00Z";
    return receipt;
}

Json runObject(const std::string& state, int retryCount, const std::string& runId) {
    return {{"id", runId},        {"session_id", kSession},     {"state", state},
            {"pharmacy_id", kPharmacy}, {"branch_id", kBranch}, {"main_terminal_id", kTerminal},
            {"reason", "USER"},   {"retry_count", retryCount}, {"gate_held", true}};
}

FullSyncContext runContext(const std::string& runId) {
    return FullSyncContext(MainStoreScope(kPharmacy, kBranch, kTerminal), kSession, runId, FullSyncReason::user);
}

Outcome outcomeOf(const std::function<void()>& call) {
    // The problem handler comes first so that a problem keeps its details instead of being reduced
    // to a message. An exception of another type passes through and fails the test.
    try {
        call();
    } catch (const ProblemFailure& failure) {
        return {failure.problem(), "", failure.typeName()};
    } catch (const ToveraFailure& failure) {
        return {std::nullopt, failure.message(), failure.typeName()};
    }
    // A call that throws nothing yields "accepted", so comparing it with an expected failure
    // message fails with a readable text.
    return {std::nullopt, "accepted", ""};
}

}  // namespace tovera::test
