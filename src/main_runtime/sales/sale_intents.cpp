/*
 * Finds or inserts one row of local_sale_intents, keyed by actor and request id, within a single
 * storage transaction.
 */
#include "main_runtime/sales/sale_intents.h"

#include <utility>

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"

namespace tovera {

QCoro::Task<std::string> preparedOperationId(MainStorage& storage, IdMaker newId, std::string actor,
                                             std::string requestId, std::string operationType, Json identity) {
    // Checked before the job reaches storage, so a refused request id leaves no row.
    requireUuidId(requestId);
    // The job owns its texts. The identity goes in as canonical text, the one form that is both
    // stored and compared on a retry.
    auto job = [newId = std::move(newId), actor, requestId, operationType,
                identityText = WireJson::canonical(identity)](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        auto row = db.prepare(
            "SELECT operation_type,identity_json,operation_id FROM local_sale_intents "
            "WHERE actor_key=? AND request_id=?");
        row.bindText(1, actor).bindText(2, requestId);
        if (row.step()) {
            // The operation type and the identity text must both equal the stored ones before the
            // stored id is given back.
            if (row.text(0) != operationType || row.text(1) != identityText) throw RequestIntentConflict();
            return row.text(2);
        }
        // Called just when no row was found, so a retry uses up no new id.
        std::string operationId = newId();
        db.prepare(
              "INSERT INTO local_sale_intents(actor_key,request_id,operation_type,identity_json,operation_id) "
              "VALUES(?,?,?,?,?)")
            .bindText(1, actor)
            .bindText(2, requestId)
            .bindText(3, operationType)
            .bindText(4, identityText)
            .bindText(5, operationId)
            .run();
        return operationId;
    };
    co_return co_await storage.serialized(std::move(job));
}

}  // namespace tovera
