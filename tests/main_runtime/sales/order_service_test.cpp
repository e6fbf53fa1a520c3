/*
 * Drives the order service through opening, editing, approving and declining, and checks the
 * stored document, the outbox and the lot quantities after each path. A command names the version
 * it expects and carries a request id; success stores a new state and queues one envelope, and a
 * refusal must leave all three as they were. Approval also takes stock from the lots, the earliest
 * expiry first. The seeded stock is 90 tablets in lots of 20, 30 and 40; a strip is 10 tablets and
 * a box is 20.
 */
#include "main_runtime/sales/order_service.h"

#include <gtest/gtest.h>

#include "main_runtime/sales/order_number.h"
#include "main_runtime/sales/order_service_fixture.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/write_failures.h"

namespace tovera::test {
namespace {

TEST_F(OrderServiceTest, AnOrderOpensIsEditedNumberedAndApprovedFirstExpiryFirst) {
    // The number is allocated for this order beforehand, under a request id apart from those of
    // the commands. The open and the edit both quote it, since an edit may not change the number.
    const std::string number =
        runTask(MainOrderNumbers(*storage_).allocate(kBranchCode, "2025-03-01", kOrder, request(9)));
    const StoredLocalResult opened = runTask(service_->open(quote({strips(1, "1")}, number), kCounter, request(1)));
    EXPECT_EQ(Json::parse(opened.resultJson()).at("version"), "1");

    // Two boxes take the 20 tablets of the earliest lot and 20 of the next; the strip takes 10 more of that one.
    const CommercialOrder edited = quote({boxes(1, "2"), strips(2, "1")}, number);
    const StoredLocalResult edit = runTask(service_->edit(edited, kCounter, "1", request(2)));
    // The whole result is compared as text, so the order of its keys is pinned too.
    EXPECT_EQ(edit.resultJson(), WireJson::javascript(Json{{"order_id", kOrder},
                                                           {"commercial", edited.storedText()},
                                                           {"status", "OPEN"},
                                                           {"expected_version", "1"},
                                                           {"version", "2"},
                                                           {"local_state", "COMMITTED_PENDING_UPLOAD"}}));

    // The expected version is "2" because opening made version 1 and the edit version 2; approval
    // makes 3.
    const StoredLocalResult approval = runTask(service_->approve(kCounter, "2", kOrder, request(3)));
    const Json result = Json::parse(approval.resultJson());
    EXPECT_EQ(result.at("status"), "APPROVED");
    EXPECT_EQ(result.at("version"), "3");
    // An order line that spans lots gets one allocation per lot, and a lot can serve several
    // lines: the middle lot appears under both.
    const std::vector<std::tuple<std::string, std::string, std::string>> expected{
        {countedId(0x9, 1), kEarlyLot, "20.000000"},
        {countedId(0x9, 1), kMiddleLot, "20.000000"},
        {countedId(0x9, 2), kMiddleLot, "10.000000"}};
    ASSERT_EQ(result.at("allocations").size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Json& allocation = result.at("allocations").at(i);
        const Json& movement = result.at("movements").at(i);
        EXPECT_EQ(allocation.at("order_line_id"), std::get<0>(expected[i])) << i;
        EXPECT_EQ(allocation.at("inventory_lot_id"), std::get<1>(expected[i])) << i;
        EXPECT_EQ(allocation.at("base_unit_quantity"), std::get<2>(expected[i])) << i;
        EXPECT_EQ(allocation.at("unit_cost_snapshot"), "1.5000") << i;
        // Allocations and movements run in parallel, linked by the movement's id.
        EXPECT_EQ(movement.at("id"), allocation.at("stock_movement_id")) << i;
        EXPECT_EQ(movement.at("movement_type"), "SALE_OUT") << i;
        EXPECT_EQ(movement.at("correlation_id"), kOrder) << i;
    }
    // The order takes 2 x 20 + 10 = 50 tablets, exactly the early and middle lots, so the late one
    // keeps its 40.
    EXPECT_EQ(working(kEarlyLot), "0.000000");
    EXPECT_EQ(working(kMiddleLot), "0.000000");
    EXPECT_EQ(working(kLateLot), "40.000000");

    const Json payload = approval.envelope().payload();
    EXPECT_EQ(payload.at("status"), "APPROVED");
    EXPECT_EQ(payload.at("order").at("order_number"), number);
    // The queued envelope must carry the same allocations as the stored result.
    EXPECT_EQ(payload.at("allocations"), result.at("allocations"));
    std::vector<std::string> keys;
    const Json approved = document();
    for (const auto& [key, value] : approved.items()) keys.push_back(key);
    // Approval keeps the six keys that an edit writes and appends four of its own.
    EXPECT_EQ(keys, (std::vector<std::string>{"order_id", "commercial", "status", "expected_version", "version",
                                              "local_state", "allocations", "movements", "approval_actor",
                                              "approval_request_id"}));
    EXPECT_EQ(outboxTypes(), (std::vector<std::string>{"ORDER_STATE", "ORDER_STATE", "ORDER_APPROVAL"}));
}

TEST_F(OrderServiceTest, AReplayReturnsTheStoredResultOnlyForTheSameIntentTerminalAndDay) {
    // The second call returns the stored result and the same envelope, and queues nothing more.
    const StoredLocalResult first = openSample();
    const StoredLocalResult again = openSample();
    EXPECT_EQ(again.resultJson(), first.resultJson());
    EXPECT_EQ(again.envelope().id(), first.envelope().id());
    EXPECT_EQ(outboxTypes().size(), 1u);

    // Same actor and request id, but the context differs in its second id, so this is a conflict
    // and not a replay.
    const MainSaleContext reopened = contextOf(kCounter.actor(), countedId(0x4, 2));
    const MainSaleContext otherActor = contextOf("LAN/" + countedId(0x2, 7));
    EXPECT_EQ(failureOf([&] { return service_->open(quote({strips(1, "1")}), reopened, request(1)); }),
              "RequestIntentConflict: RequestIntentConflict");
    // A request id is tied to its content and to its command: another quantity conflicts, and so
    // does a decline under the same id.
    EXPECT_EQ(failureOf([&] { return service_->open(quote({strips(1, "2")}), kCounter, request(1)); }),
              "RequestIntentConflict: RequestIntentConflict");
    EXPECT_EQ(failureOf([&] { return service_->decline(kCounter, "1", kOrder, request(1)); }),
              "RequestIntentConflict: RequestIntentConflict");
    // Request ids belong to an actor. For another actor request(1) is new, so the call gets as far
    // as the check that the order already exists.
    EXPECT_EQ(failureOf([&] { return service_->open(quote({strips(1, "1")}), otherActor, request(1)); }),
              "StateError: Order already exists; use explicit versioned edit");
    EXPECT_EQ(outboxTypes().size(), 1u);
}

TEST_F(OrderServiceTest, VersionsAndStatesRefuseWhatMovedOn) {
    openSample();
    // The order is at version 1, so a caller expecting 2 is refused, for an edit and an approval
    // alike.
    EXPECT_EQ(failureOf([&] { return service_->edit(quote({strips(1, "2")}), kCounter, "2", request(2)); }),
              "StateError: Order changed before state update");
    EXPECT_EQ(failureOf([&] { return service_->approve(kCounter, "2", kOrder, request(3)); }),
              "StateError: Order changed before approval");
    // The version is right here, so the refusal is about the number: the order was opened without
    // one, and adding one counts as a change.
    EXPECT_EQ(failureOf([&] { return service_->edit(quote({strips(1, "2")}, "CAI01-20250301-000001"), kCounter,
                                                    "1", request(4)); }),
              "StateError: State edit cannot change the original order number");
    const StoredLocalResult declined = runTask(service_->decline(kCounter, "1", kOrder, request(5)));
    // The replay still expects version 1, which the decline has moved past. It succeeds because a
    // stored result is looked up before the version is checked.
    EXPECT_EQ(runTask(service_->decline(kCounter, "1", kOrder, request(5))).resultJson(), declined.resultJson());
    // A declined order takes neither another decline nor an approval; both get the same message as
    // a stale version.
    EXPECT_EQ(failureOf([&] { return service_->decline(kCounter, "2", kOrder, request(6)); }),
              "StateError: Order changed before state update");
    EXPECT_EQ(failureOf([&] { return service_->approve(kCounter, "2", kOrder, request(7)); }),
              "StateError: Order changed before approval");
    EXPECT_EQ(failureOf([&] { return service_->edit(quote({strips(1, "1")}, std::nullopt, countedId(0x7, 2)),
                                                    kCounter, "1", request(8)); }),
              "StateError: Known local order required");
    // The opening and the one decline were queued; the replay and the refusals added nothing.
    EXPECT_EQ(outboxTypes(), (std::vector<std::string>{"ORDER_STATE", "ORDER_STATE"}));
}

TEST_F(OrderServiceTest, ALineTheStockCannotCoverApprovesNothing) {
    // 90 tablets in all: four boxes leave ten for the second line, which asks for twenty.
    runTask(service_->open(quote({boxes(1, "4"), strips(2, "2")}), kCounter, request(1)));
    try {
        runTask(service_->approve(kCounter, "1", kOrder, request(2)));
        FAIL() << "approved";
    } catch (const InsufficientFefoStock& shortage) {
        // The shortage is reported for the line that failed, not for the order: its 20 tablets
        // against the 10 left after the first line's 80.
        EXPECT_EQ(shortage.requested().toWire(), "20.000000");
        EXPECT_EQ(shortage.available().toWire(), "10.000000");
    }
    EXPECT_EQ(document().at("status"), "OPEN");
    // What the first line had taken is undone as well, so the early lot is back at its full 20.
    EXPECT_EQ(working(kEarlyLot), "20.000000");
    EXPECT_EQ(outboxTypes().size(), 1u);
}

TEST_F(OrderServiceTest, APriceTheBranchChangedBeforeTheQuoteRefusesTheCommand) {
    // The quote must come before the price change is stored, so that it still carries the old
    // price of 50.
    const CommercialOrder order = quote({boxes(1, "1")});
    putDocument("LOT_PRICE_CHANGE", "p1",
                {{"id", "p1"}, {"branch_batch_stock_id", kCentralStock}, {"old_price", "50.0000"},
                 {"new_price", "60.0000"}, {"row_version", "5"}, {"applied_at", "2025-03-01T08:00:00Z"},
                 {"changed_at", "2025-03-01T08:00:00Z"}});
    EXPECT_EQ(failureOf([&] { return service_->open(order, kCounter, request(1)); }),
              "StateError: Commercial price differs from authoritative BOX pricing");
    // The price is checked before anything is written: there is no order and nothing in the
    // outbox.
    EXPECT_TRUE(document().is_null());
    EXPECT_TRUE(outboxTypes().empty());
}

TEST_F(OrderServiceTest, ASecondApprovalOfTheSameVersionIsBoundToTheFirst) {
    openSample();
    const StoredLocalResult first = runTask(service_->approve(kCounter, "1", kOrder, request(2)));
    const MainSaleContext other = contextOf("LAN/" + countedId(0x2, 7));
    // Another actor with a new request id approves the version that is already approved. It gets
    // the first approval's result and envelope instead of a refusal.
    const StoredLocalResult bound = runTask(service_->approve(other, "1", kOrder, request(3)));
    EXPECT_EQ(bound.resultJson(), first.resultJson());
    EXPECT_EQ(bound.envelope().id(), first.envelope().id());
    // The bound request can itself be replayed with the same answer.
    EXPECT_EQ(runTask(service_->approve(other, "1", kOrder, request(3))).resultJson(), first.resultJson());
    EXPECT_EQ(outboxTypes(), (std::vector<std::string>{"ORDER_STATE", "ORDER_APPROVAL"}));
    // One strip left the lot once: 20 - 10 = 10.
    EXPECT_EQ(working(kEarlyLot), "10.000000");
}

TEST_F(OrderServiceTest, AnApprovalReviewedAtAnOlderVersionIsRefused) {
    openSample();
    runTask(service_->edit(quote({strips(1, "2")}), kCounter, "1", request(2)));
    runTask(service_->approve(kCounter, "2", kOrder, request(3)));
    // The order was approved from version 2. A caller who reviewed version 1 saw other contents,
    // so it is refused rather than given the stored approval.
    EXPECT_EQ(failureOf([&] { return service_->approve(kCounter, "1", kOrder, request(4)); }),
              "StateError: Approval review version differs");
    EXPECT_EQ(outboxTypes(), (std::vector<std::string>{"ORDER_STATE", "ORDER_STATE", "ORDER_APPROVAL"}));
}

TEST_F(OrderServiceTest, ALotWithoutVerifiedBaselineBlocksItsStockEvenWhenFefoWouldNotTakeIt) {
    openSample();
    // The strip needs 10 tablets and the early lot has 20, so the late lot would not be touched;
    // its missing baseline still stops the approval.
    inJob([](StorageTransaction& transaction) {
        transaction.connection().prepare("DELETE FROM stock_baselines WHERE lot_id=?").bindText(1, kLateLot).run();
    });
    EXPECT_EQ(failureOf([&] { return service_->approve(kCounter, "1", kOrder, request(2)); }),
              "StateError: Approval lot has no verified baseline");
    EXPECT_EQ(document().at("status"), "OPEN");
}

TEST_F(OrderServiceTest, ApprovalJudgesExpiryByThePharmacyCalendarDate) {
    openSample();
    // The business day is still open after the pharmacy's calendar passed the early lot's expiry.
    const MainSaleContext pastExpiry(kCounter.actor(), sample::kTerminalId, "2025-03-01", kOpening, "2026-04-01",
                                     kCounter.at());
    const Json result = Json::parse(runTask(service_->approve(pastExpiry, "1", kOrder, request(2))).resultJson());
    ASSERT_EQ(result.at("allocations").size(), 1u);
    EXPECT_EQ(result.at("allocations").at(0).at("inventory_lot_id"), kMiddleLot);
    EXPECT_EQ(working(kEarlyLot), "20.000000");
}

// Ten thousand lots of one tablet each, sold before the three seeded lots.
class OrderAllocationLimitTest : public OrderServiceTest {
protected:
    OrderAllocationLimitTest() {
        // The lots are added in the constructor because SetUp installs the seed, and the
        // constructor runs before it. Their expiry of 2026-01-31 puts them ahead of the seeded
        // lots.
        for (unsigned long long n = 1; n <= 10000; ++n) {
            seed.with("inventory.inventory_lots",
                      SeededMainDatabase::lot(countedId(0x6, n), kCentralStock, "2026-01-31", "1.000000"));
        }
    }
};

TEST_F(OrderAllocationLimitTest, AnApprovalMakesAtMostTenThousandAllocations) {
    // 1,001 strips take the 10,000 single tablets and 10 of the early lot. Ten
    // thousand allocations take a while under the sanitizers on a busy machine.
    const auto bound = std::chrono::minutes(5);
    // 1,001 strips are 10,010 tablets: 10,000 allocations from the single lots and one more from
    // the early lot, which is one over the limit.
    runTask(service_->open(quote({strips(1, "1001")}), kCounter, request(1)), bound);
    EXPECT_EQ(failureOf([&] { return service_->approve(kCounter, "1", kOrder, request(2)); }, bound),
              "FormatException: Approval allocation limit exceeded");
    EXPECT_EQ(document().at("status"), "OPEN");
    // The refused approval leaves the single lots untouched.
    EXPECT_EQ(working(countedId(0x6, 1)), "1.000000");

    // The refusal did not move the version, so the edit still expects "1". With 1,000 strips the
    // order needs exactly 10,000 allocations, which is allowed.
    runTask(service_->edit(quote({strips(1, "1000")}), kCounter, "1", request(3)), bound);
    const Json result =
        Json::parse(runTask(service_->approve(kCounter, "2", kOrder, request(4)), bound).resultJson());
    EXPECT_EQ(result.at("allocations").size(), 10000u);
    // The single lots cover the order in full, so nothing comes from the early lot.
    EXPECT_EQ(working(kEarlyLot), "20.000000");
}

}  // namespace
}  // namespace tovera::test
