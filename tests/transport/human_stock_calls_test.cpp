/*
 * Checks the calls for stock counts, count policies, transfers and warehouse receiving. Two kinds
 * of refusal are kept apart: input the client rejects itself, proven by a request count of zero,
 * and answers it rejects after sending because identity, scope, status or version do not fit.
 * Answers are queued in the order the calls will consume them, and one call may consume two, as
 * sealing followed by approval does. Helpers supply valid rows, so each test has to change only
 * the property it is about.
 */
#include <gtest/gtest.h>

#include "human_calls_fixture.h"
#include "protocol/core/members.h"

namespace tovera::test {
namespace {

using namespace human_sample;

const std::string kCount = "d0000000-0000-4000-8000-000000000004";
const std::string kTerminal = "c0000000-0000-4000-8000-000000000003";
const std::string kTransfer = "f0000000-0000-4000-8000-00000000000f";

Json pendingRow() {
    return {{"id", kCount},          {"count_type", "CYCLE"},     {"status", "PENDING_REVIEW"},
            {"business_date", "2024-05-01"}, {"row_version", "2"}, {"line_count", 12},
            {"pharmacy_id", kPharmacy}, {"branch_id", kBranch}};
}

Json countAnswer(const char* status) {
    return {{"id", kCount},          {"count_type", "CYCLE"},     {"status", status},
            {"business_date", "2024-05-01"}, {"row_version", "7"}, {"pharmacy_id", kPharmacy},
            {"branch_id", kBranch},  {"terminal_id", kTerminal},  {"workflow_version", 2}};
}

// Without a branch the policy belongs to the whole pharmacy. The two timestamps use different
// notations, a space with +02 and a T with Z, and both must be readable for the policy to be
// accepted.
Json policyAnswer(std::optional<std::string> branch, bool active, const char* version = "3") {
    Json policy = {{"id", kOther}, {"pharmacy_id", kPharmacy}, {"branch_id", textOrNull(branch)}};
    policy.update(Json{{"policy", "AUTO_CANCEL"},
                       {"is_active", active},
                       {"configured_by_user_id", kUser},
                       {"row_version", version},
                       {"created_at", "2024-05-01 10:00:00+02"},
                       {"updated_at", "2024-05-01T10:00:00Z"}});
    return policy;
}

class HumanStockCallsTest : public HumanCallsFixture {};

TEST_F(HumanStockCallsTest, PendingCountsAreAtMostAHundredAnsweredWithExactly200) {
    answer({{"counts", Json::array()}});
    Json full = {{"counts", Json::array()}};
    for (int i = 0; i < 100; ++i) full["counts"].push_back(pendingRow());
    answer(full);
    // The list was queued at 100 rows before this adds one more, so the next answer holds 101 and
    // is the first over the limit.
    full["counts"].push_back(pendingRow());
    answer(full);
    // This list is as empty as the first one, which passed; only status 203 differs.
    answer({{"counts", Json::array()}}, 203);
    // The counts key is missing altogether, and openCounts takes that as no open counts.
    answer(Json::object());
    runTask(client_.pendingCounts(login_, kBranch));
    EXPECT_EQ(runTask(client_.pendingCounts(login_, kBranch)).size(), 100u);
    // Covers two answers in turn: the list of 101 rows, then the one with status 203. Both give
    // the same message.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(outcomeOf([&] { runTask(client_.pendingCounts(login_, kBranch)); }).message,
                  "Expected the branch Count list");
    }
    EXPECT_TRUE(runTask(client_.openCounts(login_, kBranch)).empty());
    const std::string branch = "/api/v1/inventory/branches/" + kBranch;
    EXPECT_EQ(line(0), "GET " + branch + "/counts?status=PENDING_REVIEW");
    // The comma between the two statuses goes out unencoded. Index 4 is the fifth request, after
    // four for pending counts.
    EXPECT_EQ(line(4), "GET " + branch + "/counts?status=DRAFT,PENDING_REVIEW");
}

