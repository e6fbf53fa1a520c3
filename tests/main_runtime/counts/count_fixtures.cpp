/*
 * Lets tests apply count commands to a Main's storage with fixed data in place of the cloud. One
 * helper opens a storage transaction and hands the caller a capability to write as a command
 * application; another builds a starting stock count, wraps it in a command and runs it through
 * the command owner, whose callbacks answer locally. The ids follow from the product number, so a
 * test can find the resulting rows without being told them. The count's detail and its command
 * must agree on version and date, and both are written out here.
 */
#include "main_runtime/counts/count_fixtures.h"

#include "main_runtime/counts/count_command_owner.h"
#include "main_runtime/sample_commands.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/main_transaction.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"

namespace tovera::test {

// Runs the caller's writes inside one serialized storage transaction. The outbox row goes in
// first, under the same operation id and sequence that the capability then carries.
void inCommandApplication(MainStorage& storage, const std::function<void(const MainTransaction&)>& write) {
    // Kept for the whole process, so repeated calls on one storage don't reuse an operation id or
    // sequence: the first call gets 680001 and 1, the second 680002 and 2.
    static int operations = 0;
    const int sequence = ++operations;
    const std::string operationId = testUuid(680000 + sequence);
    // The callback is held by reference, which works because runTask returns only when the
    // transaction has finished.
    runTask(storage.serialized([&write, operationId, sequence](StorageTransaction& transaction) {
        transaction.connection()
            .prepare("INSERT INTO local_outbox(operation_id,local_sequence,envelope) VALUES(?,?,'-')")
            .bindText(1, operationId)
            .bindText(2, std::to_string(sequence))
            .run();
        MainTransaction capability(transaction, SupportedOperation::parse("MAIN_COMMAND_APPLICATION", "1"),
                                   ProtocolInt64::fromValue(sequence), operationId);
        write(capability);
        // Ends the capability as soon as the writes return, so a test that kept a reference can't
        // go on writing through it.
        capability.expire();
    }));
}

// Completes the caller's payload with the identity of the count and then wraps it. The fields set
// here replace any of the same name. They must be set before the envelope is built, because the
// payload goes in twice, as text and as JSON, and the two have to match.
Json countCommand(const MainStoreScope& scope, const std::string& countId, const std::string& commandId, int version,
                  const std::string& action, Json payload, const std::string& state) {
    payload["pharmacy_id"] = scope.pharmacyId();
    payload["branch_id"] = scope.branchId();
    payload["count_id"] = countId;
    // The same version as the row_version in the detail that applyApprovedInitialCount serves.
    payload["count_row_version"] = "4";
    payload["business_date"] = "2025-03-01";
    payload["action"] = action;
    return {{"id", commandId},
            {"pharmacy_id", scope.pharmacyId()},
            {"branch_id", scope.branchId()},
            {"terminal_id", scope.terminalId()},
            {"operation_type", "COUNT"},
            {"aggregate_type", "STOCK_COUNT"},
            {"aggregate_id", countId},
            {"payload_version", version},
            {"payload_hash", std::string(64, 'c')},
            {"payload_text", WireJson::javascript(payload)},
            {"payload", payload},
            {"state", state},
            {"retry_count", 2},
            {"expires_at", "2025-03-01T12:00:00Z"}};
}

std::optional<StoredLocalResult> applyApprovedInitialCount(MainStorage& storage, const MainClock& clock,
                                                           const std::string& countId, const std::string& commandId,
                                                           int products) {
    const MainStoreScope scope = storage.scope();
    // The count as the readback gives it: waiting for the terminal to apply it, at version 4. Its
    // lines are empty; the quantities are in the command's payload.
    const Json detail = {{"id", countId},
                         {"count_type", "INITIAL"},
                         {"status", "PENDING_TERMINAL_APPLY"},
                         {"business_date", "2025-03-01"},
                         {"row_version", "4"},
                         {"pharmacy_id", scope.pharmacyId()},
                         {"branch_id", scope.branchId()},
                         {"terminal_id", scope.terminalId()},
                         {"workflow_version", 2},
                         {"lines", Json::array()}};
    // The owner's id source counts up through this variable by reference, from 698001, so it is
    // declared before the owner and outlives it.
    int ids = 0;
    CountCommandOwner owner(
        storage,
        [detail, scope](std::string) -> QCoro::Task<StockCountReadback> {
            co_return StockCountReadback(WireJson::javascript(detail), scope.pharmacyId(), scope.branchId(),
                                         scope.terminalId());
        },
        [](MainCommandFailureRequest request) -> QCoro::Task<MainCommandFailureResult> {
            // Makes a failure report surface as an error. The co_return below is never reached,
            // but it makes the lambda a coroutine; without it the throw would leave the call
            // itself instead of passing through the task.
            throw StateError("A starting stock count is never reported failed");
            co_return MainCommandFailureResult(Json::object(), request);
        },
        [&ids] { return testUuid(698000 + ++ids); }, clock);
    const Json command =
        countCommand(scope, countId, commandId, 2, "APPLY", initialCountCommand(countId, products));
    const FullSyncTechnicalPermit permit{testUuid(900), testUuid(901), 2};
    return runTask(owner.applyCommand(RemoteRequiredWork::command(WireJson::javascript(command), scope, true), permit));
}

std::string initialLineId(int n) { return testUuid(700000 + n * 10 + 1); }
std::string initialStockId(int n) { return testUuid(700000 + n * 10 + 2); }
std::string initialLotId(int n) { return testUuid(700000 + n * 10 + 4); }
std::string initialMovementId(int n) { return testUuid(700000 + n * 10 + 5); }
std::string initialAllocationId(int n) { return testUuid(700000 + n * 10 + 6); }
std::string initialProductId(int n) { return testUuid(790000 + n); }

// Each product gets one line, one allocation and one manifest item, joined by the ids above. With
// zero products the three lists are empty. The pharmacy, branch and action are left for
// countCommand to add.
Json initialCountCommand(const std::string& countId, int products) {
    Json lines = Json::array();
    Json allocations = Json::array();
    Json items = Json::array();
    for (int n = 1; n <= products; ++n) {
        // Product n is counted at n units, so product 3 has "3.000000". Nothing was expected, so
        // the variance equals the counted quantity.
        const std::string quantity = std::to_string(n) + ".000000";
        lines.push_back({{"id", initialLineId(n)},
                         {"branch_batch_stock_id", initialStockId(n)},
                         {"expected_base_quantity_snapshot", "0.000000"},
                         {"counted_base_quantity", quantity},
                         {"variance_base_quantity", quantity},
                         {"line_status", "COUNTED_POSITIVE"},
                         {"initialization_box_selling_price", "12.5000"}});
        // Brings the line's whole quantity into a new lot, so the allocated amount equals the
        // variance.
        allocations.push_back({{"id", initialAllocationId(n)},
                               {"stock_count_line_id", initialLineId(n)},
                               {"movement_id", initialMovementId(n)},
                               {"direction", "IN"},
                               {"is_new_lot", true},
                               {"branch_batch_stock_id", initialStockId(n)},
                               {"allocated_base_quantity", quantity},
                               {"inventory_lot_id", initialLotId(n)},
                               {"unit_acquisition_cost", "1.2500"},
                               {"effective_expiry_date", "2030-11-15"},
                               {"expiry_precision", "DAY"},
                               {"original_expiry_value", "2030-11-15"}});
        // Describes the same lot as the allocation, and source_line_id holds the allocation's id,
        // not the count line's. Cost and price are the same amounts written shorter, 1.25 for
        // 1.2500 and 12.5 for 12.5000, so they match by value but not as text.
        const Json lot = {{"source_line_id", initialAllocationId(n)},
                          {"branch_batch_stock_id", initialStockId(n)},
                          {"manufacturing_batch_id", testUuid(700000 + n * 10 + 3)},
                          {"inventory_lot_id", initialLotId(n)},
                          {"stock_movement_id", initialMovementId(n)},
                          {"opening_quantity", quantity},
                          {"unit_acquisition_cost", "1.25"},
                          {"box_selling_price", "12.5"},
                          {"effective_expiry_date", "2030-11-15"},
                          {"expiry_precision", "DAY"},
                          {"original_expiry_value", "2030-11-15"}};
        // With a single lot per product, the total is that lot's opening quantity.
        items.push_back({{"pharmacy_product_id", initialProductId(n)},
                         {"catalog_scope", "PHARMACY"},
                         {"total_opening_quantity", quantity},
                         {"lots", Json::array({lot})}});
    }
    return {{"count_id", countId},
            {"business_date", "2025-03-01"},
            {"lines", std::move(lines)},
            {"allocations", std::move(allocations)},
            {"initialization_manifest", {{"items", std::move(items)}}}};
}

}  // namespace tovera::test
