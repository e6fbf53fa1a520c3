/*
 * These tests feed a recall's echoes back to the Main that applied it and check which ones the
 * feed owner accepts. SetUp commits one recall over two lots and keeps its operation id and first
 * effect. The tests build echo payloads from those, and refusal() runs each one through a feed
 * page and turns the outcome into text. Accepted echoes stay in the same storage, so within a test
 * a later echo is judged against what earlier ones left behind.
 */
#include <gtest/gtest.h>

#include <vector>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/directives/directive_owner_fixture.h"
#include "main_runtime/directives/recall_feed_owner.h"
#include "main_runtime/sync/feed_failures.h"
#include "main_runtime/sync/feed_page.h"
#include "main_runtime/write/required_work_store.h"
#include "protocol/core/decode.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

const std::string kLotA = testUuid(2001);
const std::string kLotB = testUuid(2002);

// A recall applied on a lot of 10 with 2 on hold (8 quarantined) beside an
// untouched lot of 4, whose echoes come back on the feed.
class RecallFeedOwnerTest : public DirectiveOwnerTest {
protected:
    // The base SetUp comes first because the lots, the offer and the scope rest on its storage.
    // Both lots must exist before apply, which takes its stock picture from them. Lot B is wholly
    // on hold (4 of 4), so it has nothing to move, and effect 0 is lot A's.
    void SetUp() override {
        DirectiveOwnerTest::SetUp();
        addLot(kLotA, "10.000000", "2.000000");
        addLot(kLotB, "4.000000", "4.000000");
        work_ = std::make_unique<RemoteRequiredWork>(offer("RECALL", recallPayload()));
        const StoredLocalResult result = apply(*work_);
        operationId_ = result.envelope().id();
        effect_ = syncObject(result.resultJson()).at("application").at("effects").at(0);
    }

    // An empty correlation stands for the recall's own operation id, so the common case needs no
    // argument. The two failure types keep their text in different accessors, reason() and
    // message(). An exception of another type is not caught here and fails the test.
    std::string refusal(const std::string& entity, const std::string& entityId, const Json& payload,
                        const std::string& correlation = "", const std::string& schema = "1",
                        const std::string& operation = "UPSERT") {
        const MainRecallFeedOwner owner(*storage_);
        const BranchChange change = feedChange(scope().branchId(), entity, schema, entityId,
                                               correlation.empty() ? operationId_ : correlation, payload, operation);
        try {
            applyInPage(*storage_, change, [&owner](const BranchChange& c, const FeedTransaction& t) { owner.apply(c, t); });
        } catch (const UnsupportedFeedOwner& failure) {
            return failure.reason();
        } catch (const ToveraFailure& failure) {
            return failure.message();
        }
        return "accepted";
    }

    // Physical stock is written "10" while the lot was added as "10.000000", so an accepted echo
    // also shows that quantities are compared by value, not by spelling.
    Json lotEcho(const std::string& quarantine, const std::string& version) const {
        return Json{{"id", kLotA},
                    {"branch_batch_stock_id", kStock},
                    {"unit_acquisition_cost", "1.5"},
                    {"effective_expiry_date", "2025-03-01"},
                    {"received_at", "2025-01-10T10:00:00+02:00"},
                    {"physical_on_hand_projection", "10"},
                    {"on_hold_projection", "2.000000"},
                    {"quarantine_projection", quarantine},
                    {"row_version", version}};
    }

    // The correlation is the recall's id, while sync_bundle_id ties the movement to the local
    // operation. The quantity is the lot's 10 less the 2 on hold.
    Json movementEcho(const std::string& type) const {
        return Json{{"id", effect_.at("movement_id")},
                    {"pharmacy_id", scope().pharmacyId()},
                    {"inventory_lot_id", kLotA},
                    {"movement_type", type},
                    {"from_bucket", "AVAILABLE"},
                    {"to_bucket", "QUARANTINE"},
                    {"correlation_id", recallPayload().at("recall_id")},
                    {"sync_bundle_id", operationId_},
                    {"base_unit_quantity", "8"},
                    {"occurred_at", "2025-03-01T12:00:00+02:00"}};
    }

    // The request_id here is the same human_request_id that names the BATCH_RECALL_REQUEST echo,
    // which is how the two hashes can be compared.
    Json rootEcho(const std::string& hash) const {
        const Json payload = recallPayload();
        return Json{{"id", payload.at("recall_id")},
                    {"pharmacy_id", scope().pharmacyId()},
                    {"issued_by_user_id", kUser},
                    {"manufacturing_batch_id", kBatch},
                    {"reason", "Contaminated"},
                    {"source_reference", nullptr},
                    {"status", "ACTIVE"},
                    {"request_id", payload.at("human_request_id")},
                    {"request_hash", hash},
                    {"effective_at", "2025-03-01T10:00:00Z"},
                    {"created_at", "2025-03-01T10:00:00Z"},
                    {"updated_at", "2025-03-01T10:00:00Z"}};
    }

    std::optional<Json> kept(const std::string& kind, const std::string& id) {
        const std::optional<std::string> text = document(kind, id);
        return text ? std::optional<Json>(syncObject(*text)) : std::nullopt;
    }

    // Kept for the whole test because the root test stores this same directive later on.
    std::unique_ptr<RemoteRequiredWork> work_;
    std::string operationId_;
    Json effect_;
};

