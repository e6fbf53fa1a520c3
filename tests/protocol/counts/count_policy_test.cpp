/*
 * Exercises the requests and answers for count policies, for the review of a count and for the
 * rows of pending counts. A helper builds one valid JSON answer, each named case changes its own
 * copy, and the refusal text shows which check stopped it. Review requests are also matched
 * against counts read back afterwards, so that an answer about another count or scope, an outdated
 * version or the wrong outcome is refused.
 */
#include "protocol/counts/count_policy.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/wire_json.h"
#include "protocol/counts/stock_count_readback.h"
#include "support/refusal.h"
#include "support/sample_ids.h"

namespace tovera {
namespace {

using test::formatRefusal;
using test::NamedMutation;
using namespace test::sample;

const std::string kCountId = "d0000000-0000-4000-8000-000000000004";

TEST(CountPolicyRequest, IntentAndBody) {
    // Version "0" is valid as the expected version in this request, while a policy answer with row
    // version "0" is refused below.
    const CountPolicyRequest first(true, "0", "AUTO_APPROVE");
    EXPECT_EQ(first.rawJson(), R"({"policy":"AUTO_APPROVE","is_active":true,"expected_row_version":"0"})");
    // 9223372036854775807 is the largest int64, so a row at that version has no next one; the
    // highest version accepted is one less. "-1" already fails as text and therefore gets a
    // different message.
    EXPECT_EQ(formatRefusal([] { CountPolicyRequest(false, "9223372036854775806", "AUTO_CANCEL"); }), "accepted");
    EXPECT_EQ(formatRefusal([] { CountPolicyRequest(true, "9223372036854775807", "AUTO_CANCEL"); }),
              "Invalid or exhausted Count policy intent");
    EXPECT_EQ(formatRefusal([] { CountPolicyRequest(true, "3", "MANUAL"); }),
              "Invalid or exhausted Count policy intent");
    EXPECT_EQ(formatRefusal([] { CountPolicyRequest(true, "-1", "AUTO_CANCEL"); }),
              "Expected canonical nonnegative int64 text");
}

// The two times are spelled differently on purpose of coverage: one with a space and a +02 offset,
// one with T and Z. Both must be read as instants with a zone.
Json policyAnswer() {
    return Json{
        {"id", "e0000000-0000-4000-8000-000000000005"},
        {"pharmacy_id", kPharmacyId},
        {"branch_id", kBranchId},
        {"policy", "AUTO_CANCEL"},
        {"is_active", true},
        {"configured_by_user_id", "f0000000-0000-4000-8000-000000000006"},
        {"row_version", "3"},
        {"created_at", "2024-05-01 10:00:00+02"},
        {"updated_at", "2024-05-01T10:00:00Z"},
    };
}

TEST(CountResolutionPolicy, Answer) {
    // A null branch_id stands for the whole pharmacy, but a missing key is refused, so the two
    // must stay distinct. A branch of the wrong type or shape is named in its own message, while a
    // foreign pharmacy, an unknown policy and a non-boolean flag share one.
    const std::vector<NamedMutation> cases{
        {"a branch policy", [](Json&) {}, "accepted"},
        {"the pharmacy-wide policy", [](Json& a) { a["branch_id"] = nullptr; }, "accepted"},
        {"branch key missing", [](Json& a) { a.erase("branch_id"); }, "Foreign or unsupported Count policy"},
        {"active as text", [](Json& a) { a["is_active"] = "true"; }, "Foreign or unsupported Count policy"},
        {"another pharmacy", [](Json& a) { a["pharmacy_id"] = kBranchId; }, "Foreign or unsupported Count policy"},
        {"unknown policy", [](Json& a) { a["policy"] = "MANUAL"; }, "Foreign or unsupported Count policy"},
        {"branch not a UUID", [](Json& a) { a["branch_id"] = "main"; }, "Expected UUID branch_id"},
        {"branch as a number", [](Json& a) { a["branch_id"] = 2; }, "Expected nullable string branch_id"},
        {"row version zero", [](Json& a) { a["row_version"] = "0"; }, "Protocol integer out of range"},
        {"update time malformed", [](Json& a) { a["updated_at"] = "now"; }, "Expected zoned protocol instant"},
    };
    for (const NamedMutation& c : cases) {
        Json answer = policyAnswer();
        c.mutate(answer);
        EXPECT_EQ(formatRefusal([&] { CountResolutionPolicy(answer, kPharmacyId); }), c.expected) << c.fault;
    }
    Json pharmacyWide = policyAnswer();
    pharmacyWide["branch_id"] = nullptr;
    pharmacyWide["is_active"] = false;
    // The stored text must equal the serialized answer exactly, so reading a policy may not drop,
    // reorder or reformat any of its fields.
    const CountResolutionPolicy policy(pharmacyWide, kPharmacyId);
    EXPECT_FALSE(policy.branchId());
    EXPECT_FALSE(policy.isActive());
    EXPECT_EQ(policy.policy(), "AUTO_CANCEL");
    EXPECT_EQ(policy.rowVersion().value(), 3);
    EXPECT_EQ(policy.storedText(), WireJson::javascript(pharmacyWide));
}

// Fixes the branch, count and terminal so that a case names only what it varies. The default
// version 7 is the baseline that the result checks further down count from.
CountReviewRequest review(const char* decision, std::optional<std::string> reason = std::nullopt,
                          const char* rowVersion = "7") {
    return CountReviewRequest(kBranchId, kCountId, decision, rowVersion, kTerminalId, std::move(reason));
}

TEST(CountReviewRequest, Body) {
    EXPECT_EQ(review("APPROVE").rawJson(), R"({"expected_row_version":"7"})");
    // Without a reason the key is left out of the body altogether, as the approval above shows; it
    // is not written as null.
    EXPECT_EQ(review("CANCEL", "Miscounted").toJson(),
              (Json{{"expected_row_version", "7"}, {"reason", "Miscounted"}}));
    // The reason may be up to 2000 letters long. An empty one is refused even for an approval, so
    // "no reason" has to be passed as nullopt.
    EXPECT_EQ(formatRefusal([] { review("CANCEL", std::string(2000, 'r')); }), "accepted");
    EXPECT_EQ(formatRefusal([] { review("CANCEL", std::string(2001, 'r')); }), "Invalid Count review request");
    EXPECT_EQ(formatRefusal([] { review("APPROVE", ""); }), "Invalid Count review request");
    EXPECT_EQ(formatRefusal([] { review("REJECT"); }), "Invalid Count review request");
    EXPECT_EQ(formatRefusal([] { review("APPROVE", std::nullopt, "0"); }), "Protocol integer out of range");
    // Built directly, because review() always passes a valid count id.
    EXPECT_EQ(formatRefusal([] { CountReviewRequest(kBranchId, "count", "APPROVE", "7", kTerminalId, {}); }),
              "Expected UUID id");
}

// The count as the service returned it, for the scope it names.
StockCountReadback readback(const char* status, const char* rowVersion, const std::string& branchId = kBranchId,
                            const std::string& terminalId = kTerminalId, const std::string& countId = kCountId,
                            const std::string& pharmacyId = kPharmacyId) {
    // The reader is given the same scope ids that were written into the answer, so a foreign count
    // is still read without a refusal. That leaves it to validateResult to notice the difference.
    const Json answer{
        {"id", countId},          {"count_type", "FULL"},       {"status", status},
        {"business_date", "2024-05-01"}, {"row_version", rowVersion}, {"pharmacy_id", pharmacyId},
        {"branch_id", branchId},   {"terminal_id", terminalId}, {"workflow_version", 2},
    };
    return StockCountReadback(answer.dump(), pharmacyId, branchId, terminalId);
}

TEST(CountReviewRequest, ValidateResult) {
    const char* const kDiffers = "Count review response differs from original request";
    struct Case {
        const char* decision;
        StockCountReadback answer;
        const char* expected;
    };
    // An approval may lead to PENDING_TERMINAL_APPLY or CONFIRMED, a cancellation to CANCELLED.
    // The version must also have moved past the 7 the request expected: 8 and 9 pass, 7 and 6 do
    // not. The four cases with the e0000000 id replace the branch, the terminal, the count and the
    // pharmacy in turn, with the rest left correct.
    const std::vector<Case> cases{
        {"APPROVE", readback("PENDING_TERMINAL_APPLY", "8"), "accepted"},
        {"APPROVE", readback("CONFIRMED", "9"), "accepted"},
        {"APPROVE", readback("CONFIRMED", "7"), kDiffers},
        {"APPROVE", readback("CANCELLED", "8"), kDiffers},
        {"CANCEL", readback("CANCELLED", "8"), "accepted"},
        {"CANCEL", readback("CONFIRMED", "8"), kDiffers},
        {"CANCEL", readback("CANCELLED", "8", "e0000000-0000-4000-8000-000000000005"), kDiffers},
        {"CANCEL", readback("CANCELLED", "8", kBranchId, "e0000000-0000-4000-8000-000000000005"), kDiffers},
        {"CANCEL", readback("CANCELLED", "8", kBranchId, kTerminalId, "e0000000-0000-4000-8000-000000000005"),
         kDiffers},
        {"CANCEL",
         readback("CANCELLED", "8", kBranchId, kTerminalId, kCountId, "e0000000-0000-4000-8000-000000000005"),
         kDiffers},
        {"CANCEL", readback("CANCELLED", "6"), kDiffers},
        {"CANCEL", readback("DRAFT", "8"), kDiffers},
        {"APPROVE", readback("PENDING_REVIEW", "8"), kDiffers},
    };
    for (const Case& c : cases) {
        // The request is built without a pharmacy id, so validateResult takes it as a separate
        // argument.
        EXPECT_EQ(formatRefusal([&] { review(c.decision).validateResult(c.answer, kPharmacyId); }), c.expected)
            << c.decision << " " << c.answer.status() << " " << c.answer.rowVersion().value();
    }
}

// A row with all its optional parts present. The line counts are JSON numbers while the row
// version is text, and the cases below refuse line counts sent as text.
Json pendingRow() {
    return Json{
        {"id", kCountId},
        {"count_type", "CYCLE"},
        {"status", "PENDING_REVIEW"},
        {"business_date", "2024-05-01"},
        {"row_version", "2"},
        {"line_count", 12},
        {"variance_line_count", 3},
        {"sealed_at", "2024-05-01 18:30:00+02"},
        {"sealed_by", Json{{"name", "Nadia"}}},
        {"pharmacy_id", kPharmacyId},
        {"branch_id", kBranchId},
    };
}

TEST(PendingCount, Row) {
    // The variance count and the sealing fields may be missing, but a variance count or sealing
    // time that is present must have the right type. sealed_by is looser: a value that is not an
    // object is accepted, yet inside an object the name must be text or null.
    const std::vector<NamedMutation> cases{
        {"a sealed count", [](Json&) {}, "accepted"},
        {"without variance or sealing",
         [](Json& r) {
             r.erase("variance_line_count");
             r.erase("sealed_at");
             r.erase("sealed_by");
         },
         "accepted"},
        {"sealer not an object", [](Json& r) { r["sealed_by"] = "Nadia"; }, "accepted"},
        {"line count as text", [](Json& r) { r["line_count"] = "12"; }, "Branch Count row differs"},
        {"negative line count", [](Json& r) { r["line_count"] = -1; }, "Branch Count row differs"},
        {"line count missing", [](Json& r) { r.erase("line_count"); }, "Branch Count row differs"},
        {"variance as text", [](Json& r) { r["variance_line_count"] = "3"; }, "Branch Count row differs"},
        {"another branch", [](Json& r) { r["branch_id"] = kTerminalId; }, "Branch Count row differs"},
        {"another count type", [](Json& r) { r["count_type"] = "SPOT"; }, "Branch Count row differs"},
        {"day that does not exist", [](Json& r) { r["business_date"] = "2024-04-31"; }, "Invalid calendar date"},
        {"row version missing", [](Json& r) { r.erase("row_version"); }, "Expected string row_version"},
        {"sealing time as a number", [](Json& r) { r["sealed_at"] = 5; }, "Expected string sealed_at"},
        {"sealer name as a number", [](Json& r) { r["sealed_by"]["name"] = 5; }, "Expected nullable string name"},
    };
    for (const NamedMutation& c : cases) {
        Json row = pendingRow();
        c.mutate(row);
        EXPECT_EQ(formatRefusal([&] { PendingCount(row, kPharmacyId, kBranchId); }), c.expected) << c.fault;
    }
    const PendingCount count(pendingRow(), kPharmacyId, kBranchId);
    EXPECT_EQ(count.countType(), "CYCLE");
    EXPECT_EQ(count.lineCount(), 12);
    EXPECT_EQ(count.varianceLineCount(), 3);
    ASSERT_TRUE(count.sealedAt());
    // The instant gives back the text it was read from, with its space and +02 offset, and not a
    // form converted to UTC.
    EXPECT_EQ(count.sealedAt()->text(), "2024-05-01 18:30:00+02");
    EXPECT_EQ(count.sealedBy(), "Nadia");

    // A missing variance count reads as empty and not as zero, so a caller can tell "not given"
    // from "no variance". A null sealer likewise gives no name.
    Json unsealed = pendingRow();
    unsealed.erase("variance_line_count");
    unsealed["sealed_by"] = nullptr;
    const PendingCount open(unsealed, kPharmacyId, kBranchId);
    EXPECT_FALSE(open.varianceLineCount());
    EXPECT_FALSE(open.sealedBy());
}

}  // namespace
}  // namespace tovera
