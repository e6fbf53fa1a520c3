#include "main_runtime/receiving/receipt_intents.h"

#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/main_sale_context.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/json.h"
#include "protocol/core/wire_json.h"

namespace tovera {

std::string receiptContextText(const MainSaleContext& context) {
    return WireJson::javascript(Json{{"actor", context.actor()},
                                     {"origin", context.terminalId()},
                                     {"at", context.at().text()},
                                     {"day", context.businessDate()},
                                     {"opening", context.openingId()},
                                     {"calendar", context.calendarDate()}});
}

std::string freezeReceiptIntent(SqliteConnection& db, const ReceiptIntent& intent,
                                const std::function<std::string()>& newId) {
    auto frozen = db.prepare(
        "SELECT operation_id,schema_version,raw_payload,raw_context FROM local_receipt_intents "
        "WHERE actor_key=? AND request_id=?");
    frozen.bindText(1, intent.actorKey).bindText(2, intent.requestId);
    if (frozen.step()) {
        if (frozen.text(1) != intent.schemaVersion || frozen.text(2) != intent.payloadText ||
            frozen.text(3) != intent.contextText) {
            throw RequestIntentConflict();
        }
        return frozen.text(0);
    }
    std::string operationId = newId();
    db.prepare(
          "INSERT INTO local_receipt_intents(actor_key,request_id,operation_id,schema_version,raw_payload,raw_context) "
          "VALUES(?,?,?,?,?,?)")
        .bindText(1, intent.actorKey)
        .bindText(2, intent.requestId)
        .bindText(3, operationId)
        .bindText(4, intent.schemaVersion)
        .bindText(5, intent.payloadText)
        .bindText(6, intent.contextText)
        .run();
    return operationId;
}

}  // namespace tovera
