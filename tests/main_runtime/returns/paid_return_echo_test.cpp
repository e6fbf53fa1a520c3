/*
 * Follows a recorded paid return from the Main's outbox to a branch service and back as feed
 * changes. One test runs the routine sync from upload to closed return. The other asks the return
 * service for the changes of the same recorded envelope, spoils one field at a time and hands each
 * change straight to the feed owner, comparing the exact refusal text. Both begin with
 * recordedReturn, since the changes are built from the envelope it stores.
 */
#include "main_runtime/returns/paid_return_feed_owner.h"

#include <gtest/gtest.h>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/returns/paid_return_fixture.h"
#include "main_runtime/returns/paid_return_service.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/sync/feed_failures.h"
#include "main_runtime/sync/feed_page.h"
#include "protocol/core/decode.h"
#include "protocol/sync/branch_change.h"
#include "support/fake_branch_service.h"
#include "support/refusal.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

// Returns of a Main whose routine sync uploads to a stateful branch service
// that applies each upload and echoes the returns it applied.
class PaidReturnEchoTest : public PaidReturnTest {
protected:
    void SetUp() override {
        PaidReturnTest::SetUp();
        returns_.reset();
        branch_ = std::make_unique<FakeBranchService>(cloud_, scope(), activeLogin().token());
        for (const char* list : {"/api/v1/sync/terminal-operations", "/api/v1/sync/source-effects/",
                                 "/api/v1/sync/retail-directives"}) {
            branch_->requiredWork(list, {});
        }
        // The return service reads the test's clock on each call, in microseconds, so its times
        // follow the Main's and a difference of one microsecond can be tested.
        returns_.emplace(cloud_, runtime_->services().storage().scope(), activeLogin().token(), kSession,
                         [this] { return UtcDateTime{std::chrono::microseconds{clock_->now().microseconds()}}; });
        // The lambda looks up returns_ when an upload is echoed, so returns_ must stay filled for
        // as long as uploads can arrive.
        branch_->echoWith([this](const OperationEnvelope& envelope) { return returns_->changes(envelope); });
        // The handler in place is copied into the capture before this one replaces it. Two paths
        // are answered here and every other request goes on to that earlier handler; fetching it
        // inside the body instead would find this lambda again and recurse.
        cloud_.handleWith([services = cloud_.handler()](const RecordedRequest& request) {
            if (request.path() == "/api/v1/sync/full-sync/active") return std::optional(FakeAnswer::json(200, "null"));
            if (request.path() == "/api/v1/sync/retail-directives/catalogue") {
                return std::optional(FakeAnswer::problem(404, "NOT_FOUND", "No directive"));
            }
            return services(request);
        });
    }
    void TearDown() override {
        // The handler goes first, so that no request can reach the return or branch service while
        // they are being destroyed.
        cloud_.handleWith({});
        returns_.reset();
        branch_.reset();
        PaidReturnTest::TearDown();
    }

    // A return of one of two boxes, recorded and waiting for upload.
    StoredLocalResult recordedReturn(std::optional<Json> note = std::nullopt) {
        const std::string orderId = sellBoxes(1, "2");
        // intentOf also installs the quote the cloud will answer with, so it has to come before
        // authorized, and execute comes last because it records what was authorized.
        const PaidReturnIntent intent = intentOf(draftOf(orderId, "1", std::move(note)));
        authorized(intent);
        returnId_ = intent.toJson().at("id");
        return runTask(runtime_->services().paidReturns().execute(returnId_, true));
    }

    // Completes a service row into a full feed change. The correlation id must be that of the
    // recorded operation, because the feed owner looks up the source operation by it and refuses a
    // change whose operation it cannot find.
    Json changeOf(const Json& row, const std::string& correlationId) {
        Json change = row;
        change["id"] = "f0000000-0000-4000-8000-00000000f00d";
        change["branch_id"] = scope().branchId();
        change["branch_revision"] = "1";
        change["operation"] = "UPSERT";
        change["correlation_id"] = correlationId;
        change["created_at"] = "2025-03-01T10:00:00Z";
        return change;
    }