TEST_F(HumanStockCallsTest, ADecisionIsCheckedBeforeSendingAndItsResultAfter) {
    // Fixes the count, branch, version "7" and terminal, so the cases below differ only in
    // decision and reason.
    const auto decide = [&](std::string decision, std::optional<std::string> reason) {
        return outcomeOf([&] {
            runTask(client_.decideCount(login_, kCount, kBranch, decision, "7", kTerminal, reason));
        }).message;
    };
    EXPECT_EQ(decide("REOPEN", std::nullopt), "Invalid Count decision");
    // An empty reason is invalid, but leaving it out is not: the later cancellation without a
    // reason does reach the cloud.
    EXPECT_EQ(decide("CANCEL", ""), "Invalid Count decision");
    EXPECT_EQ(decide("CANCEL", std::string(2001, 'r')), "Invalid Count decision");
    // Version "0" fails while it is being read, so the type of the error is checked here and not a
    // decision message.
    EXPECT_EQ(outcomeOf([&] {
                  runTask(client_.decideCount(login_, kCount, kBranch, "APPROVE", "0", kTerminal, {}));
              }).type,
              "FormatException");
    // None of the four refused decisions was sent, which keeps the answers queued below aligned
    // with the next calls.
    EXPECT_EQ(cloud_.requests().size(), 0u);
    answer(countAnswer("CANCELLED"));
    // Belongs to the second cancellation. The count is the right one, but this status is no result
    // of cancelling, so the decision is refused after sending.
    answer(countAnswer("PENDING_TERMINAL_APPLY"));
    answer(countAnswer("CONFIRMED"));
    // 2000 characters is the longest reason accepted; 2001 was refused above.
    EXPECT_EQ(decide("CANCEL", std::string(2000, 'r')), "accepted");
    EXPECT_EQ(decide("CANCEL", std::nullopt), "Count decision result identity/state differs");
    EXPECT_EQ(decide("APPROVE", std::nullopt), "accepted");
    EXPECT_EQ(line(0), "POST /api/v1/inventory/counts/" + kCount + "/cancel");
    // Without a reason the body carries only the version, as text.
    EXPECT_EQ(body(1), R"({"expected_row_version":"7"})");
    EXPECT_EQ(line(2), "POST /api/v1/inventory/counts/" + kCount + "/approve");
}

TEST_F(HumanStockCallsTest, AReviewNeedsTheAskedCountWithItsLines) {
    Json detail = countAnswer("PENDING_REVIEW");
    answer(detail);
    // An empty array is enough. The first answer is the same count without the lines key, and that
    // one is refused.
    detail["lines"] = Json::array();
    answer(detail);
    EXPECT_EQ(outcomeOf([&] { runTask(client_.countReview(login_, kCount, kBranch)); }).message,
              "Count detail identity/lines differ");
    EXPECT_EQ(runTask(client_.countReview(login_, kCount, kBranch)).status(), "PENDING_REVIEW");
}

TEST_F(HumanStockCallsTest, SealingApprovesOnlyACountPendingReview) {
    // Four answers serve three calls: the first call uses one, the second uses two, and the third
    // uses one. Changing how often a call sends would shift all that follow.
    answer({{"status", "CONFIRMED"}, {"row_version", "5"}});
    answer({{"status", "PENDING_REVIEW"}, {"row_version", 6}});
    answer({{"status", "PENDING_TERMINAL_APPLY"}});
    answer({{"status", "PENDING_TERMINAL_APPLY"}});
    // Sealing already ended in CONFIRMED, so no approval follows and the sealed row is returned.
    EXPECT_EQ(runTask(client_.sealAndApproveCount(login_, kCount, "4", false)).at("status"), "CONFIRMED");
    // Sealing leaves the count in PENDING_REVIEW, so the same call goes on to approve it.
    runTask(client_.sealAndApproveCount(login_, kCount, "5", false));
    // With true the seal is skipped, and the given version "9" goes straight into the approval.
    runTask(client_.sealAndApproveCount(login_, kCount, "9", true));
    const std::string count = "/api/v1/inventory/counts/" + kCount;
    EXPECT_EQ(line(0), "POST " + count + "/seal");
    EXPECT_EQ(body(0), R"({"expected_row_version":"4"})");
    EXPECT_EQ(line(1), "POST " + count + "/seal");
    EXPECT_EQ(line(2), "POST " + count + "/approve");
    // The approval uses version 6 from the seal's answer, not the 5 passed in, and turns the
    // number into text. The old version would no longer describe the sealed count.
    EXPECT_EQ(body(2), R"({"expected_row_version":"6"})");
    EXPECT_EQ(line(3), "POST " + count + "/approve");
    EXPECT_EQ(body(3), R"({"expected_row_version":"9"})");
}

