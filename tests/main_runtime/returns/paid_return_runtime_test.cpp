/*
 * Runs paid returns through a whole Main runtime and checks what they leave in the order, the
 * lots, the outbox and the stage. The usual path is a sale, a draft made into an intent, an
 * authorization, then execute, which claims the return and commits it locally. A committed return
 * still holds its order until the cloud applies it and recover learns of it, so tests that return
 * twice must go through that step or a cancellation first. Other tests put rows straight into
 * storage or alter the intent to reach the refusals.
 */
#include <gtest/gtest.h>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/returns/paid_return_fixture.h"
#include "main_runtime/returns/paid_return_service.h"
#include "main_runtime/returns/paid_return_workflow.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/storage/stored_local_result.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/operation_envelope.h"
#include "protocol/core/decode.h"
#include "protocol/core/problem_details.h"
#include "support/event_loop_wait.h"
#include "support/refusal.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

// Gives the message of the refusal, or "accepted" when the step goes through, so one comparison
// covers both outcomes. Name a narrower Failure where the type of the refusal matters as well as
// its text.
template <typename Failure = ToveraFailure>
std::string refused(const std::function<void()>& step) {
    return refusalOf<Failure>(step);
}

class PaidReturnRuntimeTest : public PaidReturnTest {
protected:
    // Call this only for an order sold in this runtime, as it expects the document to exist.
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
    // The sale as it stands before any return: no prior lines and zero refunds. It is read again
    // after the return to show what changed.
    const OriginalReturnSale before = sale(orderId);
    EXPECT_EQ(before.status(), "CLOSED");
    EXPECT_EQ(before.priorGrandTotal(), "0.0000");
    EXPECT_EQ(before.data().at("prior_lines"), Json::object());
    EXPECT_EQ(before.data().at("prior_account_refund"), "0.0000");

    const PaidReturnIntent intent = intentOf(draftOf(orderId, "1"));
    const Json intentJson = intent.toJson();
    const std::string returnId = intentJson.at("id");
    // This refers into intentJson, which therefore has to stay alive and unchanged for the rest of
    // the test.
    const Json& allocation = intentJson.at("lines").at(0).at("allocations").at(0);
    const std::string lot = allocation.at("inventory_lot_id");
    const std::string lotBefore = lotQuantity(lot);
    EXPECT_EQ(intentJson.at("refund_method"), "CASH");
    EXPECT_TRUE(intentJson.at("refund_id").is_string());
    EXPECT_FALSE(allocation.contains("write_off_movement_id"));

    authorized(intent);
    EXPECT_EQ(stageOf(returnId), "AUTHORIZED");
    // Without the operator's confirmation execute refuses before it claims, so the same
    // authorization can still be used by the confirmed call below.
    EXPECT_EQ(refused<UnsupportedError>([&] { runTask(service().execute(returnId, false)); }),
              "Operator-confirmed CASH refund recording required");
    EXPECT_EQ(stageOf(returnId), "AUTHORIZED") << "nothing is claimed before the operator confirms";