    // Applies one change in a page and gives the failure's message, or "accepted". Only a
    // ToveraFailure becomes text; another exception escapes and fails the test. Accepted changes
    // stay in storage, so later calls see them.
    std::string refusal(const Json& change) {
        const MainPaidReturnFeedOwner owner(runtime_->services().storage());
        try {
            applyInPage(runtime_->services().storage(), BranchChange::fromJson(change),
                        [&owner](const BranchChange& c, const FeedTransaction& t) { owner.apply(c, t); });
        } catch (const ToveraFailure& failure) {
            return failure.message();
        }
        return "accepted";
    }

    std::unique_ptr<FakeBranchService> branch_;
    std::string returnId_;
};

TEST_F(PaidReturnEchoTest, RoutineSyncUploadsTheReturnAndItsEchoClosesIt) {
    const StoredLocalResult recorded = recordedReturn();
    EXPECT_EQ(errorOf(runTask(runtime_->refresh())), "none");
    EXPECT_EQ(branch_->applied().back(), recorded.envelope().id());
    EXPECT_EQ(stageOf(returnId_), "APPLIED");
    // The stored document is found by the return_id in the recorded result, while the stage above
    // is asked for by the id of the intent.
    const Json intent = syncObject(recorded.resultJson());
    const auto kept = runTask(LocalDocuments::read(runtime_->services().storage(), "SALE_RETURNS",
                                                   intent.at("return_id").get<std::string>()));
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(syncObject(*kept).at("status"), "CONFIRMED");
    EXPECT_FALSE(runTask(runtime_->services().paidReturnWorkflow().hasUnresolved()));
}

