/*
 * Tests issuing a recall from both ends: which requests may be built, and whether the server's 201
 * answer, the root, really belongs to the request. issueRequest and issuedRoot form a matching
 * pair; a row spoils one copy and expects an exact refusal message. RecallIssueResponse::verify
 * needs the original request and the user ID, since the root is judged by comparison with them.
 * The comparison accepts another letter case in a UUID but is exact on the reason text.
 */
#include "protocol/directives/recall_issue.h"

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
using test::sample::kUserId;

const std::string kRequestId = "a0000000-0000-4000-8000-000000000001";
const std::string kPharmacyId = "b0000000-0000-4000-8000-000000000002";
// Ends in a hex letter and starts with one, so its upper-case spelling in issuedRoot is a
// different text for the same UUID.
const std::string kBatchId = "c0000000-0000-4000-8000-00000000000c";
// Leaves out source_reference, the one optional key; a root answers that absence with null or by
// leaving the key out too.
Json issueRequest() {
    return Json{{"request_id", kRequestId},
                {"pharmacy_id", kPharmacyId},
                {"manufacturing_batch_id", kBatchId},
                {"reason", "Contaminated batch"}};
}

TEST(RecallIssueRequest, Rules) {
    // Absent and empty source references pass while null does not, so a caller without a reference
    // must omit the key. Lengths are tested at the limit, 2000, and one past it.
    const std::vector<NamedMutation> cases{
        {"without source reference", [](Json&) {}, "accepted"},
        {"empty source reference", [](Json& r) { r["source_reference"] = ""; }, "accepted"},
        {"null source reference", [](Json& r) { r["source_reference"] = nullptr; },
         "Recall reason/source reference differs"},
        {"reason of 2000", [](Json& r) { r["reason"] = std::string(2000, 'r'); }, "accepted"},
        {"reason of 2001", [](Json& r) { r["reason"] = std::string(2001, 'r'); },
         "Recall reason/source reference differs"},
        {"blank reason", [](Json& r) { r["reason"] = " \t "; }, "Recall reason/source reference differs"},
        {"reason as a number", [](Json& r) { r["reason"] = 1; }, "Expected string reason"},
        {"extra key", [](Json& r) { r["branch_id"] = kPharmacyId; }, "Receipt fields differ from endpoint schema"},
        {"batch not a UUID", [](Json& r) { r["manufacturing_batch_id"] = "batch"; },
         "Expected UUID manufacturing_batch_id"},
    };
    for (const NamedMutation& c : cases) {
        Json request = issueRequest();
        c.mutate(request);
        EXPECT_EQ(formatRefusal([&] { RecallIssueRequest{request}; }), c.expected) << c.fault;
    }
    // The raw text must equal the dump of the input, key order included.
    EXPECT_EQ(RecallIssueRequest(issueRequest()).rawRequest(), issueRequest().dump());
}

// Spells values differently from the request on purpose: the batch in upper case, times with a
// space and a short offset, and the count as 3.0. A matching root must survive all of these.
Json issuedRoot() {
    return Json{
        {"id", "e0000000-0000-4000-8000-000000000005"},
        {"issued_by_user_id", kUserId},
        {"pharmacy_id", kPharmacyId},
        {"manufacturing_batch_id", "C0000000-0000-4000-8000-00000000000C"},
        {"reason", "Contaminated batch"},
        {"source_reference", nullptr},
        {"status", "ACTIVE"},
        {"issuance_kind", "HUMAN"},
        {"effective_at", "2024-05-01T10:00:00Z"},
        {"created_at", "2024-05-01 10:00:00+00"},
        {"updated_at", "2024-05-01 10:00:00.5+00:00"},
        {"affected_branches", 3.0},
    };
}

TEST(RecallIssueResponse, RootEchoesTheRequest) {
    const RecallIssueRequest request(issueRequest());
    // An empty reference is not the same as none: "" is refused when the request had no such key.
    // Wrong owners are given as valid UUIDs to reach the comparison, while "me" stops earlier, at
    // the format check.
    const std::vector<NamedMutation> cases{
        {"the root, batch in upper case", [](Json&) {}, "accepted"},
        {"source reference absent", [](Json& r) { r.erase("source_reference"); }, "accepted"},
        {"source reference the request lacks", [](Json& r) { r["source_reference"] = ""; },
         "Original Human Recall root differs"},
        {"reason with a trailing space", [](Json& r) { r["reason"] = "Contaminated batch "; },
         "Original Human Recall root differs"},
        {"another issuer", [](Json& r) { r["issued_by_user_id"] = kRequestId; }, "Original Human Recall root differs"},
        {"another pharmacy", [](Json& r) { r["pharmacy_id"] = kBatchId; }, "Original Human Recall root differs"},
        {"status CLOSED", [](Json& r) { r["status"] = "CLOSED"; }, "Original Human Recall root differs"},
        {"issued by the system", [](Json& r) { r["issuance_kind"] = "SYSTEM"; }, "Original Human Recall root differs"},
        {"issuer not a UUID", [](Json& r) { r["issued_by_user_id"] = "me"; }, "Expected UUID issued_by_user_id"},
        {"no effective time", [](Json& r) { r.erase("effective_at"); }, "Expected string effective_at"},
    };
    for (const NamedMutation& c : cases) {
        Json root = issuedRoot();
        c.mutate(root);
        // The status stays 201 here so that the body alone decides the result.
        const RecallIssueResponse response{201, root.dump()};
        EXPECT_EQ(formatRefusal([&] { response.verify(request, kUserId); }), c.expected) << c.fault;
    }
    const RecallIssueResponse created{201, issuedRoot().dump()};
    EXPECT_EQ(created.verify(request, kUserId).id(), "e0000000-0000-4000-8000-000000000005");
    // The stored text is the body as received, so the upper-case batch and 3.0 are kept and not
    // normalised.
    EXPECT_EQ(created.verify(request, kUserId).storedText(), issuedRoot().dump());
    // The same good body under 200 is refused: the status has to be exactly 201, not just a
    // success code.
    const RecallIssueResponse ok{200, issuedRoot().dump()};
    EXPECT_EQ(formatRefusal([&] { ok.verify(request, kUserId); }), "Direct Recall issuance201 required");

    // Now the request carries a reference, and the root must repeat it.
    Json withReference = issueRequest();
    withReference["source_reference"] = "MOH-2024-17";
    Json referencedRoot = issuedRoot();
    referencedRoot["source_reference"] = "MOH-2024-17";
    EXPECT_EQ(formatRefusal([&] {
                  // Builds the root directly from the body text, without a response, so no HTTP
                  // status is involved.
                  RecallIssuedRoot(referencedRoot.dump(), kUserId, RecallIssueRequest(withReference));
              }),
              "accepted");
    // The reverse mismatch: null in the root is fine only when the request named no reference.
    EXPECT_EQ(formatRefusal([&] { RecallIssuedRoot(issuedRoot().dump(), kUserId, RecallIssueRequest(withReference)); }),
              "Original Human Recall root differs");
}

}  // namespace
}  // namespace tovera
