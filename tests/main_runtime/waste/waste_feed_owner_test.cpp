/*
 * Feeds the Main the service's echoes of waste work and checks which ones its feed owner accepts.
 * A test usually commits a waste or a cancellation through the command path first, then sends
 * changes correlated with the id of the resulting envelope. The owner compares each echo with what
 * that commit stored, so expected payloads are built from the committed result and from the
 * manifest's hash. Without a local commit, only echoes that imply no stock effect get through.
 * Both paths work on the same storage, which is why the order of commit and echo matters.
 */
#include "main_runtime/waste/waste_feed_owner.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "main_runtime/sync/feed_failures.h"
#include "main_runtime/sync/feed_page.h"
#include "main_runtime/waste/waste_command_fixture.h"
#include "main_runtime/write/feed_transaction.h"
#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

// Keeps a feed owner on the storage the inherited command helpers write to, so an echo meets the
// effects and documents that apply() left there.
class WasteFeedTest : public WasteCommandTest {
protected:
    void SetUp() override {
        WasteCommandTest::SetUp();
        feeds_ = std::make_unique<MainWasteFeedOwner>(*storage_);
    }

    // The failure message of the change, or "accepted".
    std::string echo(const std::string& type, const std::string& entityId, const std::string& correlation,
                     const Json& payload) {
        const BranchChange change = feedChange(scope().branchId(), type, "1", entityId, correlation, payload);
        try {
            // The change runs inside a feed page's transaction, as the owner needs one to write
            // its projection. Only ToveraFailure is turned into text; another exception ends the
            // test.
            applyInPage(*storage_, change,
                        [this](const BranchChange& c, const FeedTransaction& t) { feeds_->apply(c, t); });
        } catch (const ToveraFailure& failure) {
            return failure.message();
        }
        return "accepted";
    }

    // Commits the fixture's Waste of 6; its envelope id and movement.
    StoredLocalResult applied() {
        // value() throws when the command yields no result, so a test can't go on with echoes of a
        // waste that was not committed.
        std::optional<StoredLocalResult> result = apply(commandWork(kCommand, manifestObject(), 1));
        return std::move(result.value());
    }

    // The movement id is read from the first effect of the committed result, because a confirmed
    // waste or a movement echo has to name that same movement.
    static std::string movementOf(const StoredLocalResult& result) {
        return syncObject(result.resultJson())["application"]["effects"][0]["movement_id"];
    }

    // The default row version 2 is newer than the checkpoint's version 1, so the quantity is
    // really compared. An echo with version 1 is passed over.
    static Json lotEcho(const std::string& physical, const std::string& rowVersion = "2") {
        Json lot = SeededMainDatabase::lot(kLot, kStock, "2026-09-30", physical);
        lot["pharmacy_id"] = scope().pharmacyId();
        lot["branch_id"] = scope().branchId();
        lot["row_version"] = rowVersion;
        return lot;
    }

    // Hold and quarantine are zero here, so the whole physical quantity counts as available until
    // a test changes those buckets.
    static Json stockEcho(const std::string& physical) {
        return Json{{"id", kStock},
                    {"pharmacy_id", scope().pharmacyId()},
                    {"branch_id", scope().branchId()},
                    {"manufacturing_batch_id", kBatch},
                    {"box_selling_price", nullptr},
                    {"row_version", "2"},
                    {"physical_on_hand_projection", physical},
                    {"on_hold_projection", "0.000000"},
                    {"quarantine_projection", "0.000000"}};
    }

    // The hash parameter is Json so that it can also be null. The original hash is that of the
    // default manifest, so this echo fits only a waste made from manifestObject() without
    // arguments.
    static Json cancellationEcho(const std::string& status, const Json& cancellationHash) {
        return Json{{"id", kCancellation},
                    {"waste_id", kWaste},
                    {"pharmacy_id", scope().pharmacyId()},
                    {"branch_id", scope().branchId()},
                    {"terminal_id", scope().terminalId()},
                    {"original_operation_id", kCommand},
                    {"original_payload_hash", WireJson::canonicalHash(manifestObject())},
                    {"cancellation_operation_id", kCancelCommand},
                    {"cancellation_payload_hash", cancellationHash},
                    {"status", status},
                    {"requested_by_user_id", kUser},
                    {"reason", "Counted again"},
                    {"created_at", "2025-03-01T09:30:00Z"},
                    {"resolved_at", "2025-03-01T10:00:02Z"}};
    }

    std::unique_ptr<MainWasteFeedOwner> feeds_;
};

