#include "finished_sales.h"

#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/operation_envelope.h"
#include "support/bundle_receipts.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::bench {
namespace {

using namespace tovera::test;

constexpr int salesPerJob = 5000;
const std::string kAt = "2024-06-01T10:00:00Z";
const std::string kActor = "MAIN_ORDER/bench/MAIN_DEVICE/session/device";

struct SaleRows {
    SqliteStatement document;
    SqliteStatement outbox;
    SqliteStatement request;
    SqliteStatement receipt;
};

// Writes one command of a sale as the write path leaves it, already answered APPLIED.
void writeCommand(SaleRows& rows, std::int64_t sequence, const std::string& type, const Json& payload,
                  const Json& result) {
    const MainStoreScope scope = SeededMainDatabase::scope();
    const OperationEnvelope envelope =
        OperationEnvelope::create(countedId(0xe, sequence), scope.pharmacyId(), scope.branchId(), scope.terminalId(),
                                  ProtocolInt64::parse(std::to_string(sequence)), SupportedOperation::parse(type, "2"),
                                  payload);
    rows.outbox.bindText(1, envelope.id()).bindText(2, std::to_string(sequence)).bindBlob(3, envelope.wireBytes());
    rows.outbox.run();
    rows.outbox.reset();
    rows.request.bindText(1, kActor).bindText(2, countedId(0xd, sequence)).bindText(3, "hash");
    rows.request.bindText(4, WireJson::javascript(result)).bindText(5, envelope.id()).run();
    rows.request.reset();
    rows.receipt.bindText(1, envelope.id()).bindText(2, WireJson::javascript(receiptEchoing(envelope, "APPLIED")));
    rows.receipt.run();
    rows.receipt.reset();
}

void writeSale(SaleRows& rows, std::int64_t sale) {
    const std::string order = countedId(0x7, sale);
    const std::string line = countedId(0x8, sale);
    const std::string allocation = countedId(0x9, sale);
    const std::string movement = countedId(0xa0, sale);
    const std::string commercial = WireJson::javascript(Json{
        {"order", {{"id", order}, {"customer_id", kCustomer}, {"grand_total", "12.5000"}}},
        {"lines", {{{"id", line}, {"branch_batch_stock_id", kCentralStock}, {"base_unit_quantity", "2.000000"}}}}});
    const std::int64_t first = 4 * sale - 3;
    const auto event = [&](const std::string& status) {
        return Json{{"occurred_at", kAt}, {"business_day_opening_id", countedId(0xb, 1)}, {"order", {{"id", order}}},
                    {"status", status}};
    };
    const Json allocations = {{{"id", allocation}, {"order_line_id", line}, {"inventory_lot_id", kEarlyLot},
                               {"stock_movement_id", movement}, {"base_unit_quantity", "2.000000"}}};
    const Json movements = {{{"id", movement}, {"inventory_lot_id", kEarlyLot}, {"occurred_at", kAt}}};
    const std::string approvalId = countedId(0xe, first + 1);
    const Json receipt{{"order_id", order}, {"approval_id", approvalId}, {"closure_id", countedId(0xe, first + 3)},
                       {"captured_total", "12.5000"}, {"overpayment", "0.0000"}, {"closed_at", kAt}};
    writeCommand(rows, first, "ORDER_STATE", event("OPEN"),
                 Json{{"order_id", order}, {"commercial", commercial}, {"status", "OPEN"}, {"version", "1"}});
    writeCommand(rows, first + 1, "ORDER_APPROVAL", event("APPROVED"),
                 Json{{"order_id", order}, {"status", "APPROVED"}, {"version", "2"}, {"allocations", allocations},
                      {"movements", movements}});
    writeCommand(rows, first + 2, "ORDER_PAYMENT", event("PAYMENT"),
                 Json{{"order_id", order}, {"approval_id", approvalId}, {"status", "PAYMENT_PENDING"},
                      {"version", "3"}, {"captured_total", "12.5000"}});
    const Json closed{{"order_id", order},          {"approval_id", approvalId}, {"status", "CLOSED"},
                      {"version", "4"},             {"captured_total", "12.5000"}, {"receipt", receipt}};
    writeCommand(rows, first + 3, "ORDER_CLOSURE", event("CLOSED"), closed);
    Json document{{"order_id", order},          {"commercial", commercial},     {"status", "CLOSED"},
                  {"version", "4"},             {"allocations", allocations},   {"movements", movements},
                  {"approval_actor", kActor},   {"approval_request_id", countedId(0xd, first + 1)},
                  {"approval_id", approvalId},  {"captured_total", "12.5000"},  {"receipt", receipt},
                  {"latest_event_at", kAt},     {"closure_id", countedId(0xe, first + 3)}};
    rows.document.bindText(1, order).bindText(2, WireJson::javascript(document)).run();
    rows.document.reset();
}

}  // namespace

std::string writeFinishedSales(MainStorage& storage, int sales) {
    for (int start = 1; start <= sales; start += salesPerJob) {
        runTask(storage.serialized([start, sales](StorageTransaction& transaction) {
            SqliteConnection& db = transaction.connection();
            SaleRows rows{db.prepare("INSERT INTO local_documents(kind,id,raw_json) VALUES('MAIN_LOCAL_ORDER',?,?)"),
                          db.prepare("INSERT INTO local_outbox(operation_id,local_sequence,envelope,cloud_state) "
                                     "VALUES(?,?,?,'APPLIED')"),
                          db.prepare("INSERT INTO local_requests(actor_key,request_id,intent_hash,result_json,"
                                     "operation_id) VALUES(?,?,?,?,?)"),
                          db.prepare("INSERT INTO local_cloud_receipts(operation_id,http_status,status,raw_json) "
                                     "VALUES(?,201,'APPLIED',?)")};
            for (int sale = start; sale < start + salesPerJob && sale <= sales; ++sale) writeSale(rows, sale);
        }), kLongJob);
    }
    const std::string last = std::to_string(4 * sales);
    runTask(storage.serialized([last](StorageTransaction& transaction) {
        transaction.connection().exec("UPDATE main_metadata SET last_sequence='" + last + "' WHERE id=1");
    }), kLongJob);
    return last;
}

}  // namespace tovera::bench