    const StoredLocalResult recorded = runTask(service().execute(returnId, true));
    const Json result = syncObject(recorded.resultJson());
    EXPECT_EQ(result.at("status"), "COMMITTED_LOCALLY");
    EXPECT_EQ(result.at("return_id"), intentJson.at("return_id"));
    // The refund is the figure of the quote the service keeps for this preparation, not one worked
    // out again by the Main.
    EXPECT_EQ(result.at("refund_amount"), returns_->preparation(returnId)->at("quote").at("grand_total"));
    EXPECT_EQ(stageOf(returnId), "COMMITTED_PENDING_UPLOAD");
    const std::vector<OperationEnvelope> sent = returnsInOutbox();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].operation().schemaVersion(), "2");
    EXPECT_EQ(sent[0].id(), intentJson.at("event_id"));
    // The quantities are wire texts, so they are compared as decimals: as plain text "9.000000"
    // would sort above "10.000000". The result 1 means the lot now holds more than before.
    EXPECT_EQ(compareDecimals(lotQuantity(lot), lotBefore), 1) << "the returned box is back in its lot";
    const Json order = orderDocument(orderId);
    EXPECT_EQ(order.at("status"), "RETURNED_PARTIALLY");
    EXPECT_EQ(order.at("latest_return_id"), intentJson.at("return_id"));

    // Executing a committed return again hands back the stored result word for word. It adds no
    // envelope and does not ask the service for another authorization, which is why the count
    // below stays at two.
    const StoredLocalResult again = runTask(service().execute(returnId, true));
    EXPECT_EQ(again.resultJson(), recorded.resultJson());
    EXPECT_EQ(returnsInOutbox().size(), 1u) << "a retry writes nothing again";
    EXPECT_EQ(returns_->callsOf("authorize"), 2) << "one authorization and the claim's re-confirmation";

    // The sale now counts the return although the cloud has not confirmed it: the local record
    // alone raises the prior refund and the returned quantity, here from nothing to 1.000000.
    const OriginalReturnSale after = sale(orderId);
    EXPECT_EQ(after.status(), "RETURNED_PARTIALLY");
    EXPECT_EQ(after.priorGrandTotal(), result.at("refund_amount"));
    EXPECT_EQ(after.data().at("prior_lines").at(intentJson.at("lines").at(0).at("original_order_line_id").get<std::string>())
                  .at("returned_quantity"),
              "1.000000");
    // COMMITTED_PENDING_UPLOAD still counts as unresolved. A second draft of the order can be
    // built, but retain refuses to store it until the first return is settled.
    EXPECT_TRUE(runTask(workflow().hasUnresolved()));
    EXPECT_EQ(refused([&] { intentOf(draftOf(orderId, "1")); }), "accepted") << "the draft itself may be built";
    EXPECT_EQ(refused([&] { runTask(workflow().retain(intentOf(draftOf(orderId, "1")))); }),
              "Original order has an unresolved local return");
}

TEST_F(PaidReturnRuntimeTest, TheLastPartialReturnMarksTheOrderFullyReturnedAndRoundsCumulatively) {
    const std::string orderId = sellBoxes(1, "3");
    const std::string grand = sale(orderId).grandTotal();
    // Summed in whole money units, so the comparison with the grand total is exact. If each third
    // were rounded alone, a sale of 10.0000 would give back 3.3333 three times, 9.9999 in all, and
    // the test would fail.
    BigInteger refunded = 0;
    for (int n = 1; n <= 3; ++n) {
        // Drafted anew in each pass, because the amounts already returned are part of what the
        // next portion is worked out from.
        const PaidReturnIntent intent = intentOf(draftOf(orderId, "1"));
        const std::string returnId = intent.toJson().at("id");
        authorized(intent, n);
        const Json result = syncObject(runTask(service().execute(returnId, true)).resultJson());
        refunded += Money(result.at("refund_amount").get<std::string>()).units();
        // The cloud applied it, so the order is free for its next return.
        returns_->apply(returnId);
        // The cloud has to apply the return before recover asks about it. Without both steps the
        // order would stay held and the next pass would be refused as unresolved.
        runTask(workflow().recover(returnId));
        EXPECT_EQ(stageOf(returnId), "APPLIED");
    }
    EXPECT_EQ(moneyText(refunded), grand) << "three thirds refund exactly what was paid";
    EXPECT_EQ(orderDocument(orderId).at("status"), "RETURNED_FULLY");
    EXPECT_EQ(sale(orderId).status(), "RETURNED_FULLY");
    // Nothing is left to return, so this time the draft itself is refused. In the test above boxes
    // were left, and the refusal came only from retain.
    EXPECT_EQ(refused([&] { intentOf(draftOf(orderId, "1")); }), "One original paid order and positive portions required");
    EXPECT_FALSE(runTask(workflow().hasUnresolved()));
}