TEST_F(WasteFeedTest, AWasteThisMainNeverAppliedIsProjectedOnlyWhileItCannotHaveTouchedStock) {
    // A correlation id that no local envelope carries, which makes the echoes below unowned.
    const std::string none = testUuid(1130);
    EXPECT_EQ(echo("WASTE_OPERATION", kWaste, none, wasteObject("PENDING")), "accepted");
    EXPECT_TRUE(document("WASTE_OPERATION", kWaste));
    EXPECT_EQ(echo("WASTE_OPERATION", kWaste, none, wasteObject("CONFIRMED", "6.000000", testUuid(1131))),
              "Unsupported feed owner: Confirmed Waste requires original Main application");

    // A voided cancellation without its operation fields claims no link to Main work and is
    // projected. The executed one below keeps them and is refused.
    Json voided = cancellationEcho("VOIDED", nullptr);
    for (const char* key : {"original_operation_id", "original_payload_hash", "cancellation_operation_id",
                            "cancellation_payload_hash", "terminal_id"}) {
        voided.erase(key);
    }
    EXPECT_EQ(echo("WASTE_CANCELLATION", kCancellation, none, voided), "accepted");
    EXPECT_EQ(echo("WASTE_CANCELLATION", kCancellation, none, cancellationEcho("EXECUTED", std::string(64, 'c'))),
              "Unsupported feed owner: Unowned Waste cancellation cannot settle Main work");
    // The payload is empty, yet the refusal is about the missing operation: ownership is settled
    // before the movement's fields matter.
    EXPECT_EQ(echo("STOCK_MOVEMENT", testUuid(1132), none, Json::object()),
              "Unsupported feed owner: Waste echo lacks original Main operation");
}

TEST_F(WasteFeedTest, TheEchoesOfAnAppliedWasteMatchItsApplicationAndTheLotAsOfItsSequence) {
    const StoredLocalResult result = applied();
    const std::string envelope = result.envelope().id();
    const std::string movement = movementOf(result);
    const std::string hash = WireJson::canonicalHash(manifestObject());
    // The envelope id serves as application id and as correlation, and the movement list has to
    // hold exactly what the commit produced.
    const Json application{{"application_id", envelope},
                           {"command_id", kCommand},
                           {"outcome", "APPLIED"},
                           {"applied_retry_count", 1},
                           {"movement_ids", Json::array({movement})}};
    const Json command{{"id", kCommand},
                       {"application_id", envelope},
                       {"state", "ACKNOWLEDGED"},
                       {"payload_version", 1},
                       {"payload_hash", hash}};
    const Json stockMovement{{"id", movement},
                             {"pharmacy_id", scope().pharmacyId()},
                             {"inventory_lot_id", kLot},
                             {"movement_type", "WASTE_OUT"},
                             {"from_bucket", "AVAILABLE"},
                             {"to_bucket", "OUTSIDE"},
                             {"base_unit_quantity", "6.000000"},
                             {"correlation_id", kWaste},
                             {"sync_bundle_id", envelope},
                             {"occurred_at", "2025-03-01T10:00:00Z"}};
    EXPECT_EQ(echo("MAIN_COMMAND_APPLICATION", envelope, envelope, application), "accepted");
    EXPECT_EQ(echo("TERMINAL_APPLY_OPERATION", kCommand, envelope, command), "accepted");
    EXPECT_EQ(echo("WASTE_OPERATION", kWaste, envelope, wasteObject("CONFIRMED", "6.000000", movement)), "accepted");
    EXPECT_EQ(echo("STOCK_MOVEMENT", movement, envelope, stockMovement), "accepted");
    // The lot held 40.000000 and the waste took 6.000000, so 34.000000 is the one quantity that
    // fits this envelope.
    EXPECT_EQ(echo("INVENTORY_LOT", kLot, envelope, lotEcho("34.000000")), "accepted");
    EXPECT_EQ(echo("BRANCH_BATCH_STOCK", kStock, envelope, stockEcho("34.000000")), "accepted");
    EXPECT_EQ(syncObject(*document("WASTE_OPERATION", kWaste))["status"], "CONFIRMED");
    EXPECT_TRUE(document("INVENTORY_LOT", kLot));

    struct Case {
        std::string type;
        std::string id;
        Json payload;
        std::string expected;
    };
    // The refused payloads are copies of accepted ones with a single fact altered, so each refusal
    // can be traced to that fact.
    Json otherMovements = application;
    otherMovements["movement_ids"] = Json::array();
    // An empty string is a different value from the notes in the accepted echo; it does not pass
    // as absent notes.
    Json emptyNotes = wasteObject("CONFIRMED", "6.000000", movement);
    emptyNotes["notes"] = "";
    Json otherQuantity = stockMovement;
    otherQuantity["base_unit_quantity"] = "5.000000";
    // 30.000000 on hold and 5.000000 in quarantine make 35.000000, more than the 34.000000
    // physically there. The stock id is a new one, so the row accepted above plays no part.
    Json overHeld = stockEcho("34.000000");
    overHeld["on_hold_projection"] = "30.000000";
    overHeld["quarantine_projection"] = "5.000000";
    overHeld["id"] = testUuid(1133);
    Json failedState = command;
    failedState["state"] = "FAILED";
    // All rows run under the waste's own envelope. The voided cancellation is refused because that
    // envelope holds a waste and no cancellation. The lot row carries version 3, so its 35.000000
    // is compared with the expected 34.000000.
    const std::vector<Case> cases{
        {"MAIN_COMMAND_APPLICATION", envelope, otherMovements, "Waste application result echo differs"},
        {"TERMINAL_APPLY_OPERATION", kCommand, failedState, "Waste command echo differs"},
        {"WASTE_OPERATION", kWaste, wasteObject("CONFIRMED", "6.000000", testUuid(1134)),
         "Waste operation echo differs from original decision"},
        {"WASTE_OPERATION", kWaste, emptyNotes, "Waste operation echo differs from original decision"},
        {"WASTE_CANCELLATION", kCancellation, cancellationEcho("VOIDED", hash), "Waste cancellation echo differs"},
        {"STOCK_MOVEMENT", movement, otherQuantity, "Waste movement echo differs"},
        {"INVENTORY_LOT", kLot, lotEcho("35.000000", "3"), "Waste projection differs from original local boundary"},
        {"BRANCH_BATCH_STOCK", testUuid(1133), overHeld, "Invalid Waste projection buckets"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.type + " " + row.expected);
        EXPECT_EQ(echo(row.type, row.id, envelope, row.payload), row.expected);
    }

    // The installed checkpoint already holds this version of the lot: nothing is written.
    exec("DELETE FROM local_documents WHERE kind='INVENTORY_LOT'");
    // 20.000000 matches neither the quantity before the waste nor the one after it, so acceptance
    // shows that the quantity of an old version is not compared.
    EXPECT_EQ(echo("INVENTORY_LOT", kLot, envelope, lotEcho("20.000000", "1")), "accepted");
    // The accepted echo earlier in this test had stored this document; with it deleted first, a
    // wrong write would show.
    EXPECT_FALSE(document("INVENTORY_LOT", kLot));

    // The very movement echo accepted above is refused once its local effect is gone: the proof is
    // the stored effect, not the envelope alone.
    exec("DELETE FROM local_effects WHERE effect_id='" + movement + "'");
    EXPECT_EQ(echo("STOCK_MOVEMENT", movement, envelope, stockMovement), "Waste movement lacks original local proof");
}