TEST_F(PaidReturnEchoTest, EveryEchoedFieldMustBeWhatTheMainSent) {
    const StoredLocalResult recorded = recordedReturn(Json{{"reason", "NOT_NEEDED"}, {"pack", "DAMAGED"}});
    const std::string operation = recorded.envelope().id();
    const std::vector<Json> rows = returns_->changes(recorded.envelope());
    // The countdown runs only on rows of the wanted type, because && stops at a type mismatch.
    // With nth 1 the first STOCK_MOVEMENT row lowers it to 0 and the second is returned. Too few
    // rows give a null Json, which the loop over the cases asserts against.
    const auto rowOf = [&](const std::string& type, int nth = 0) {
        for (const Json& row : rows) {
            if (row.at("entity_type") == type && nth-- == 0) return changeOf(row, operation);
        }
        return Json();
    };
    // Every unedited row must pass first; otherwise a refusal below could come from the row itself
    // and not from the edit.
    for (const Json& row : rows) EXPECT_EQ(refusal(changeOf(row, operation)), "accepted") << row.dump();

    using Edit = std::function<void(Json&)>;
    struct Case {
        const char* fault;
        std::string type;
        int nth;
        Edit edit;
        const char* expected;
    };
    // The cases rely on two STOCK_MOVEMENT rows in a fixed order: number 0 puts the goods back
    // into stock and number 1 writes them off.
    const std::vector<Case> cases{
        {"money written with fewer decimals", "SALE_RETURNS", 0,
         [](Json& c) {
             // Money is compared by value and not by its text: a total such as 12.5000 sent back
             // as 12.5 is still the same amount.
             std::string total = c["payload"]["grand_total"];
             while (total.back() == '0') total.pop_back();
             c["payload"]["grand_total"] = total;
         },
         "accepted"},
        {"another grand total", "SALE_RETURNS", 0, [](Json& c) { c["payload"]["grand_total"] = "0.0001"; },
         "Return money echo differs"},
        {"not confirmed", "SALE_RETURNS", 0, [](Json& c) { c["payload"]["status"] = "DRAFT"; },
         "Return document echo differs"},
        {"confirmed a microsecond later", "SALE_RETURNS", 0,
         [](Json& c) { c["payload"]["confirmed_at"] = "2025-03-01T10:00:00.000001Z"; },
         "Paid return projection time differs"},
        {"a line of another quantity", "RETURN_LINES", 0, [](Json& c) { c["payload"]["sale_quantity"] = "2"; },
         "Return quantity echo differs"},
        {"a line with another tax snapshot", "RETURN_LINES", 0, [](Json& c) { c["payload"]["tax_snapshot"] = Json::array(); },
         "Paid return projection differs from original"},
        {"a tombstone", "RETURN_LINES", 0, [](Json& c) { c["operation"] = "TOMBSTONE"; },
         "Unsupported feed owner: Paid return owner/scope/schema differs"},
        {"schema 3 of the change", "RETURN_LINES", 0, [](Json& c) { c["schema_version"] = "3"; },
         "Unsupported feed owner: Paid return owner/scope/schema differs"},
        {"an allocation of another movement", "RETURN_ALLOCATIONS", 0,
         [](Json& c) { c["payload"]["stock_movement_id"] = testUuid(12345); }, "Return allocation echo differs"},
        {"the return into stock echoed as a write-off", "STOCK_MOVEMENT", 0,
         [](Json& c) { c["payload"]["movement_type"] = "SALE_RETURN_WRITE_OFF"; },
         "Return original restoration movement differs"},
        {"the write-off into another bucket", "STOCK_MOVEMENT", 1,
         [](Json& c) { c["payload"]["to_bucket"] = "QUARANTINE"; }, "Return write-off movement differs"},
        {"a refund of another amount", "REFUNDS", 0, [](Json& c) { c["payload"]["amount"] = "0.0001"; },
         "Return money echo differs"},
        {"an order still closed", "POS_ORDER", 0, [](Json& c) { c["payload"]["status"] = "CLOSED"; },
         "Returned original order echo differs"},
        {"a row of another id", "POS_ORDER", 0, [](Json& c) { c["payload"]["id"] = testUuid(12346); },
         "Original paid-return identity/hash differs"},
        {"an unknown operation", "POS_ORDER", 0, [](Json& c) { c["correlation_id"] = testUuid(12347); },
         "Unsupported feed owner: Paid return source operation missing"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy of its row, so edits never add up.
        Json change = rowOf(c.type, c.nth);
        ASSERT_FALSE(change.is_null()) << c.fault;
        c.edit(change);
        EXPECT_EQ(refusal(change), c.expected) << c.fault;
    }

    const Json allocation = recorded.envelope().payload()["intent"]["lines"][0]["allocations"][0];
    const std::string lotId = allocation["inventory_lot_id"];
    Json lot = changeOf(Json{{"entity_type", "INVENTORY_LOT"}, {"entity_id", lotId}, {"schema_version", "2"},
                             {"payload", {{"id", lotId}, {"physical_on_hand_projection", "5"},
                                          {"on_hold_projection", "2"}, {"quarantine_projection", "4"}}}},
                        operation);
    // With the right parent stock the lot gets as far as the bucket check, where 2 + 4 = 6 exceeds
    // the 5 on hand.
    lot["payload"]["branch_batch_stock_id"] = allocation["branch_batch_stock_id"];
    EXPECT_EQ(refusal(lot), "Return projection buckets invalid") << "5 on hand cannot hold 2 on hold and 4 quarantined";
    // The buckets are still wrong here, yet the ancestry message comes back, so the parent stock
    // is checked before the buckets.
    lot["payload"]["branch_batch_stock_id"] = testUuid(12348);
    EXPECT_EQ(refusal(lot), "Return restored lot ancestry differs");

    Json older = rowOf("SALE_RETURNS");
    older["payload"]["row_version"] = "0";
    Json newer = rowOf("SALE_RETURNS");
    newer["payload"]["row_version"] = "9";
    // The newer version has to be applied first. The older one is then accepted as well, meaning
    // it is passed over without a failure, and only the read below shows that version 9 was kept.
    EXPECT_EQ(refusal(newer), "accepted");
    older["payload"]["row_version"] = "7";
    EXPECT_EQ(refusal(older), "accepted");
    const auto kept = runTask(LocalDocuments::read(runtime_->services().storage(), "SALE_RETURNS",
                                                   older["entity_id"].get<std::string>()));
    EXPECT_EQ(syncObject(*kept).at("row_version"), "9") << "an older echo never replaces a newer projection";
}

}  // namespace
}  // namespace tovera::test