TEST_F(HumanStockCallsTest, PoliciesAreReadAndSetInTheirScope) {
    // A 200 with an empty body means that no policy is set, and the call returns nothing instead
    // of failing.
    cloud_.answer(FakeAnswer::empty(200));
    answer(policyAnswer(kBranch, true));
    answer(policyAnswer(std::nullopt, true));
    answer(policyAnswer(std::nullopt, false));
    answer(policyAnswer(kBranch, true, "5"));
    answer(policyAnswer(kBranch, true, "4"));
    EXPECT_FALSE(runTask(client_.countPolicy(login_, std::nullopt)));
    // The pharmacy's policy was asked for, but the answer belongs to a branch, so its scope does
    // not fit.
    EXPECT_EQ(outcomeOf([&] { runTask(client_.countPolicy(login_, std::nullopt)); }).message,
              "Count policy read scope differs");
    // A branch may be answered with the active policy of its pharmacy.
    EXPECT_TRUE(runTask(client_.countPolicy(login_, kBranch)));
    // The same pharmacy policy is refused once it is inactive, as nothing else differs from the
    // answer before.
    EXPECT_EQ(outcomeOf([&] { runTask(client_.countPolicy(login_, kBranch)); }).message,
              "Count policy read scope differs");
    const CountPolicyRequest request(true, "3", "AUTO_CANCEL");
    // The request expects version 3, so the result must carry 4. The answer with 5 is refused
    // although scope and policy match.
    EXPECT_EQ(outcomeOf([&] { runTask(client_.setCountPolicy(login_, request, kBranch)); }).message,
              "Count policy result differs from requested scope/intent/version");
    EXPECT_EQ(runTask(client_.setCountPolicy(login_, request, kBranch)).rowVersion().value(), 4);
    EXPECT_EQ(line(0), "GET /api/v1/inventory/count-policy");
    EXPECT_EQ(line(2), "GET /api/v1/inventory/branches/" + kBranch + "/count-policy");
    EXPECT_EQ(line(5), "POST /api/v1/inventory/branches/" + kBranch + "/count-policy");
    EXPECT_EQ(body(5), request.rawJson());
}

TEST_F(HumanStockCallsTest, TransferCommandsAreCheckedForRequesterDestinationAndTheirRow) {
    // The pharmacy is the right one, but kRequest stands as the requesting user, and that is not
    // who is signed in.
    const Json transferRequest = {{"pharmacy_id", kPharmacy},
                                  {"source_branch_id", kBranch},
                                  {"destination_branch_id", kOther},
                                  {"request_number", "REQ-1"},
                                  {"requested_by_user_id", kRequest},
                                  {"lines", Json::array({{{"product_ref", {{"kind", "CENTRAL"}, {"id", kCount}}},
                                                          {"packaging_unit_id", kTerminal},
                                                          {"requested_quantity", "1"},
                                                          {"requested_base_quantity", "10"}}})}};
    const StockTransferRequest foreign = StockTransferRequest::fromRaw(WireJson::javascript(transferRequest));
    EXPECT_EQ(outcomeOf([&] { runTask(client_.createStockTransfer(login_, foreign)); }).message,
              "Authenticated same-pharmacy transfer requester required");

    const WarehouseTransferReceiptRequest receipt = WarehouseTransferReceiptRequest::fromRaw(WireJson::javascript(
        Json{{"destination_branch_id", kOther},
             {"receipt_number", "WR-1"},
             {"lines", Json::array({{{"transfer_allocation_id", kCount}, {"received_base_unit_quantity", "2"}}})}}));
    const auto destination = [](const char* type, const char* status) {
        return OwnerBranch::fromJson({{"id", "44444444-4444-4444-8444-44444444444C"},
                                      {"pharmacyId", kPharmacy},
                                      {"code", "W1"},
                                      {"name", "Store"},
                                      {"locationType", type},
                                      {"status", status}});
    };
    // Each destination has one fault: an active retail branch, then a closed warehouse. Both type
    // and status must fit before a receipt is sent.
    for (const OwnerBranch& wrong : {destination("RETAIL_BRANCH", "ACTIVE"), destination("WAREHOUSE", "CLOSED")}) {
        EXPECT_EQ(outcomeOf([&] {
                      runTask(client_.receiveWarehouseStockTransfer(login_, kTransfer, wrong, receipt));
                  }).message,
                  "Active same-pharmacy Warehouse destination required");
    }
    // The foreign requester and both destinations were stopped before any request.
    EXPECT_EQ(cloud_.requests().size(), 0u);

    // The same identifier as kTransfer except for the capital F at both ends. It is refused as
    // foreign, so this comparison heeds letter case.
    answer({{"id", "F0000000-0000-4000-8000-00000000000F"}, {"pharmacy_id", kPharmacy}});
    answer({{"id", kTransfer}, {"pharmacy_id", kPharmacy}});
    // The row equals the one accepted just before; status 201 alone makes the approval fail.
    answer({{"id", kTransfer}, {"pharmacy_id", kPharmacy}}, 201);
    EXPECT_EQ(outcomeOf([&] { runTask(client_.dispatchStockTransfer(login_, kTransfer)); }).message,
              "Foreign transfer action response");
    runTask(client_.approveStockTransfer(login_, kTransfer));
    EXPECT_EQ(outcomeOf([&] { runTask(client_.approveStockTransfer(login_, kTransfer)); }).message,
              "Direct200 transfer action row required");
    EXPECT_EQ(line(0), "POST /api/v1/inventory/transfers/" + kTransfer + "/dispatch");
    EXPECT_EQ(body(0), "{}");
    EXPECT_EQ(line(1), "POST /api/v1/inventory/transfers/" + kTransfer + "/approve");
}