TEST_F(WasteFeedTest, AVoidedCancellationEchoesACancelledWasteWithoutStock) {
    // The original waste is cancelled at the service and was not applied here, so its cancellation
    // resolves as VOIDED with no stock to restore.
    service_.commands[kCommand] = commandWork(kCommand, manifestObject(), 1, 0, "CANCELLED");
    const Json cancel = commandWork(kCancelCommand, cancelObject(manifestObject()), 2);
    const StoredLocalResult result = apply(cancel).value();
    const std::string envelope = result.envelope().id();
    EXPECT_EQ(echo("WASTE_OPERATION", kWaste, envelope, wasteObject("CANCELLED")), "accepted");
    EXPECT_EQ(echo("WASTE_CANCELLATION", kCancellation, envelope, cancellationEcho("VOIDED", cancel["payload_hash"])),
              "accepted");
    // Only the status differs from the accepted echo. EXECUTED would claim that the original had
    // already taken stock.
    EXPECT_EQ(echo("WASTE_CANCELLATION", kCancellation, envelope,
                   cancellationEcho("EXECUTED", cancel["payload_hash"])),
              "Waste cancellation echo differs");
    // 40.000000 is the untouched quantity, and still the echo is refused: a voided cancellation
    // moves nothing, so a lot echo under its envelope is wrong whatever it says.
    EXPECT_EQ(echo("INVENTORY_LOT", kLot, envelope, lotEcho("40.000000")),
              "Cancellation must not emit stock projections");
}

// The waste is applied before it is cancelled, so two envelopes exist and each echo must be
// correlated with the right one.
TEST_F(WasteFeedTest, AnExecutedCancellationKeepsTheOriginalMovementAndAcknowledgesTheOriginalAsCancelled) {
    const StoredLocalResult original = applied();
    const std::string movement = movementOf(original);
    service_.commands[kCommand] = commandWork(kCommand, manifestObject(), 1, 0, "CANCELLED");
    // The cancellation reads the waste as the service holds it, still CONFIRMED and naming the
    // movement of the first commit.
    service_.waste = wasteObject("CONFIRMED", "6.000000", movement);
    const Json cancel = commandWork(kCancelCommand, cancelObject(manifestObject()), 2);
    const StoredLocalResult result = apply(cancel).value();
    // This echo comes under the cancellation's envelope but keeps the original movement id, since
    // cancelling does not replace the movement that took the stock.
    EXPECT_EQ(echo("WASTE_OPERATION", kWaste, result.envelope().id(), wasteObject("CONFIRMED", "6.000000", movement)),
              "accepted");
    // The command echo belongs to the original envelope. Its state is CANCELLED where a plain
    // applied waste has ACKNOWLEDGED, and the executed cancellation makes that acceptable.
    const Json cancelled{{"id", kCommand},
                         {"application_id", original.envelope().id()},
                         {"state", "CANCELLED"},
                         {"payload_version", 1},
                         {"payload_hash", WireJson::canonicalHash(manifestObject())}};
    EXPECT_EQ(echo("TERMINAL_APPLY_OPERATION", kCommand, original.envelope().id(), cancelled), "accepted");
}

}  // namespace
}  // namespace tovera::test
