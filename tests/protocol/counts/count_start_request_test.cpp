/*
 * Pins the exact JSON a CountStartRequest produces and the argument combinations its constructor
 * refuses. The first test compares whole text, so key order counts as much as the values. The
 * second builds a request per row and compares the refusal text, where "accepted" means the
 * constructor refused nothing.
 */
#include "protocol/counts/count_start_request.h"

#include <gtest/gtest.h>

#include "protocol/core/wire_json.h"
#include "support/refusal.h"
#include "support/sample_ids.h"

namespace tovera {
namespace {

using test::formatRefusal;
namespace sample = test::sample;

const std::string kStockA = "aaaaaaaa-0000-4000-8000-000000000001";
const std::string kStockB = "bbbbbbbb-0000-4000-8000-000000000002";

TEST(CountStartRequest, SendsStockIdsLowerCasedOnceEachInOrderAndOnlyWhenGiven) {
    // The ids go in as B in upper case, A, B and come out as A, B. Lower-casing has to come before
    // duplicates are dropped, or B would be sent twice.
    const CountStartRequest cycle(sample::kRun, sample::kOther, sample::kBranch, "CYCLE",
                                  {"BBBBBBBB-0000-4000-8000-000000000002", kStockA, kStockB});
    EXPECT_EQ(WireJson::javascript(cycle.toJson()),
              "{\"sync_run_id\":\"" + sample::kRun + "\",\"count_id\":\"" + sample::kOther + "\",\"branch_id\":\"" +
                  sample::kBranch + "\",\"count_type\":\"CYCLE\",\"branch_batch_stock_ids\":[\"" + kStockA + "\",\"" +
                  kStockB + "\"]}");
    // With no stock ids the key is absent altogether, not sent as an empty array.
    const CountStartRequest full(sample::kRun, sample::kOther, sample::kBranch, "FULL", {});
    EXPECT_FALSE(full.toJson().contains("branch_batch_stock_ids"));
}

TEST(CountStartRequest, RefusesATypeThatDoesNotFitTheScopeAndMalformedIds) {
    struct Row {
        const char* type;
        std::vector<std::string> stock;
        std::string countId;
        const char* expected;
    };
    // CYCLE needs stock ids, while FULL and INITIAL must come without them. The last two rows have
    // a fitting type and scope, so only the malformed id can be what is refused.
    for (const Row& row : {Row{"CYCLE", {}, sample::kOther, "Invalid Count type/scope"},
                           Row{"FULL", {kStockA}, sample::kOther, "Invalid Count type/scope"},
                           Row{"INITIAL", {kStockA}, sample::kOther, "Invalid Count type/scope"},
                           Row{"PARTIAL", {}, sample::kOther, "Invalid Count type/scope"},
                           Row{"INITIAL", {}, sample::kOther, "accepted"},
                           Row{"FULL", {}, "not-a-uuid", "Expected UUID id"},
                           Row{"CYCLE", {"../x"}, sample::kOther, "Expected UUID id"}}) {
        EXPECT_EQ(formatRefusal([&] { CountStartRequest(sample::kRun, row.countId, sample::kBranch, row.type, row.stock); }),
                  row.expected)
            << row.type;
    }
}

}  // namespace
}  // namespace tovera