// An opened pack cannot be sold again, so its allocation carries a second movement that takes the
// box out as soon as it has come back.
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
    // One box in and one box out leave the lot where it was before the return, so an unchanged
    // quantity alone would not prove that anything happened. The payload checks below show the
    // write-off in the movement and the committed outcome.
    EXPECT_EQ(lotQuantity(lot), lotBefore) << "back in and written off again";
    const Json payload = returnsInOutbox().at(0).payload();
    EXPECT_TRUE(payload.at("movements").at(0).contains("write_off_occurred_at"));
    EXPECT_EQ(payload.at("local_result").at("outcome"), "COMMITTED");
}

// The same return reaches the Main twice, as replica rows and as its own envelope in the outbox.
// Counting both would double the refund and leave too little to return.
TEST_F(PaidReturnRuntimeTest, AReturnBothConfirmedAndStillInTheOutboxCountsOnceAndAForeignOneStopsTheLoad) {
    const std::string orderId = sellBoxes(1, "3");
    const PaidReturnIntent intent = intentOf(draftOf(orderId, "1"));
    authorized(intent);
    const Json result = syncObject(runTask(service().execute(intent.toJson().at("id"), true)).resultJson());
    const Json line = returns_->preparation(intent.toJson().at("id"))->at("quote").at("lines").at(0);
    const Json allocation = intent.toJson().at("lines").at(0).at("allocations").at(0);
    // The cloud's confirmed copy names the return in capitals.
    const std::string upperReturn = [&] {
        std::string id = result.at("return_id");
        // The cast to unsigned char matters because toupper is undefined for negative char values.
        // With the id in capitals, a plain text comparison would take the two copies for different
        // returns.
        for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return id;
    }();
    const std::string lineId = testUuid(7001);
    runTask(runtime_->services().storage().serialized([&](StorageTransaction& transaction) {
        // One prepared statement serves the three rows. SQLite takes new bindings only once a
        // statement that ran is reset, hence the reset after each run.
        auto insert = transaction.connection().prepare(
            "INSERT INTO local_replica_rows(checkpoint_id,kind,record_key,raw_json) VALUES(?,?,?,?)");
        const auto add = [&](const char* kind, const Json& row) {
            insert.bindText(1, kCheckpoint).bindText(2, kind).bindText(3, WireJson::canonicalHash(row));
            insert.bindText(4, WireJson::javascript(row)).run();
            insert.reset();
        };
        // The rows form a chain: the line names the return in capitals and the allocation names
        // the line. Amounts and quantities are taken from the quote and the intent, so both copies
        // of the return agree on everything but the case of the id.
        add("pos.sale_returns", Json{{"id", upperReturn}, {"original_order_id", orderId},
                                     {"pharmacy_id", scope().pharmacyId()}, {"branch_id", scope().branchId()},
                                     {"status", "CONFIRMED"}, {"grand_total", result.at("refund_amount")}});
        add("pos.return_lines", Json{{"id", lineId}, {"sale_return_id", upperReturn},
                                     {"original_order_line_id", line.at("original_order_line_id")},
                                     {"sale_quantity", line.at("sale_quantity")}, {"line_total", line.at("line_total")}});
        add("pos.return_allocations", Json{{"id", testUuid(7002)}, {"return_line_id", lineId},
                                           {"sale_allocation_id", allocation.at("sale_allocation_id")},
                                           {"base_unit_quantity", allocation.at("base_unit_quantity")}});
    }));
    // Counted once, the line shows 1.000000 returned. Counted twice it would show 2.000000, with
    // twice the refund.
    const OriginalReturnSale counted = sale(orderId);
    EXPECT_EQ(counted.priorGrandTotal(), result.at("refund_amount"));
    EXPECT_EQ(counted.data().at("prior_lines").at(line.at("original_order_line_id").get<std::string>())
                  .at("returned_quantity"),
              "1.000000");
    EXPECT_EQ(counted.data().at("prior_allocations").at(allocation.at("sale_allocation_id").get<std::string>()),
              allocation.at("base_unit_quantity"));

    // This envelope names another order, yet it stops the load of orderId, so a load does not pass
    // over returns that belong elsewhere. It goes in last, because after it the sale can no longer
    // be read in this test.
    runTask(runtime_->services().storage().serialized([&](StorageTransaction& transaction) {
        const Json payload{{"intent", {{"original_order_id", testUuid(7003)}}}, {"quote", Json::object()}};
        const OperationEnvelope foreign =
            OperationEnvelope::create(testUuid(7004), scope().pharmacyId(), scope().branchId(), testUuid(7005),
                                      ProtocolInt64::parse("9999"), SupportedOperation::parse("SALE_RETURN", "2"),
                                      payload);
        transaction.connection()
            .prepare("INSERT INTO local_outbox(operation_id,local_sequence,envelope) VALUES(?,?,?)")
            .bindText(1, foreign.id())
            .bindText(2, "9999")
            .bindBlob(3, foreign.wireBytes())
            .run();
    }));
    EXPECT_EQ(refused<StateError>([&] { sale(orderId); }), "Original return owner scope differs");
}

