/*
 * Ties a receipt request to one operation id, so a retried commit reuses the id of the first
 * attempt. The actor and request id are the key, and the schema version, payload text and context
 * text stored beside the id must match on every later use. commitReceiptIntent runs that binding
 * as its own serialized storage step and only then hands the body to BranchWriter under the bound
 * id. The same rows, joined to the outbox, later give the receipts that are committed but not yet
 * incorporated.
 */
#include "main_runtime/receiving/receipt_intents.h"

#include <limits>

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/main_sale_context.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"

namespace tovera {

Json receiptIdentityContext(const MainSaleContext& context) {
    return Json{{"actor", context.actor()},
                {"origin", context.terminalId()},
                {"at", context.at().text()},
                {"day", context.businessDate()},
                {"opening", context.openingId()},
                {"calendar", context.calendarDate()}};
}

// freezeReceiptIntent compares this text exactly, so changing the key order or a value's format
// here makes a retry of an already frozen request conflict.
std::string receiptContextText(const MainSaleContext& context) {
    return WireJson::javascript(receiptIdentityContext(context));
}

// Reads the keys receiptIdentityContext writes; a key renamed in one must be renamed in the other,
// and rows already frozen keep the old name.
MainSaleContext receiptContextOf(const Json& kept) {
    const std::string origin = stringField(kept, "origin");
    const std::string opening = stringField(kept, "opening");
    requireUuidId(origin);
    requireUuidId(opening);
    return MainSaleContext(stringField(kept, "actor"), origin, stringField(kept, "day"), opening,
                           stringField(kept, "calendar"), ProtocolInstant::parse(stringField(kept, "at")));
}

std::string freezeReceiptIntent(SqliteConnection& db, const ReceiptIntent& intent,
                                const std::function<std::string()>& newId) {
    auto frozen = db.prepare(
        "SELECT operation_id,schema_version,raw_payload,raw_context FROM local_receipt_intents "
        "WHERE actor_key=? AND request_id=?");
    frozen.bindText(1, intent.actorKey).bindText(2, intent.requestId);
    if (frozen.step()) {
        // Text is compared, not parsed JSON: a payload that differs only in spacing or key order
        // counts as a different request.
        if (frozen.text(1) != intent.schemaVersion || frozen.text(2) != intent.payloadText ||
            frozen.text(3) != intent.contextText) {
            throw RequestIntentConflict();
        }
        return frozen.text(0);
    }
    // Reached only when no row exists, so a retry never draws a second id.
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

std::vector<Json> committedReceiptPayloads(SqliteConnection& db, std::optional<std::int64_t> through) {
    auto metadata = db.prepare("SELECT incorporated_sequence FROM main_metadata WHERE id=1");
    // Without a metadata row the floor is 0, and every positive outbox sequence counts as not yet
    // incorporated.
    const ProtocolInt64 incorporated = ProtocolInt64::parse(metadata.step() ? metadata.text(0) : std::string("0"));
    // The join leaves out intents frozen for a commit that never reached the outbox. The casts
    // make the comparison numeric; as text, "10" would sort before "9".
    auto intents = db.prepare(
        "SELECT i.raw_payload FROM local_receipt_intents i JOIN local_outbox o ON o.operation_id=i.operation_id "
        "WHERE CAST(o.local_sequence AS INTEGER)>? AND CAST(o.local_sequence AS INTEGER)<=?");
    // The lower bound is exclusive and the upper inclusive: incorporated 5 with through 8 gives
    // sequences 6, 7 and 8.
    intents.bindInt64(1, incorporated.value()).bindInt64(2, through.value_or(std::numeric_limits<std::int64_t>::max()));
    std::vector<Json> payloads;
    while (intents.step()) payloads.push_back(syncObject(intents.text(0)));
    return payloads;
}

QCoro::Task<StoredLocalResult> commitReceiptIntent(MainStorage& storage, LeaseCheck leaseCheck,
                                                   std::function<std::string()> newId, ReceiptIntent intent,
                                                   std::string operation, CommitBody body) {
    // The intent is captured by copy because its fields are read again after the await.
    auto freeze = [intent, newId](StorageTransaction& transaction) {
        return freezeReceiptIntent(transaction.connection(), intent, newId);
    };
    const std::string operationId = co_await storage.serialized(std::move(freeze));
    MainCommitIntent commit{intent.requestId, intent.actorKey, operationId,
                            SupportedOperation::parse(operation, intent.schemaVersion),
                            Json{{"raw_payload", intent.payloadText}, {"raw_context", intent.contextText}}};
    BranchWriter writer(storage, std::move(leaseCheck));
    StoredLocalResult result = co_await writer.commit(std::move(commit), std::move(body));
    co_return result;
}

}  // namespace tovera
