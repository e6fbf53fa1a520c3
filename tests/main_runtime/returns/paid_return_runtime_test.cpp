#include <gtest/gtest.h>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/returns/paid_return_fixture.h"
#include "main_runtime/returns/paid_return_service.h"
#include "main_runtime/returns/paid_return_workflow.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/stored_local_result.h"
#include "protocol/core/decode.h"
#include "protocol/core/problem_details.h"
#include "support/event_loop_wait.h"
#include "support/refusal.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

template <typename Failure = ToveraFailure>
std::string refused(const std::function<void()>& step) {
    return refusalOf<Failure>(step);
}

class PaidReturnRuntimeTest : public PaidReturnTest {
protected:
    Json orderDocument(const std::string& orderId) {
        const auto text = runTask(LocalDocuments::read(runtime_->services().storage(), "MAIN_LOCAL_ORDER", orderId));
        return syncObject(*text);
    }
    std::string lotQuantity(const std::string& lotId) {
        return runTask(runtime_->services().storage().workingQuantity(lotId)).toWire();
    }
    MainPaidReturnService& service() { return runtime_->services().paidReturns(); }
    PaidReturnWorkflow& workflow() { return runtime_->services().paidReturnWorkflow(); }
};

TEST_F(PaidReturnRuntimeTest, ACashReturnIsRecordedOnceWithItsStockAndTheOrderMarked) {
    const std::string orderId = sellBoxes(1, "3");
    const OriginalReturnSale before = sale(orderId);
    EXPECT_EQ(before.status(), "CLOSED");
    EXPECT_EQ(before.priorGrandTotal(), "0.0000");
    EXPECT_EQ(before.data().at("prior_lines"), Json::object());
    EXPECT_EQ(before.data().at("prior_account_refund"), "0.0000");

    const PaidReturnIntent intent = intentOf(draftOf(orderId, "1"));
    const Json intentJson = intent.toJson();
    const std::string returnId = intentJson.at("id");
    const Json& allocation = intentJson.at("lines").at(0).at("allocations").at(0);
    const std::string lot = allocation.at("inventory_lot_id");
    const std::string lotBefore = lotQuantity(lot);
    EXPECT_EQ(intentJson.at("refund_method"), "CASH");
    EXPECT_TRUE(intentJson.at("refund_id").is_string());
    EXPECT_FALSE(allocation.contains("write_off_movement_id"));

    authorized(intent);
    EXPECT_EQ(stageOf(returnId), "AUTHORIZED");
    EXPECT_EQ(refused<UnsupportedError>([&] { runTask(service().execute(returnId, false)); }),
              "Operator-confirmed CASH refund recording required");
    EXPECT_EQ(stageOf(returnId), "AUTHORIZED") << "nothing is claimed before the operator confirms";

    const StoredLocalResult recorded = runTask(service().execute(returnId, true));
    const Json result = syncObject(recorded.resultJson());
    EXPECT_EQ(result.at("status"), "COMMITTED_LOCALLY");
    EXPECT_EQ(result.at("return_id"), intentJson.at("return_id"));
    EXPECT_EQ(result.at("refund_amount"), returns_->preparation(returnId)->at("quote").at("grand_total"));
    EXPECT_EQ(stageOf(returnId), "COMMITTED_PENDING_UPLOAD");
    const std::vector<OperationEnvelope> sent = returnsInOutbox();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].operation().schemaVersion(), "2");
    EXPECT_EQ(sent[0].id(), intentJson.at("event_id"));
    EXPECT_EQ(compareDecimals(lotQuantity(lot), lotBefore), 1) << "the returned box is back in its lot";
    const Json order = orderDocument(orderId);
    EXPECT_EQ(order.at("status"), "RETURNED_PARTIALLY");
    EXPECT_EQ(order.at("latest_return_id"), intentJson.at("return_id"));

    const StoredLocalResult again = runTask(service().execute(returnId, true));
    EXPECT_EQ(again.resultJson(), recorded.resultJson());
    EXPECT_EQ(returnsInOutbox().size(), 1u) << "a retry writes nothing again";
    EXPECT_EQ(returns_->callsOf("authorize"), 2) << "one authorization and the claim's re-confirmation";

    const OriginalReturnSale after = sale(orderId);
    EXPECT_EQ(after.status(), "RETURNED_PARTIALLY");
    EXPECT_EQ(after.priorGrandTotal(), result.at("refund_amount"));
    EXPECT_EQ(after.data().at("prior_lines").at(intentJson.at("lines").at(0).at("original_order_line_id").get<std::string>())
                  .at("returned_quantity"),
              "1.000000");
    EXPECT_TRUE(runTask(workflow().hasUnresolved()));
    EXPECT_EQ(refused([&] { intentOf(draftOf(orderId, "1")); }), "accepted") << "the draft itself may be built";
    EXPECT_EQ(refused([&] { runTask(workflow().retain(intentOf(draftOf(orderId, "1")))); }),
              "Original order has an unresolved local return");
}

TEST_F(PaidReturnRuntimeTest, TheLastPartialReturnMarksTheOrderFullyReturnedAndRoundsCumulatively) {
    const std::string orderId = sellBoxes(1, "3");
    const std::string grand = sale(orderId).grandTotal();
    BigInteger refunded = 0;
    for (int n = 1; n <= 3; ++n) {
        const PaidReturnIntent intent = intentOf(draftOf(orderId, "1"));
        const std::string returnId = intent.toJson().at("id");
        authorized(intent, n);
        const Json result = syncObject(runTask(service().execute(returnId, true)).resultJson());
        refunded += Money(result.at("refund_amount").get<std::string>()).units();
        // The cloud applied it, so the order is free for its next return.
        returns_->apply(returnId);
        runTask(workflow().recover(returnId));
        EXPECT_EQ(stageOf(returnId), "APPLIED");
    }
    EXPECT_EQ(moneyText(refunded), grand) << "three thirds refund exactly what was paid";
    EXPECT_EQ(orderDocument(orderId).at("status"), "RETURNED_FULLY");
    EXPECT_EQ(sale(orderId).status(), "RETURNED_FULLY");
    EXPECT_EQ(refused([&] { intentOf(draftOf(orderId, "1")); }), "One original paid order and positive portions required");
    EXPECT_FALSE(runTask(workflow().hasUnresolved()));
}

TEST_F(PaidReturnRuntimeTest, AnOpenedPackGoesBackAndIsWrittenOffAgainUnderVersionTwo) {
    const std::string orderId = sellBoxes(1, "2");
    const PaidReturnIntent intent = intentOf(draftOf(orderId, "1", Json{{"reason", "SIDE_EFFECTS"}, {"pack", "OPENED"}}));
    const Json allocation = intent.toJson().at("lines").at(0).at("allocations").at(0);
    ASSERT_TRUE(allocation.contains("write_off_movement_id"));
    const std::string lot = allocation.at("inventory_lot_id");
    const std::string lotBefore = lotQuantity(lot);
    const std::string returnId = intent.toJson().at("id");
    authorized(intent);
    runTask(service().execute(returnId, true));
    EXPECT_EQ(lotQuantity(lot), lotBefore) << "back in and written off again";
    const Json payload = returnsInOutbox().at(0).payload();
    EXPECT_TRUE(payload.at("movements").at(0).contains("write_off_occurred_at"));
    EXPECT_EQ(payload.at("local_result").at("outcome"), "COMMITTED");
}

}  // namespace
}  // namespace tovera::test