TEST_F(PaidReturnRuntimeTest, TheServiceRefusesAQuoteTheSaleDoesNotSupportAndVersionsCreditReturns) {
    const std::string orderId = sellBoxes(1, "3");
    PaidReturnIntent intent = intentOf(draftOf(orderId, "1"));
    const OriginalReturnSale original = sale(orderId);
    // The quote has to be set before the return is authorized, as the preparation is priced on the
    // way there. The lambda holds original by reference, so original must outlive the requests
    // that call it.
    returns_->quoteWith([&original](const Json& asked) {
        Json quote = paidQuote(asked, original);
        // Only the tax evidence is changed and the amounts stay right, which shows that execute
        // compares the snapshots and not just the totals.
        quote["lines"][0]["tax_snapshot"] = Json::array({Json{{"rate", "0.5"}}});
        return quote;
    });
    authorized(intent);
    const std::string returnId = intent.toJson().at("id");
    // The failure comes after the claim. The commit is rolled back, and execute itself then
    // cancels the return at the service, which is the one cancel call counted below.
    EXPECT_EQ(refused<StateError>([&] { runTask(service().execute(returnId, true)); }),
              "Return quote differs from original evidence");
    EXPECT_TRUE(returnsInOutbox().empty()) << "the commit rolled back";
    EXPECT_EQ(stageOf(returnId), "CANCELLED") << "a return its sale refuses gives up its claim";
    EXPECT_FALSE(runTask(workflow().hasUnresolved())) << "and no longer holds up the day";
    EXPECT_EQ(returns_->callsOf("cancel"), 1);

    // A cancelled return cannot be executed again, so the order gets a new intent. That is
    // possible at once because the cancellation released the order.
    intent = intentOf(draftOf(orderId, "1"));
    returns_->quoteWith([&original](const Json& asked) {
        Json quote = paidQuote(asked, original);
        // The smallest step at four decimals is enough to move the envelope from version 2 to
        // version 3. The plain quote has no such key.
        quote["account_refund"] = "0.0001";
        return quote;
    });
    authorized(intent, 2);
    runTask(service().execute(intent.toJson().at("id"), true));
    EXPECT_EQ(returnsInOutbox().back().operation().schemaVersion(), "3") << "part of the refund goes to the account";
}

