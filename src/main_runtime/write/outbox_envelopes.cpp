/*
 * Restores an outbox envelope by operation id and keeps the latest one attached to its connection,
 * reading and restoring the blob only when the id or the row's sequence differs from the kept one.
 */
#include "main_runtime/write/outbox_envelopes.h"

#include <string>

#include "main_runtime/storage/sqlite_connection.h"

namespace tovera {
namespace {

struct LastOutboxEnvelope {
    std::string operationId;
    std::string localSequence;
    std::shared_ptr<const OperationEnvelope> envelope;
};

}  // namespace

std::shared_ptr<const OperationEnvelope> outboxEnvelope(SqliteConnection& db, std::string_view operationId) {
    // The sequence precedes the envelope in the row, so this read leaves the envelope's pages alone.
    auto row = db.prepare("SELECT local_sequence FROM local_outbox WHERE operation_id=?");
    row.bindText(1, operationId);
    if (!row.step()) return nullptr;
    const std::string sequence = row.text(0);
    LastOutboxEnvelope& last = db.attached<LastOutboxEnvelope>();
    if (last.envelope && last.operationId == operationId && last.localSequence == sequence) return last.envelope;
    // Emptied before the restore, so if that throws, no stale envelope stays behind and the next
    // call reads the row afresh. The slot is filled again only once the envelope is complete.
    last = LastOutboxEnvelope{};
    auto stored = db.prepare("SELECT envelope FROM local_outbox WHERE operation_id=?");
    stored.bindText(1, operationId);
    stored.step();
    auto envelope = std::make_shared<const OperationEnvelope>(OperationEnvelope::restore(stored.blob(0)));
    last = LastOutboxEnvelope{std::string(operationId), sequence, envelope};
    return envelope;
}

}  // namespace tovera
