/*
 * Checks the steps of cancelling a waste record: the request with its reason, the cancellation
 * answered for it, and the receipt exchanged once the local outcome is known. The constructors do
 * the validation, so a test hands them data and compares the refusal text, or "accepted" when
 * nothing is refused. The table tests apply a mutation to a copy of one valid object and expect a
 * single message. Cases that break two things at once thereby fix the order of the checks.
 */
#include "protocol/waste/waste_cancellation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/refusal.h"
#include "support/sample_ids.h"

namespace tovera {
namespace {

using test::formatRefusal;
using test::NamedMutation;
using namespace test::sample;

// 64 lowercase hex digits satisfy the SHA-256 format check. The two values differ so that swapping
// the cancellation hash and the original hash is noticed.
const std::string kCancelHash = std::string(64, 'c');
const std::string kOriginalHash = std::string(64, 'a');

// The reason is kept as typed, outer spaces included. It may hold 2000 characters but not 2001,
// and one made only of spaces is refused.
TEST(WasteCancelRequest, Reason) {
    EXPECT_EQ(WasteCancelRequest(kRequestId, " typed ").toJson(),
              (Json{{"request_id", kRequestId}, {"reason", " typed "}}));
    EXPECT_EQ(formatRefusal([] { WasteCancelRequest(kRequestId, std::string(2000, 'r')); }), "accepted");
    EXPECT_EQ(formatRefusal([] { WasteCancelRequest(kRequestId, std::string(2001, 'r')); }), "Invalid Waste reason");
    EXPECT_EQ(formatRefusal([] { WasteCancelRequest(kRequestId, "   "); }), "Invalid Waste reason");
    EXPECT_EQ(formatRefusal([] { WasteCancelRequest("r", "Entered twice"); }), "Expected UUID request_id");
}

// Builds an executed cancellation with all five proof values: two operation ids, the terminal and
// two payload hashes. The reason has to equal the one in the request used by ProofAndResolution,
// or the checks after the reason comparison are never reached. The two times use different
// accepted forms, one with a space and a short offset, the other with T and Z.
Json cancellation() {
    return Json{
        {"id", kRequestId},
        {"waste_id", kWasteId},
        {"pharmacy_id", kPharmacyId},
        {"branch_id", kBranchId},
        {"requested_by_user_id", kUserId},
        {"reason", "Entered twice"},
        {"created_at", "2024-05-01 09:00:00+02"},
        {"status", "EXECUTED"},
        {"original_operation_id", "10000000-0000-4000-8000-000000000001"},
        {"cancellation_operation_id", "20000000-0000-4000-8000-000000000002"},
        {"terminal_id", kTerminalId},
        {"original_payload_hash", kOriginalHash},
        {"cancellation_payload_hash", kCancelHash},
        {"resolved_at", "2024-05-01T10:00:00Z"},
    };
}

// Removes two proof values and sets the other three to null, so both forms must count as absent.
// Status and resolved_at stay as they are, and cases that need other values set them themselves.
void withoutProof(Json& c) {
    c.erase("original_operation_id");
    c.erase("cancellation_operation_id");
    c["terminal_id"] = nullptr;
    c["original_payload_hash"] = nullptr;
    c["cancellation_payload_hash"] = nullptr;
}

// Proof is all or nothing. PENDING and EXECUTED need all five values, while VOIDED is also
// accepted with none. Separately, PENDING must have a null resolved_at and EXECUTED must have a
// time in it.
TEST(WasteCancellation, ProofAndResolution) {
    // The answer must repeat this reason exactly; the same words with a space on each side are
    // refused.
    const WasteCancelRequest request(kRequestId, "Entered twice");
    const std::vector<NamedMutation> cases{
        {"an executed cancellation", [](Json&) {}, "accepted"},
        {"a voided cancellation without proof",
         [](Json& c) {
             c["status"] = "VOIDED";
             withoutProof(c);
         },
         "accepted"},
        {"another user", [](Json& c) { c["requested_by_user_id"] = kTerminalId; }, "Foreign Waste decision"},
        {"reason with surrounding spaces", [](Json& c) { c["reason"] = " Entered twice "; },
         "Waste cancellation reason differs"},
        {"creation time missing", [](Json& c) { c.erase("created_at"); }, "Expected string created_at"},
        {"status unknown", [](Json& c) { c["status"] = "DONE"; }, "Unknown Waste cancellation status"},
        {"pending without proof",
         [](Json& c) {
             c["status"] = "PENDING";
             // The baseline has a resolution time, which PENDING may not have. Clearing it leaves
             // the missing proof as the only thing wrong.
             c["resolved_at"] = nullptr;
             withoutProof(c);
         },
         "Incomplete Waste cancellation command proof"},
        {"executed without proof", withoutProof, "Incomplete Waste cancellation command proof"},
        {"voided with four proof values",
         [](Json& c) {
             c["status"] = "VOIDED";
             // Four of the five values remain. VOIDED may go without proof, but not with part of
             // it.
             c["terminal_id"] = nullptr;
         },
         "Incomplete Waste cancellation command proof"},
        {"proof hash in upper case", [](Json& c) { c["cancellation_payload_hash"] = std::string(64, 'C'); },
         "Invalid supplied SHA-256"},
        {"proof terminal not a UUID", [](Json& c) { c["terminal_id"] = "t"; }, "Expected UUID terminal_id"},
        {"pending with a resolution", [](Json& c) { c["status"] = "PENDING"; },
         "Waste cancellation resolution differs"},
        {"executed without resolution", [](Json& c) { c["resolved_at"] = nullptr; },
         "Waste cancellation resolution differs"},
        {"resolution malformed", [](Json& c) { c["resolved_at"] = "yesterday"; }, "Expected zoned protocol instant"},
        {"resolution as a number", [](Json& c) { c["resolved_at"] = 5; }, "Expected nullable string resolved_at"},
        {"pending with proof and no resolution",
         [](Json& c) {
             c["status"] = "PENDING";
             // All five proof values are still in place, so clearing the time is what makes this
             // PENDING answer valid.
             c["resolved_at"] = nullptr;
         },
         "accepted"},
        {"executed with four proof values", [](Json& c) { c["original_payload_hash"] = nullptr; },
         "Incomplete Waste cancellation command proof"},
        {"a single proof value",
         [](Json& c) {
             c["status"] = "VOIDED";
             withoutProof(c);
             // This has to follow withoutProof, which would otherwise set the terminal back to
             // null and turn the case into the accepted VOIDED one without proof.
             c["terminal_id"] = kTerminalId;
         },
         "Incomplete Waste cancellation command proof"},
        // Several faults: the earlier step names the failure.
        {"another waste and another reason",
         [](Json& c) {
             // A foreign waste is reported before the reason is compared.
             c["waste_id"] = kUserId;
             c["reason"] = "Other";
         },
         "Foreign Waste decision"},
        {"another reason and no creation time",
         [](Json& c) {
             c["reason"] = "Other";
             // The reason is compared before created_at is read.
             c.erase("created_at");
         },
         "Waste cancellation reason differs"},
        {"no creation time and an unknown status",
         [](Json& c) {
             c.erase("created_at");
             // The creation time is read before the status is looked up.
             c["status"] = "DONE";
         },
         "Expected string created_at"},
        {"unknown status and no proof",
         [](Json& c) {
             c["status"] = "DONE";
             // An unknown status has no proof rule to apply, so the status is reported first.
             withoutProof(c);
         },
         "Unknown Waste cancellation status"},
        {"incomplete proof and a resolution mismatch",
         [](Json& c) {
             c["terminal_id"] = nullptr;
             // EXECUTED with no time would be a resolution mismatch, but the proof, now four
             // values out of five, is judged earlier.
             c["resolved_at"] = nullptr;
         },
         "Incomplete Waste cancellation command proof"},
        {"bad proof hash and a resolution mismatch",
         [](Json& c) {
             // All five values are present, so the completeness rule passes and the hash format is
             // what fails, still ahead of the missing resolution.
             c["original_payload_hash"] = "a";
             c["resolved_at"] = nullptr;
         },
         "Invalid supplied SHA-256"},
    };
    for (const NamedMutation& c : cases) {
        // Mutations edit the object in place, so each case gets a fresh baseline and cannot affect
        // the next.
        Json answer = cancellation();
        c.mutate(answer);
        EXPECT_EQ(formatRefusal([&] { WasteCancellation(answer, kUserId, kBranchId, kPharmacyId, request, kWasteId); }),
                  c.expected)
            << c.fault;
    }
    EXPECT_EQ(WasteCancellation(cancellation(), kUserId, kBranchId, kPharmacyId, request, kWasteId).status(),
              "EXECUTED");
}

TEST(WasteCancellationReceipt, RequestAndReceipt) {
    const std::string operationId = "20000000-0000-4000-8000-000000000002";
    // The cancellation hash comes before the original hash in the argument list. Both are plain
    // strings, so the compiler does not catch a swap.
    EXPECT_EQ(formatRefusal([&] { WasteCancellationReceiptRequest("op", kCancelHash, kOriginalHash, "VOIDED"); }),
              "Expected UUID operation_id");
    EXPECT_EQ(formatRefusal([&] { WasteCancellationReceiptRequest(operationId, kCancelHash, "a", "VOIDED"); }),
              "Invalid supplied SHA-256");
    // The hashes are valid here, so the refusal comes from the outcome: a receipt can be requested
    // only once the local result is known.
    EXPECT_EQ(
        formatRefusal([&] { WasteCancellationReceiptRequest(operationId, kCancelHash, kOriginalHash, "UNKNOWN"); }),
        "Waste cancellation requires known local outcome");

    const WasteCancellationReceiptRequest request(operationId, kCancelHash, kOriginalHash, "VOIDED");
    // Comparing the dumped text pins the order of the keys as well as their values.
    EXPECT_EQ(request.toJson().dump(),
              Json({{"operation_id", operationId},
                    {"payload_version", 2},
                    {"payload_hash", kCancelHash},
                    {"original_payload_hash", kOriginalHash},
                    {"outcome", "VOIDED"}})
                  .dump());

    const std::string cancellationId = "30000000-0000-4000-8000-000000000003";
    // Matches the request above in outcome and both hashes. The terminal id is in upper case, and
    // the unmodified receipt is accepted because ids are compared without regard to letter case.
    const Json receipt{
        {"cancellation_id", cancellationId},
        {"terminal_id", "C0000000-0000-4000-8000-000000000003"},
        {"outcome", "VOIDED"},
        {"original_payload_hash", kOriginalHash},
        {"cancellation_payload_hash", kCancelHash},
        {"recorded_at", "2024-05-01 10:00:00+00"},
    };
    // Outcome and hashes are compared with the request as exact text. An upper-case or missing
    // hash is therefore reported as a differing receipt, not as a malformed hash or a missing key.
    const std::vector<NamedMutation> cases{
        {"a receipt naming the terminal in upper case", [](Json&) {}, "accepted"},
        {"another cancellation", [](Json& r) { r["cancellation_id"] = kRequestId; }, "Waste cancellation receipt differs"},
        {"another terminal", [](Json& r) { r["terminal_id"] = kUserId; }, "Waste cancellation receipt differs"},
        {"executed while voided was reported", [](Json& r) { r["outcome"] = "EXECUTED"; },
         "Waste cancellation receipt differs"},
        {"the hashes swapped",
         [](Json& r) {
             // Both values are known hashes, each in the wrong field, so the check has to compare
             // field by field.
             r["original_payload_hash"] = kCancelHash;
             r["cancellation_payload_hash"] = kOriginalHash;
         },
         "Waste cancellation receipt differs"},
        {"terminal not a UUID", [](Json& r) { r["terminal_id"] = "t"; }, "Expected UUID terminal_id"},
        {"no record time", [](Json& r) { r.erase("recorded_at"); }, "Expected string recorded_at"},
        {"outcome in lower case", [](Json& r) { r["outcome"] = "voided"; }, "Waste cancellation receipt differs"},
        {"original hash in upper case", [](Json& r) { r["original_payload_hash"] = std::string(64, 'A'); },
         "Waste cancellation receipt differs"},
        {"cancellation hash missing", [](Json& r) { r.erase("cancellation_payload_hash"); },
         "Waste cancellation receipt differs"},
        {"a float elsewhere", [](Json& r) { r["fee"] = 0.5; }, "accepted"},
        {"another cancellation and a bad terminal",
         [](Json& r) {
             // The cancellation id is compared before the terminal is parsed as a UUID.
             r["cancellation_id"] = kRequestId;
             r["terminal_id"] = "t";
         },
         "Waste cancellation receipt differs"},
        {"another outcome and no record time",
         [](Json& r) {
             // The outcome is compared before recorded_at is read.
             r["outcome"] = "EXECUTED";
             r.erase("recorded_at");
         },
         "Waste cancellation receipt differs"},
    };
    for (const NamedMutation& c : cases) {
        Json answer = receipt;
        c.mutate(answer);
        EXPECT_EQ(formatRefusal([&] { WasteCancellationReceipt(answer, cancellationId, kTerminalId, request); }),
                  c.expected)
            << c.fault;
    }
}

}  // namespace
}  // namespace tovera