TEST_F(PaidReturnRuntimeTest, AdmissionTiesAReturnToItsDayTerminalLotsAndRecalls) {
    const std::string orderId = sellBoxes(1, "2");
    const Json intent = intentOf(draftOf(orderId, "1")).toJson();
    const MainSaleContext context = runTask(runtime_->mainSaleContext());
    // Checks a changed intent inside a read transaction, so nothing is stored and the cases cannot
    // influence each other.
    const auto admitted = [&](const Json& changed) {
        return refused([&] {
            runTask(runtime_->services().storage().read([&](StorageTransaction& transaction) {
                runtime_->services().verifyPaidReturn(transaction, context, PaidReturnIntent(changed));
            }));
        });
    };
    // Builds a mutation of the first allocation. Key and value are captured by copy because the
    // mutation runs later, from the table; the key must be a literal or live as long.
    const auto allocationEdit = [](const char* key, Json value) {
        return [key, value](Json& i) { i["lines"][0]["allocations"][0][key] = value; };
    };
    // The companion names 7100 as its origin, a recall that is not stored yet. The same value is
    // therefore refused in the first table and accepted in the second.
    const Json companion{{"recall_id", testUuid(7101)}, {"line_id", testUuid(7102)}, {"movement_id", testUuid(7103)},
                         {"origin_recall_id", testUuid(7100)},
                         {"quantity", intent["lines"][0]["allocations"][0]["base_unit_quantity"]}};
    const std::vector<NamedMutation> beforeRecall{
        {"as drafted", [](Json&) {}, "accepted"},
        {"drafted on an earlier day", [](Json& i) { i["business_date"] = "2025-02-28"; },
         "Paid return requires its recorded Main day/opening"},
        {"drafted under another opening", [](Json& i) { i["business_day_opening_id"] = testUuid(7104); },
         "Paid return requires its recorded Main day/opening"},
        {"drafted on another terminal", [](Json& i) { i["originating_terminal_id"] = testUuid(7105); },
         "Paid return requires its recorded Main day/opening"},
        {"a lot of a stock this branch does not have", allocationEdit("branch_batch_stock_id", testUuid(7106)),
         "Original return lot needs installed scoped ancestry"},
        {"a companion without a recall", allocationEdit("recall_companion", companion),
         "Paid return needs exact original active Recall companion"},
    };
    // Each case edits its own copy, so one fault never carries over into the next.
    for (const NamedMutation& c : beforeRecall) {
        Json changed = intent;
        c.mutate(changed);
        EXPECT_EQ(admitted(changed), c.expected) << c.fault;
    }

    // A person recalls the lot's batch, after an automatic recall and a closed one that do not count.
    runTask(runtime_->services().storage().serialized([&](StorageTransaction& transaction) {
        auto insert = transaction.connection().prepare(
            "INSERT INTO local_replica_rows(checkpoint_id,kind,record_key,raw_json) VALUES(?,?,?,?)");
        // The order of the dates is what is tested. The SYSTEM and CLOSED recalls are the oldest,
        // from January, and must be passed over; of the two active HUMAN ones, 7100 of 10 February
        // comes before 7107 of 20 February, so 7100 is the origin a companion must name.
        for (const auto& [id, kind, status, at] :
             {std::tuple{testUuid(7100), "HUMAN", "ACTIVE", "2025-02-10T00:00:00Z"},
              std::tuple{testUuid(7107), "HUMAN", "ACTIVE", "2025-02-20T00:00:00Z"},
              std::tuple{testUuid(7108), "SYSTEM", "ACTIVE", "2025-01-01T00:00:00Z"},
              std::tuple{testUuid(7109), "HUMAN", "CLOSED", "2025-01-01T00:00:00Z"}}) {
            const Json row{{"id", id}, {"manufacturing_batch_id", kCentralBatch}, {"pharmacy_id", scope().pharmacyId()},
                           {"status", status}, {"issuance_kind", kind}, {"effective_at", at}};
            insert.bindText(1, kCheckpoint).bindText(2, "inventory.batch_recalls").bindText(3, WireJson::canonicalHash(row));
            insert.bindText(4, WireJson::javascript(row)).run();
            insert.reset();
        }
    }));
    Json later = companion;
    later["origin_recall_id"] = testUuid(7107);
    // The unchanged draft that was accepted before the recall is refused now, and a companion
    // helps only when it names the earliest recall that counts.
    const std::vector<NamedMutation> underRecall{
        {"no companion", [](Json&) {}, "Paid return needs exact original active Recall companion"},
        {"a companion of the earliest human recall", allocationEdit("recall_companion", companion), "accepted"},
        {"a companion of a later recall", allocationEdit("recall_companion", later),
         "Paid return needs exact original active Recall companion"},
    };
    for (const NamedMutation& c : underRecall) {
        Json changed = intent;
        changed["lines"][0]["allocations"][0].erase("write_off_movement_id");
        c.mutate(changed);
        EXPECT_EQ(admitted(changed), c.expected) << c.fault;
    }
}

}  // namespace
}  // namespace tovera::test
