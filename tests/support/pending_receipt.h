#pragma once

#include <string>

#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/json.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {

// The outbox entry of a receipt command at `sequence`.
inline void putReceiptOutboxEntry(SqliteConnection& db, const std::string& operationId, int sequence) {
    db.prepare("INSERT INTO local_outbox(operation_id,local_sequence,envelope) VALUES(?,?,?)")
        .bindText(1, operationId)
        .bindText(2, std::to_string(sequence))
        .bindBlob(3, "{}")
        .run();
}

// A row the receipt command recorded, under its own id.
inline void putReceiptRow(SqliteConnection& db, const std::string& kind, const Json& row,
                          const std::string& operationId) {
    db.prepare("INSERT INTO local_receipt_metadata(kind,id,raw_json,operation_id) VALUES(?,?,?,?)")
        .bindText(1, kind)
        .bindText(2, row.at("id").get<std::string>())
        .bindText(3, WireJson::javascript(row))
        .bindText(4, operationId)
        .run();
}

// A row a receipt command recorded that the installed checkpoint does not hold
// yet: the command's outbox entry at `sequence` and the row under its own id.
inline void putPendingReceipt(SqliteConnection& db, const std::string& kind, const Json& row,
                              const std::string& operationId, int sequence) {
    putReceiptOutboxEntry(db, operationId, sequence);
    putReceiptRow(db, kind, row, operationId);
}

}  // namespace tovera::test