TEST_F(RecallFeedOwnerTest, StockEchoesMustShowTheStockBeforePlusTheEffects) {
    // Lot A had nothing in quarantine and the effect adds 8, so an echo of 7 is refused and one of
    // 8 passes.
    EXPECT_EQ(refusal("INVENTORY_LOT", kLotA, lotEcho("7.000000", "5")),
              "Recall stock projection differs from original complete effect");
    EXPECT_EQ(refusal("INVENTORY_LOT", kLotA, lotEcho("8", "5")), "accepted");
    EXPECT_EQ(kept("INVENTORY_LOT", kLotA)->at("row_version"), "5");
    // Older than the projection already kept: accepted, not written.
    EXPECT_EQ(refusal("INVENTORY_LOT", kLotA, lotEcho("8", "3")), "accepted");
    EXPECT_EQ(kept("INVENTORY_LOT", kLotA)->at("row_version"), "5");

    // The batch stock sums both lots: physical 10 + 4 = 14, on hold 2 + 4 = 6, quarantine 8 + 0 =
    // 8.
    const Json stock{{"id", kStock},
                     {"pharmacy_id", scope().pharmacyId()},
                     {"branch_id", scope().branchId()},
                     {"manufacturing_batch_id", kBatch},
                     {"physical_on_hand_projection", "14"},
                     {"on_hold_projection", "6"},
                     {"quarantine_projection", "8"},
                     {"row_version", "9"}};
    EXPECT_EQ(refusal("BRANCH_BATCH_STOCK", kStock, stock), "accepted");
    // A physical total of 10 counts lot A alone. Its refusal shows that the lot the recall left
    // untouched still belongs in the batch total.
    Json lotOnly = stock;
    lotOnly["physical_on_hand_projection"] = "10";
    EXPECT_EQ(refusal("BRANCH_BATCH_STOCK", kStock, lotOnly),
              "Recall stock projection differs from original complete effect");
}

TEST_F(RecallFeedOwnerTest, EachEchoIsCheckedAgainstItsOwnEffect) {
    const std::string movement = effect_.at("movement_id");
    EXPECT_EQ(refusal("STOCK_MOVEMENT", movement, movementEcho("RECALL_QUARANTINE")),
              "Directive movement differs from original effect");
    EXPECT_EQ(refusal("STOCK_MOVEMENT", movement, movementEcho("RECALL_TO_QUARANTINE")), "accepted");
    // The id is one of the recall's own and the payload is empty, yet the answer concerns
    // ownership and not missing fields: the entity type settles it.
    EXPECT_EQ(refusal("EXPIRY_WRITE_OFF", effect_.at("line_id"), Json::object()),
              "Directive echo belongs to another owner");
    const Json line{{"id", effect_.at("line_id")},
                    {"batch_recall_id", recallPayload().at("recall_id")},
                    {"branch_id", scope().branchId()},
                    {"inventory_lot_id", kLotA},
                    {"quarantine_movement_id", movement},
                    {"terminal_apply_status", "APPLIED"},
                    {"quarantined_quantity", "8.0"}};
    EXPECT_EQ(refusal("BATCH_RECALL_LINE", effect_.at("line_id"), line), "accepted");
    // The payload is the one just accepted, so only the schema in this call, and the TOMBSTONE
    // operation in the next, can cause the refusal.
    EXPECT_EQ(refusal("BATCH_RECALL_LINE", effect_.at("line_id"), line, "", "2"), "Recall feed scope/schema unsupported");
    EXPECT_EQ(refusal("BATCH_RECALL_LINE", effect_.at("line_id"), line, "", "1", "TOMBSTONE"),
              "Recall feed scope/schema unsupported");
}

TEST_F(RecallFeedOwnerTest, ARootBeforeAnyUploadIsJudgedByTheKnownDirective) {
    const std::string recallId = recallPayload().at("recall_id");
    // No local operation was committed under this id, so the echo cannot be matched through its
    // correlation to the stored recall result.
    const std::string unknownOperation = testUuid(2010);
    EXPECT_EQ(refusal("BATCH_RECALL", recallId, rootEcho(std::string(64, 'a')), unknownOperation),
              "Known original Recall authority unavailable");
    // Remembering the directive is the only change between the refused root and the accepted one,
    // so the stored directive is what gives the echo its authority.
    runTask(RequiredWorkStore(*storage_).remember(*work_));
    EXPECT_EQ(refusal("BATCH_RECALL", recallId, rootEcho(std::string(64, 'a')), unknownOperation), "accepted");
    EXPECT_TRUE(kept("BATCH_RECALL", recallId).has_value());

    const std::string requestId = recallPayload().at("human_request_id");
    const Json request{{"request_id", requestId},
                       {"pharmacy_id", scope().pharmacyId()},
                       {"issued_by_user_id", kUser},
                       {"batch_recall_id", recallId},
                       {"request_hash", std::string(64, 'b')},
                       {"created_at", "2025-03-01T10:00:00Z"}};
    // The root accepted above was kept with a hash of 64 'a's, and this request carries 64 'b's.
    // The root has to be accepted first, or there would be no hash to contradict.
    EXPECT_EQ(refusal("BATCH_RECALL_REQUEST", requestId, request, unknownOperation),
              "Recall root/request hashes contradict");
    Json sameHash = request;
    sameHash["request_hash"] = std::string(64, 'a');
    EXPECT_EQ(refusal("BATCH_RECALL_REQUEST", requestId, sameHash, unknownOperation), "accepted");
}

}  // namespace
}  // namespace tovera::test