TEST_F(HumanStockCallsTest, ACancellationMustAnswerForThisTransferWithADecidedStatus) {
    const StockTransferCancelRequest request(kRequest, kCount, 1, std::string(64, 'a'), "Wrong branch");
    // A cancellation may end at once or wait for the terminal, so two statuses are accepted.
    // DISPATCHED is no outcome of cancelling, and the right status does not help a row from
    // another pharmacy.
    const struct {
        Json row;
        std::string expected;
    } cases[] = {
        {{{"id", kTransfer}, {"pharmacy_id", kPharmacy}, {"status", "CANCELLED"}}, "accepted"},
        {{{"id", kTransfer}, {"pharmacy_id", kPharmacy}, {"status", "PENDING_TERMINAL_APPLY"}}, "accepted"},
        {{{"id", kTransfer}, {"pharmacy_id", kPharmacy}, {"status", "DISPATCHED"}},
         "Foreign cancellation transfer decision"},
        {{{"id", kTransfer}, {"pharmacy_id", kOther}, {"status", "CANCELLED"}}, "Foreign cancellation transfer decision"},
        {Json::array(), "Direct cancellation transfer row required"},
    };
    // The same request is sent five times, so the outcome depends on the answer alone.
    for (const auto& c : cases) {
        answer(c.row);
        EXPECT_EQ(outcomeOf([&] { runTask(client_.cancelStockTransfer(login_, kTransfer, request)); }).message,
                  c.expected);
    }
    EXPECT_EQ(line(0), "POST /api/v1/inventory/transfers/" + kTransfer + "/cancel");
    EXPECT_EQ(body(0), request.storedText());
}

TEST_F(HumanStockCallsTest, WarehouseReceivingSendsItsBodyInOrder) {
    // The receipt was sent under kRequest but answered with kOther, and the call accepts that.
    answer({{"id", kOther}});
    answer({{"id", kCount}});
    answer({{"id", "batch-1"}});
    // The first argument is absent and adds no key to the body. The lines are passed through as
    // given, here {"q":"1"}.
    runTask(client_.receiveIntoWarehouse(login_, std::nullopt, {Json{{"q", "1"}}}, kRequest, "R-1", kOther, kBranch));
    EXPECT_EQ(runTask(client_.warehouseBatch(login_, kBranch, kOther, "B-7")), kCount);
    // The batch request was sent, but "batch-1" is not a UUID and so cannot be returned as the
    // batch identifier.
    EXPECT_EQ(outcomeOf([&] { runTask(client_.warehouseBatch(login_, kBranch, kOther, "B-7")); }).message,
              "Expected UUID id");
    EXPECT_EQ(line(0), "POST /api/v1/inventory/receipts");
    // The whole body is one string, so moving a key in the client breaks this check even if the
    // JSON means the same.
    EXPECT_EQ(body(0), R"({"id":")" + kRequest + R"(","pharmacy_id":")" + kPharmacy + R"(","receiving_branch_id":")" +
                           kBranch + R"(","supplier_id":")" + kOther + R"(","receipt_number":"R-1","lines":[{"q":"1"}]})");
    EXPECT_EQ(line(1), "POST /api/v1/inventory/branches/" + kBranch + "/batches");
    EXPECT_EQ(body(1), R"({"pharmacy_product_id":")" + kOther + R"(","batch_number":"B-7"})");
}

}  // namespace
}  // namespace tovera::test
