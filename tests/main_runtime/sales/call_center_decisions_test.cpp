/*
 * Exercises how the order service decides a Call Center request on this Main: approval with stock
 * allocation, rejection for shortage, and recovery of a decision already made. A test builds a
 * priced order and the matching view from the same lines, passes both to the service, and checks
 * the result, the stored document, the stock and the outbox. An attempt id ties a repeated call to
 * its earlier decision, while a different attempt on a decided order is refused. Refusals are
 * compared by failure type and message.
 */
#include <gtest/gtest.h>

#include <functional>

#include "main_runtime/sales/order_service_fixture.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "support/bundle_receipts.h"

namespace tovera::test {
namespace {

const std::string kCallOrder = countedId(0x7, 5);
const std::string kCallRequest = countedId(0xc, 5);
const std::string kRefresh = countedId(0xc, 6);
const std::string kHash(64, 'a');
// An order id the installed checkpoint already holds, in upper case.
const std::string kCheckpointOrder = countedId(0x7, 6);

// Keys come back in the order the object yields them, and the expected lists are not alphabetical,
// so the comparisons fix the member order as well as the set of members.
std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

std::string upper(std::string text) {
    // The cast is needed because toupper is undefined for a negative char. Digits and hyphens pass
    // through unchanged.
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The cloud service's pending request for the lines, as the call centre asked for them.
Json viewJson(const std::vector<SaleLineRequest>& lines, const std::string& orderId = kCallOrder) {
    Json requested = Json::array();
    for (const SaleLineRequest& line : lines) {
        requested.push_back(Json{{"id", line.id},
                                 {"branch_batch_stock_id", line.stockId},
                                 {"packaging_unit_id", line.packagingUnitId},
                                 {"sale_quantity", line.saleQuantity}});
    }
    // The order and customer ids stand both here and on the surrounding view. A test that alters
    // one of them must alter both places to keep the view consistent in itself.
    const Json intent{{"request_id", kCallRequest}, {"inventory_refresh_id", kRefresh}, {"order_id", orderId},
                      {"customer_id", kCustomer},   {"order_type", "PICK_UP"},         {"lines", requested}};
    return Json{{"id", kCallRequest},     {"main_terminal_id", sample::kTerminalId}, {"order_id", orderId},
                {"customer_id", kCustomer}, {"branch_id", sample::kBranchId},        {"request_hash", kHash},
                {"state", "PENDING"},      {"request", intent},                     {"result", nullptr},
                {"order", nullptr}};
}

// The branch id is read from the view itself, so a case that moves the request to another branch
// still passes two values that agree, and the refusal is left to the service.
CallCenterOrderView viewOf(const Json& view) {
    return CallCenterOrderView(WireJson::javascript(view), stringField(view, "branch_id"));
}

class CallCenterDecisionsTest : public OrderServiceTest {
protected:
    void SetUp() override {
        // The order is put into the seed before the base SetUp runs. Its id goes in upper case
        // while the tests ask for it as countedId gives it, so a difference in letter case must
        // not hide it.
        seed.with("pos.orders", {{"id", upper(kCheckpointOrder)}});
        OrderServiceTest::SetUp();
    }

    // Priced and asked for alike.
    struct Request {
        CommercialOrder order;
        CallCenterOrderView view;
    };
    // Quote and view are built from the same lines and order id. To test a mismatch, build the two
    // separately, as the case table below does.
    Request requestOf(const std::vector<SaleLineRequest>& lines, const std::string& orderId = kCallOrder) {
        return {quote(lines, std::nullopt, orderId), viewOf(viewJson(lines, orderId))};
    }

    StoredLocalResult approve(const Request& asked, std::optional<std::string> attempt = std::nullopt) {
        return runTask(service_->approveRequested(attempt, asked.order, kCounter, asked.view));
    }
    StoredLocalResult reject(const Request& asked, std::optional<std::string> attempt = std::nullopt) {
        return runTask(service_->rejectRequestedShortage(attempt, asked.order, kCounter, asked.view));
    }
    // An empty result means no decision was found for the attempt; it is not a failure.
    std::optional<StoredLocalResult> recovered(const Request& asked, std::optional<std::string> attempt) {
        return runTask(service_->recoverRequestedDecision(attempt, asked.order, kCounter, asked.view));
    }

    // Gives "done" when the request is still open, otherwise the type and message of the failure.
    // The check needs a transaction, so it runs inside a read.
    std::string undecided(const CallCenterOrderView& view) {
        return failureOf([&] {
            return storage_->read([&](StorageTransaction& transaction) {
                service_->requireUndecidedRequestInTransaction(transaction, view);
            });
        });
    }

    // Marks every upload so far as applied by the cloud service.
    void settleUploads() {
        for (const OperationEnvelope& envelope : runTask(storage_->outbox())) {
            // The receipt and the outbox state are written in one job for each operation, so no
            // job leaves an upload marked as applied without its receipt.
            inJob([&](StorageTransaction& transaction) {
                transaction.connection()
                    .prepare("INSERT INTO local_cloud_receipts(operation_id,http_status,status,raw_json) "
                             "VALUES(?,200,'APPLIED',?)")
                    .bindText(1, envelope.id())
                    .bindText(2, WireJson::javascript(receiptEchoing(envelope, "APPLIED")))
                    .run();
                transaction.connection()
                    .prepare("UPDATE local_outbox SET cloud_state='APPLIED' WHERE operation_id=?")
                    .bindText(1, envelope.id())
                    .run();
            });
        }
    }
};

TEST_F(CallCenterDecisionsTest, ARequestIsApprovedAtOnceFirstExpiryFirstAndFoundAgain) {
    const Request asked = requestOf({boxes(1, "2"), strips(2, "1")});
    EXPECT_EQ(undecided(asked.view), "done");
    // The attempt id is kept, because the repeat and the recovery below find the decision by it.
    const std::string attempt = request(1);
    const StoredLocalResult approved = approve(asked, attempt);

    const Json result = Json::parse(approved.resultJson());
    EXPECT_EQ(keysOf(result), (std::vector<std::string>{"order_id", "status", "expected_version",
                                                        "call_center_request_id", "version", "local_state",
                                                        "allocations", "movements"}));
    EXPECT_EQ(result.at("expected_version"), "0");
    EXPECT_EQ(result.at("version"), "1");
    EXPECT_EQ(result.at("call_center_request_id"), kCallRequest);
    // A box holds 20 base units and a strip 10. The two boxes need 40: 20 empty the early lot and
    // 20 come from the middle one. The strip takes the next 10 from the middle lot, which makes a
    // second entry for that lot instead of one of 30.
    const std::vector<std::pair<std::string, std::string>> taken{
        {kEarlyLot, "20.000000"}, {kMiddleLot, "20.000000"}, {kMiddleLot, "10.000000"}};
    ASSERT_EQ(result.at("allocations").size(), taken.size());
    for (std::size_t i = 0; i < taken.size(); ++i) {
        EXPECT_EQ(result.at("allocations").at(i).at("inventory_lot_id"), taken[i].first) << i;
        EXPECT_EQ(result.at("allocations").at(i).at("base_unit_quantity"), taken[i].second) << i;
    }
    // The middle lot gave 20 and 10, which is all of its 30.
    EXPECT_EQ(working(kMiddleLot), "0.000000");

    // The stored order also keeps the approving actor and the attempt id, neither of which appears
    // in the result returned to the caller.
    EXPECT_EQ(keysOf(document(kCallOrder)),
              (std::vector<std::string>{"order_id", "commercial", "version", "call_center_request_hash",
                                        "call_center_inventory_refresh_id", "status", "expected_version",
                                        "call_center_request_id", "local_state", "allocations", "movements",
                                        "approval_actor", "approval_request_id"}));
    EXPECT_EQ(document(kCallOrder).at("approval_request_id"), attempt);
    // The payload carries the day and terminal of the sale but not the local version or
    // local_state, which stay on this Main.
    const Json payload = approved.envelope().payload();
    EXPECT_EQ(keysOf(payload), (std::vector<std::string>{"originating_terminal_id", "occurred_at", "business_date",
                                                         "business_day_opening_id", "order", "lines", "status",
                                                         "call_center_request_id", "allocations", "movements"}));

    // Found again under its attempt, and nothing decides the request a second time.
    EXPECT_EQ(approve(asked, attempt).envelope().id(), approved.envelope().id());
    // Recovery needs the attempt: with it the same result comes back, and without one nothing is
    // found although the order has been decided.
    EXPECT_EQ(recovered(asked, attempt)->resultJson(), approved.resultJson());
    EXPECT_FALSE(recovered(asked, std::nullopt).has_value());
    // A new attempt on the same order is not treated as a repeat, so it fails on the order's
    // identity.
    EXPECT_EQ(failureOf([&] { return service_->approveRequested(request(2), asked.order, kCounter, asked.view); }),
              "StateError: Call Center order identity already exists");
    EXPECT_EQ(failureOf([&] { return service_->rejectRequestedShortage(std::nullopt, asked.order, kCounter,
                                                                      asked.view); }),
              "StateError: Existing or attempted order cannot become precommit rejection");
    EXPECT_EQ(undecided(asked.view), "StateError: A decided Call Center request cannot be re-priced");
    // One upload after two approvals under the same attempt shows that the repeat returned the
    // stored decision and committed nothing.
    EXPECT_EQ(outboxTypes(), (std::vector<std::string>{"ORDER_APPROVAL"}));
}

TEST_F(CallCenterDecisionsTest, OnlyThisMainDecidesACompletePendingRequestOfTodayAsPriced) {
    const std::vector<SaleLineRequest> lines{strips(1, "1")};
    const CommercialOrder order = quote(lines, std::nullopt, kCallOrder);
    // Differs from kCounter in the terminal id alone, so the refusal can come from nothing else.
    const MainSaleContext lanTerminal(kCounter.actor(), countedId(0x2, 9), "2025-03-01", kOpening, "2025-03-01",
                                      kCounter.at());
    // Only the two dates move on to 2 March; the terminal, the opening and the instant stay those
    // of kCounter.
    const MainSaleContext nextDay(kCounter.actor(), sample::kTerminalId, "2025-03-02", kOpening, "2025-03-02",
                                  kCounter.at());
    struct Case {
        std::string fault;
        std::function<void(Json&)> change;
        MainSaleContext context;
        std::optional<std::string> attempt;
        std::string expected;
    };
    // Shared by the first five cases: state, Main, branch, terminal and day are refused with one
    // message, so the case name in the output is what tells them apart.
    const std::string incomplete = "StateError: Complete original current-day request for this Main required";
    const std::vector<Case> cases{
        {"decided already",
         [](Json& v) {
             // The state changes together with a matching result, so the view reads as a request
             // that really was decided.
             v["state"] = "REJECTED";
             v["result"] = {{"request_id", kCallRequest}, {"order_id", kCallOrder}, {"state", "REJECTED"},
                            {"bundle_id", countedId(0xc, 9)}, {"code", "INSUFFICIENT_STOCK"},
                            {"commit_state", "BEFORE_COMMIT"}};
         },
         kCounter, std::nullopt, incomplete},
        {"for another Main", [](Json& v) { v["main_terminal_id"] = countedId(0x2, 9); }, kCounter, std::nullopt,
         incomplete},
        {"of another branch", [](Json& v) { v["branch_id"] = countedId(0x2, 9); }, kCounter, std::nullopt,
         incomplete},
        {"from a LAN terminal", [](Json&) {}, lanTerminal, std::nullopt, incomplete},
        {"priced on another day", [](Json&) {}, nextDay, std::nullopt, incomplete},
        {"another quantity asked", [](Json& v) { v["request"]["lines"][0]["sale_quantity"] = "2"; }, kCounter,
         std::nullopt, "FormatException: Original Call Center requested line differs"},
        {"another customer asked",
         [](Json& v) {
             // Both copies of the customer change, so the view agrees with itself and differs only
             // from the priced order.
             v["customer_id"] = countedId(0x6, 9);
             v["request"]["customer_id"] = countedId(0x6, 9);
         },
         kCounter, std::nullopt, "FormatException: Original Call Center intent differs"},
        {"an attempt that is no UUID", [](Json&) {}, kCounter, "attempt-1", "FormatException: Expected UUID id"},
    };
    for (const Case& row : cases) {
        Json view = viewJson(lines);
        row.change(view);
        // Built outside failureOf, so a view that could not be parsed would fail the test instead
        // of passing for the expected refusal.
        const CallCenterOrderView decided = viewOf(view);
        EXPECT_EQ(failureOf([&] { return service_->approveRequested(row.attempt, order, row.context, decided); }),
                  row.expected)
            << row.fault;
        // Rejection has to meet the same preconditions as approval. These lines would fit the
        // stock, yet the expected failure is still the one about the request, so that check comes
        // before the one on stock.
        EXPECT_EQ(failureOf([&] { return service_->rejectRequestedShortage(row.attempt, order, row.context,
                                                                          decided); }),
                  row.expected)
            << row.fault;
    }
    // None of the refused calls left an upload behind.
    EXPECT_TRUE(outboxTypes().empty());

    // The last step proves that order and context were sound all along: with only the letter case
    // of the Main's id changed, the same request is approved.
    Json upperMain = viewJson(lines);
    upperMain["main_terminal_id"] = upper(sample::kTerminalId);
    EXPECT_EQ(Json::parse(approve({order, viewOf(upperMain)}).resultJson()).at("status"), "APPROVED");
}

TEST_F(CallCenterDecisionsTest, AShortageIsRecordedOnlyWhenSettledAndAFreshAllocationOfEveryLineFails) {
    // 90 tablets in all: four boxes and two strips fit one by one, not together.
    const Request asked = requestOf({boxes(1, "4"), strips(2, "2")});
    // Four boxes are 80 and two strips 20, so together they need 100 of the 90. Each line alone
    // would fit, so the shortage shows only when the lines draw on the same stock in turn.
    EXPECT_EQ(failureOf([&] { return service_->approveRequested(std::nullopt, asked.order, kCounter, asked.view); }),
              "InsufficientFefoStock: InsufficientFefoStock");

    // Leaves an upload that the cloud service has not applied yet. While it is open, the shortage
    // may not be recorded, even though the stock really is too small.
    runTask(service_->open(quote({strips(1, "1")}), kCounter, request(1)));
    EXPECT_EQ(failureOf([&] { return service_->rejectRequestedShortage(std::nullopt, asked.order, kCounter,
                                                                      asked.view); }),
              "UnsettledCallCenterPredecessor: UnsettledCallCenterPredecessor");
    // With the earlier upload applied, the next rejection gets past the predecessor check and is
    // judged on stock.
    settleUploads();

    // Four boxes need 80 and fit, so a fresh allocation succeeds and the rejection is refused.
    const Request fits = requestOf({boxes(1, "4")});
    EXPECT_EQ(failureOf([&] { return service_->rejectRequestedShortage(request(4), fits.order, kCounter,
                                                                      fits.view); }),
              "CallCenterStockNowAvailable: CallCenterStockNowAvailable");
    // The failed approval and both refused rejections added nothing; the one entry is the order
    // opened above.
    EXPECT_EQ(outboxTypes(), (std::vector<std::string>{"ORDER_STATE"}));

    const StoredLocalResult rejected = reject(asked, request(2));
    const Json result = Json::parse(rejected.resultJson());
    // The result names its own envelope as bundle_id, so the expected value has to be read from
    // the envelope.
    EXPECT_EQ(result, (Json{{"request_id", kCallRequest}, {"state", "REJECTED"}, {"order_id", kCallOrder},
                            {"code", "INSUFFICIENT_STOCK"}, {"commit_state", "BEFORE_COMMIT"},
                            {"bundle_id", rejected.envelope().id()}}));
    // The request hash goes out exactly as the view carried it, which links the rejection to the
    // request as it was asked.
    EXPECT_EQ(rejected.envelope().payload(),
              (Json{{"request_id", kCallRequest}, {"request_hash", kHash}, {"order_id", kCallOrder},
                    {"commit_state", "BEFORE_COMMIT"}, {"code", "INSUFFICIENT_STOCK"},
                    {"occurred_at", kCounter.at().text()}, {"business_date", "2025-03-01"},
                    {"business_day_opening_id", kOpening}}));
    // Neither the failed approval nor the rejection keeps stock back, so the early lot still has
    // its full 20.
    EXPECT_EQ(working(kEarlyLot), "20.000000");

    // As with approval, the same attempt returns the first rejection and adds no upload.
    EXPECT_EQ(reject(asked, request(2)).envelope().id(), rejected.envelope().id());
    EXPECT_EQ(recovered(asked, request(2))->resultJson(), rejected.resultJson());
    // A rejection settles the order id for good: a later approval under a new attempt is refused
    // as well.
    EXPECT_EQ(failureOf([&] { return service_->approveRequested(request(3), asked.order, kCounter, asked.view); }),
              "StateError: Call Center order identity already exists");
    EXPECT_EQ(undecided(asked.view), "StateError: A decided Call Center request cannot be re-priced");
    EXPECT_EQ(outboxTypes(), (std::vector<std::string>{"ORDER_STATE", "CALL_CENTER_ORDER_REJECTION"}));
}

TEST_F(CallCenterDecisionsTest, AnOrderKnownByDocumentCheckpointOrAnyCommandIsNotDecided) {
    const std::vector<SaleLineRequest> lines{strips(1, "1")};
    // The document is keyed by the upper-case id while its body and the request use the id as
    // countedId gives it.
    putDocument("POS_ORDER", upper(countedId(0x7, 7)), {{"id", countedId(0x7, 7)}});
    // Here the order is known through a command of this Main, an ordinary open that has nothing to
    // do with a Call Center request.
    runTask(service_->open(quote(lines, std::nullopt, countedId(0x7, 8)), kCounter, request(1)));
    // Attempts run from 11 to 13, clear of request(1) used above, so no refusal can be confused
    // with the replay of an earlier attempt.
    unsigned long long attempt = 10;
    for (const std::string& orderId : {countedId(0x7, 7), kCheckpointOrder, countedId(0x7, 8)}) {
        const Request asked = requestOf(lines, orderId);
        ++attempt;
        // The check made before pricing and the approval itself both refuse the order, each with
        // its own message.
        EXPECT_EQ(undecided(asked.view), "StateError: A decided Call Center request cannot be re-priced") << orderId;
        EXPECT_EQ(failureOf([&] { return service_->approveRequested(request(attempt), asked.order, kCounter,
                                                                   asked.view); }),
                  "StateError: Call Center order identity already exists")
            << orderId;
    }
}

}  // namespace
}  // namespace tovera::test
