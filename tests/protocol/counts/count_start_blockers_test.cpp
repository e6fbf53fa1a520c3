/*
 * Checks how an answer about a stock count is read, and how the problem that keeps a count from
 * starting is turned into a list of blocking transfers and holds. The read-back checks identity
 * and scope at once but looks into its lines only when they are asked for. In these tests
 * fromProblem does not throw: an unrelated problem gives no result and no log entry, while a
 * malformed matching one gives no result and a single entry. The blocker classes do throw, which
 * is how the exact reason is seen.
 */
#include "protocol/counts/count_start_blockers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "protocol/core/problem_details.h"
#include "protocol/counts/stock_count_readback.h"
#include "support/refusal.h"
#include "support/sample_ids.h"

namespace tovera {
namespace {

using test::formatRefusal;
using test::NamedMutation;
using namespace test::sample;

// The answer has no lines key, which is not the same as an empty list: hasLines() is false for the
// first and true for the second. An explicit null is refused.
Json countAnswer() {
    return Json{
        {"id", "d0000000-0000-4000-8000-000000000004"},
        {"count_type", "CYCLE"},
        {"status", "PENDING_REVIEW"},
        {"business_date", "2024-05-01"},
        {"row_version", "7"},
        {"pharmacy_id", kPharmacyId},
        {"branch_id", kBranchId},
        {"terminal_id", kTerminalId},
        {"workflow_version", 2},
        {"variance", 0.5},
    };
}

// The reader takes raw text, so the object is dumped first. The scope ids stay fixed, and a
// foreign answer is made by changing the JSON.
std::string readbackRefusal(const Json& answer) {
    return formatRefusal([&] { StockCountReadback(answer.dump(), kPharmacyId, kBranchId, kTerminalId); });
}

TEST(StockCountReadback, IdentityAndScope) {
    // A malformed field is named in its own message, while scope, workflow, status and type share
    // one. Workflow 2.0 is refused although it equals 2, so the number has to be written as an
    // integer. Ids are compared with their case, which is why the upper-case branch counts as
    // foreign.
    const std::vector<NamedMutation> cases{
        {"a count holding a float elsewhere", [](Json&) {}, "accepted"},
        {"id not a UUID", [](Json& a) { a["id"] = "count"; }, "Expected UUID id"},
        {"status missing", [](Json& a) { a.erase("status"); }, "Expected string status"},
        {"day that does not exist", [](Json& a) { a["business_date"] = "2024-02-30"; }, "Invalid calendar date"},
        {"row version zero", [](Json& a) { a["row_version"] = "0"; }, "Protocol integer out of range"},
        {"lines null", [](Json& a) { a["lines"] = nullptr; }, "Count lines must be an explicit array"},
        {"workflow 1", [](Json& a) { a["workflow_version"] = 1; }, "Foreign or unsupported Main Count"},
        {"workflow 2.0", [](Json& a) { a["workflow_version"] = 2.0; }, "Foreign or unsupported Main Count"},
        {"another terminal", [](Json& a) { a["terminal_id"] = kPharmacyId; }, "Foreign or unsupported Main Count"},
        {"branch in upper case", [](Json& a) { a["branch_id"] = "B0000000-0000-4000-8000-000000000002"; },
         "Foreign or unsupported Main Count"},
        {"status outside the five", [](Json& a) { a["status"] = "OPEN"; }, "Foreign or unsupported Main Count"},
        {"type outside the three", [](Json& a) { a["count_type"] = "SPOT"; }, "Foreign or unsupported Main Count"},
    };
    for (const NamedMutation& c : cases) {
        Json answer = countAnswer();
        c.mutate(answer);
        EXPECT_EQ(readbackRefusal(answer), c.expected) << c.fault;
    }
    EXPECT_EQ(formatRefusal([] { StockCountReadback("[1]", kPharmacyId, kBranchId, kTerminalId); }),
              "Expected direct Full Sync object");
}

TEST(StockCountReadback, LinesOnRequest) {
    const StockCountReadback bare(countAnswer().dump(), kPharmacyId, kBranchId, kTerminalId);
    EXPECT_EQ(bare.id(), "d0000000-0000-4000-8000-000000000004");
    EXPECT_EQ(bare.type(), "CYCLE");
    EXPECT_EQ(bare.status(), "PENDING_REVIEW");
    EXPECT_EQ(bare.date(), "2024-05-01");
    EXPECT_EQ(bare.rowVersion().value(), 7);
    EXPECT_FALSE(bare.hasLines());
    // The inner catch checks the message and then rethrows, so that EXPECT_THROW can still check
    // the type.
    EXPECT_THROW(
        {
            try {
                bare.lines();
            } catch (const StateError& failure) {
                EXPECT_STREQ(failure.what(), "Count detail lines were not returned");
                throw;
            }
        },
        StateError);

    Json empty = countAnswer();
    empty["lines"] = Json::array();
    const StockCountReadback none(empty.dump(), kPharmacyId, kBranchId, kTerminalId);
    EXPECT_TRUE(none.hasLines());
    EXPECT_TRUE(none.lines().empty());

    Json listed = countAnswer();
    listed["lines"] = Json::array({Json{{"line", 1}}, Json{{"line", 2}}});
    const StockCountReadback detail(listed.dump(), kPharmacyId, kBranchId, kTerminalId);
    // The returned lines are a copy: changing one here must not reach the read-back, whose next
    // call still gives 1.
    auto lines = detail.lines();
    ASSERT_EQ(lines.size(), 2u);
    lines[0]["line"] = 9;
    EXPECT_EQ(detail.lines()[0]["line"], 1);

    Json stocked = countAnswer();
    stocked["lines"] = Json::array({Json{{"branch_batch_stock_id", "s1"}}, Json{{"branch_batch_stock_id", 2}}});
    const StockCountReadback counted(stocked.dump(), kPharmacyId, kBranchId, kTerminalId);
    // The match is exact: "S1" differs from "s1", and the number 2 does not match the text "2". A
    // count without lines simply answers false, where lines() would throw.
    EXPECT_TRUE(counted.hasStockLine("s1"));
    EXPECT_FALSE(counted.hasStockLine("S1"));
    EXPECT_FALSE(counted.hasStockLine("2"));
    EXPECT_FALSE(bare.hasStockLine("s1"));

    // A line that is not an object is refused when the lines are asked for, not when the answer is read.
    stocked["lines"].push_back(1);
    const StockCountReadback odd(stocked.dump(), kPharmacyId, kBranchId, kTerminalId);
    EXPECT_THROW(odd.lines(), TypeError);
    // The wanted "s1" is the first line, yet the bad third one still causes a refusal, so the
    // lookup does not stop at a match before the list has been checked.
    EXPECT_THROW(odd.hasStockLine("s1"), TypeError);
}

MainStoreScope scope() { return MainStoreScope(kPharmacyId, kBranchId, kTerminalId); }

// The source branch is in upper case and is still accepted as the scope's own branch, unlike in
// the read-back. Of the three quantities the null one is left out of quantities(), while the zero
// is kept, so two remain in their order here.
Json transferItem() {
    return Json{
        {"transferId", "e0000000-0000-4000-8000-000000000005"},
        {"requestNumber", "TR-104"},
        {"category", "OUTGOING"},
        {"headerStatus", "IN_TRANSIT"},
        {"destinationBranchId", "f0000000-0000-4000-8000-000000000006"},
        {"sourceBranchId", "B0000000-0000-4000-8000-000000000002"},
        {"details",
         Json{{"reason", "SHIPPED_NOT_RECEIVED"},
              {"allocationId", nullptr},
              {"heldQuantity", "3.5"},
              {"shippedRemainderQuantity", nullptr},
              {"outstandingQuantity", "0"}}},
    };
}

// A hold must be above zero, with "0.000" refused below, whereas a transfer may report a quantity
// of zero.
Json holdItem() {
    return Json{{"stockId", "10000000-0000-4000-8000-000000000007"},
                {"lotId", "20000000-0000-4000-8000-000000000008"},
                {"heldQuantity", "1"}};
}

// The status, the code and details.reason together mark this as the reconciliation problem; the
// silent cases below change them one at a time.
Json problemBody() {
    return Json{
        {"status", 422},
        {"code", "BUSINESS_RULE_VIOLATION"},
        {"detail", "Reconcile transfers first"},
        {"details",
         Json{{"reason", "COUNT_TRANSFER_RECONCILIATION_REQUIRED"},
              {"blockItems", Json::array({transferItem()})},
              {"holdItems", Json::array({holdItem()})}}},
    };
}

// The status is passed apart from the body so that a test can make the two disagree. The dumped
// text goes along as well, because a problem built without it gives no blockers.
ProblemFailure problem(int status, const Json& body) {
    return ProblemFailure(ProblemDetails::fromJson(status, body, body.dump()));
}

TEST(CountStartBlockers, ReadsTheReconciliationProblem) {
    // Created before the call, so that the check at the end covers what was logged in between.
    const FailureLogCapture log;
    const auto blockers = CountStartBlockers::fromProblem(problem(422, problemBody()), scope());
    ASSERT_TRUE(blockers);
    ASSERT_EQ(blockers->transfers().size(), 1u);
    const CountTransferBlocker& transfer = blockers->transfers()[0];
    EXPECT_EQ(transfer.requestNumber(), "TR-104");
    EXPECT_EQ(transfer.category(), "OUTGOING");
    EXPECT_EQ(transfer.headerStatus(), "IN_TRANSIT");
    EXPECT_EQ(transfer.reason(), "SHIPPED_NOT_RECEIVED");
    EXPECT_FALSE(transfer.allocationId());
    ASSERT_EQ(transfer.quantities().size(), 2u);
    EXPECT_EQ(transfer.quantities()[0].first, "heldQuantity");
    EXPECT_EQ(transfer.quantities()[0].second.toWire(), "3.500000");
    EXPECT_EQ(transfer.quantities()[1].first, "outstandingQuantity");
    ASSERT_EQ(blockers->holds().size(), 1u);
    EXPECT_EQ(blockers->holds()[0].lotId(), "20000000-0000-4000-8000-000000000008");
    EXPECT_EQ(blockers->holds()[0].heldQuantity().toWire(), "1.000000");

    // A missing holdItems means there are no holds and the transfers are still returned. A
    // holdItems that is not a list, tested below, gives no result at all.
    Json withoutHolds = problemBody();
    withoutHolds["details"].erase("holdItems");
    const auto transfersOnly = CountStartBlockers::fromProblem(problem(422, withoutHolds), scope());
    ASSERT_TRUE(transfersOnly);
    EXPECT_EQ(transfersOnly->transfers().size(), 1u);
    EXPECT_TRUE(transfersOnly->holds().empty());
    EXPECT_TRUE(log.entries().empty());
}

TEST(CountStartBlockers, OtherProblemsGiveNoneSilently) {
    const FailureLogCapture log;
    Json otherReason = problemBody();
    otherReason["details"]["reason"] = "COUNT_ALREADY_ACTIVE";
    Json otherCode = problemBody();
    otherCode["code"] = "CONFLICT";
    Json bodyStatus = problemBody();
    bodyStatus["status"] = 409;
    // This counts as some other problem and is passed over in silence; only a faulty item inside a
    // proper list is logged as malformed.
    Json holdsNotList = problemBody();
    holdsNotList["details"]["holdItems"] = "none";
    EXPECT_FALSE(CountStartBlockers::fromProblem(problem(409, problemBody()), scope()));
    EXPECT_FALSE(CountStartBlockers::fromProblem(problem(422, otherCode), scope()));
    EXPECT_FALSE(CountStartBlockers::fromProblem(problem(422, otherReason), scope()));
    EXPECT_FALSE(CountStartBlockers::fromProblem(problem(422, bodyStatus), scope()));
    EXPECT_FALSE(CountStartBlockers::fromProblem(problem(422, holdsNotList), scope()));
    EXPECT_FALSE(CountStartBlockers::fromProblem(ProblemFailure(ProblemDetails::fromJson(422, problemBody())), scope()));
    // Other exception types are taken too, so a caller can hand over a failure without first
    // finding out what it is.
    EXPECT_FALSE(CountStartBlockers::fromProblem(FormatException("not a problem"), scope()));
    EXPECT_TRUE(log.entries().empty());
}

TEST(CountStartBlockers, MalformedBlockersAreLoggedOnce) {
    // The last case has the right status and code but no details, and that is logged, while a
    // different reason in the details is not. It leaves no items to build, so its expected text is
    // not compared.
    const std::vector<NamedMutation> cases{
        {"transfer from another branch",
         [](Json& b) { b["details"]["blockItems"][0]["sourceBranchId"] = kTerminalId; },
         "Foreign Count transfer diagnostic"},
        {"negative outstanding quantity",
         [](Json& b) { b["details"]["blockItems"][0]["details"]["outstandingQuantity"] = "-0.5"; },
         "Negative diagnostic quantity"},
        {"quantity as a number", [](Json& b) { b["details"]["blockItems"][0]["details"]["heldQuantity"] = 3; },
         "Expected string heldQuantity"},
        {"allocation not a UUID", [](Json& b) { b["details"]["blockItems"][0]["details"]["allocationId"] = "a"; },
         "Expected UUID allocationId"},
        {"hold of zero", [](Json& b) { b["details"]["holdItems"][0]["heldQuantity"] = "0.000"; },
         "Invalid Hold diagnostic"},
        {"hold without stock", [](Json& b) { b["details"]["holdItems"][0].erase("stockId"); },
         "Expected string stockId"},
        {"details missing", [](Json& b) { b.erase("details"); }, "Expected object details"},
    };
    for (const NamedMutation& c : cases) {
        Json body = problemBody();
        c.mutate(body);
        // The blocker's own message, which reaches only the log as its type name.
        if (body.contains("details")) {
            const Json& details = body["details"];
            // Builds the blockers directly, transfers before holds, and stops at the first
            // refusal. As each case breaks one field, the message belongs to that field.
            const std::string refusal = formatRefusal([&] {
                for (const Json& item : details.at("blockItems")) {
                    CountTransferBlocker(item, scope());
                }
                for (const Json& item : details.at("holdItems")) {
                    // The braces matter: with parentheses this statement would declare a new
                    // variable called item and build nothing from the JSON. The transfer above has
                    // a second argument and cannot be read that way.
                    CountHoldBlocker{item};
                }
            });
            EXPECT_EQ(refusal, c.expected) << c.fault;
        }
        // Started only after the direct builds and anew for each case, so the single entry
        // expected below comes from fromProblem.
        const FailureLogCapture log;
        EXPECT_FALSE(CountStartBlockers::fromProblem(problem(422, body), scope())) << c.fault;
        const auto entries = log.entries();
        ASSERT_EQ(entries.size(), 1u) << c.fault;
        EXPECT_EQ(entries[0].channel, "tovera.count_start_blockers");
        EXPECT_EQ(entries[0].summary, "FormatException") << c.fault;
    }
}

}  // namespace
}  // namespace tovera
