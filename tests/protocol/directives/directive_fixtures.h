/*
 * Builds JSON documents and the scope they belong to, all from one shared set of ids, so that
 * separately built parts agree with one another. The recovery document nests the delivery,
 * boundary request, application and owner result made by the other builders, and holds together
 * only while directive id, payload hash, attempt and sequence match across them. Builders return
 * by value, so a test changes its own copy and leaves the next one untouched.
 */
#pragma once

#include <string>

#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"
#include "support/sample_ids.h"

// Valid directive documents that the directive record tests mutate one fault at a time.
namespace tovera::test {

using sample::kBranchId;
using sample::kPharmacyId;
using sample::kTerminalId;
inline const std::string kSessionId = "d0000000-0000-4000-8000-000000000004";
inline const std::string kDirectiveId = "e0000000-0000-4000-8000-000000000005";
inline const std::string kBoundaryId = "f0000000-0000-4000-8000-000000000006";
inline const std::string kApplicationId = "a1000000-0000-4000-8000-000000000007";
// 64 lower-case hex digits, the form the hash check accepts; 63 digits or upper case are refused.
// The checkpoint and application hashes repeat other letters, so the three never compare equal.
inline const std::string kPayloadHash = std::string(64, 'a');
inline const std::string kAppliedAt = "2024-05-01T10:00:00Z";

inline MainStoreScope directiveScope() { return MainStoreScope(kPharmacyId, kBranchId, kTerminalId); }

// One recall effect; `n` makes its identities distinct from other effects'.
inline Json recallEffect(int n = 1) {
    // Fills the last UUID group, which needs exactly 12 digits: n = 1 gives 100000000001. A
    // negative n would drop to 11 digits and break the ids.
    const std::string suffix = std::to_string(100000000000 + n);
    // Only the line, movement and correlation ids follow n. Lot, stock and batch ids stay fixed,
    // so effects with different n still concern the same stock.
    return Json{
        {"line_id", "10000000-0000-4000-8000-" + suffix},
        {"movement_id", "20000000-0000-4000-8000-" + suffix},
        {"inventory_lot_id", "30000000-0000-4000-8000-000000000001"},
        {"branch_batch_stock_id", "40000000-0000-4000-8000-000000000001"},
        {"manufacturing_batch_id", "50000000-0000-4000-8000-000000000001"},
        {"movement_correlation_id", "60000000-0000-4000-8000-" + suffix},
        {"base_unit_quantity", "12.5"},
        {"occurred_at", "2024-05-01T09:59:59Z"},
        {"movement_type", "RECALL_QUARANTINE"},
        {"from_bucket", "AVAILABLE"},
        {"to_bucket", "QUARANTINE"},
        {"unit_cost_snapshot", "3.25"},
        {"reason", "Batch recalled by the maker"},
    };
}

inline Json recallApplication() {
    // Carries attempt 1 and kBoundaryId, the same values as boundaryRequest(), because a recovered
    // application has to match its boundary on both. Outcome APPLIED goes with a non-empty effects
    // list; emptying the list gets the payload refused.
    return Json{
        {"directive_id", kDirectiveId},
        {"intent_id", kDirectiveId},
        {"payload_hash", kPayloadHash},
        {"boundary_id", kBoundaryId},
        {"expected_retry_count", 1},
        {"business_date", "2024-05-01"},
        {"business_day_opening_id", "70000000-0000-4000-8000-000000000001"},
        {"applied_at", kAppliedAt},
        {"outcome", "APPLIED"},
        {"document", Json{{"recall_id", "80000000-0000-4000-8000-000000000001"}}},
        {"effects", Json::array({recallEffect()})},
    };
}

inline Json initialBaseline() {
    return Json{
        {"checkpoint_id", "90000000-0000-4000-8000-000000000001"},
        {"checkpoint_hash", std::string(64, 'b')},
        {"installation_id", "91000000-0000-4000-8000-000000000001"},
        {"installed_at", "2024-05-01T08:00:00Z"},
    };
}

inline Json boundaryRequest() {
    // The sequence is decimal text, not a number, and 41 here fixes the application's sequence at
    // 42 in recovery(). The capture time carries an offset and equals 07:00:00Z, which lets a test
    // tell comparison by text from comparison by instant.
    return Json{
        {"id", kBoundaryId},
        {"directive_id", kDirectiveId},
        {"payload_hash", kPayloadHash},
        {"expected_retry_count", 1},
        {"full_sync_run_id", "92000000-0000-4000-8000-000000000001"},
        {"drain_through_local_sequence", "41"},
        {"captured_at", "2024-05-01T09:00:00+02:00"},
    };
}

inline Json drainAuthorizationRequest() {
    // The boundary named here is deliberately not kBoundaryId: a recovery refuses a drain
    // authorization that points at the directive's own boundary.
    return Json{
        {"id", "93000000-0000-4000-8000-000000000001"},
        {"directive_id", kDirectiveId},
        {"payload_hash", kPayloadHash},
        {"expected_retry_count", 1},
        {"boundary_id", "94000000-0000-4000-8000-000000000001"},
    };
}

inline Json delivery(const std::string& state = "SENT", int retryCount = 1) {
    return Json{
        {"id", kDirectiveId},         {"pharmacy_id", kPharmacyId}, {"branch_id", kBranchId},
        {"main_terminal_id", kTerminalId}, {"payload_hash", kPayloadHash}, {"state", state},
        {"retry_count", retryCount},
    };
}

inline Json ownerResult(const std::string& outcome = "APPLIED") {
    return Json{{"application_id", kApplicationId}, {"directive_id", kDirectiveId}, {"outcome", outcome}};
}

// A recovered recall with its boundary and its acknowledged application.
inline Json recovery() {
    // Starts from ACKNOWLEDGED, a state that requires an application, so removing the application
    // alone makes the document invalid. The boundary request sits under its own key here, with the
    // session and Full Sync retry beside it. That retry is 0 while the directive's attempt is 1:
    // the two counters are separate.
    return Json{
        {"delivery", delivery("ACKNOWLEDGED")},
        {"intent",
         Json{
             {"id", kDirectiveId},
             {"pharmacy_id", kPharmacyId},
             {"branch_id", kBranchId},
             {"payload_hash", kPayloadHash},
             {"request_id", "95000000-0000-4000-8000-000000000001"},
             {"requested_by_user_id", "96000000-0000-4000-8000-000000000001"},
             {"requested_at", "2024-04-30T12:00:00Z"},
             {"payload", Json{{"manufacturing_batch_id", "50000000-0000-4000-8000-000000000001"}}},
             {"kind", "RECALL"},
         }},
        {"boundary", Json{{"request", boundaryRequest()}, {"session_id", kSessionId}, {"full_sync_retry_count", 0}}},
        {"application",
         Json{
             {"id", kApplicationId},
             {"application_hash", std::string(64, 'c')},
             {"payload", recallApplication()},
             {"outcome", "APPLIED"},
             {"local_sequence", "42"},
             {"result", ownerResult()},
         }},
    };
}

}  // namespace tovera::test
