/*
 * Finds which owner takes a change by looking up the outbox row that its correlation id names and
 * reading that row's operation type. The three routes share this lookup and differ in their order
 * of tests and in what a missing row means: businessFeed refuses the change, while the other two
 * can go on by entity type or to a default owner. The first match hands the change over through
 * deliver. The last type read is kept with the connection for the next echo.
 */
#include "main_runtime/sync/feed_router.h"

#include <optional>
#include <string>
#include <string_view>

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/storage/stored_local_result.h"
#include "main_runtime/sync/feed_applier.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/branch_change.h"
#include "protocol/sync/operation_envelope.h"

namespace tovera {
namespace {

// The outbox row the change echoes. The exact id is found by the key; an id
// in another letter case only by a scan, tried when the exact one is missing.
std::optional<SqliteStatement> correlatedRow(SqliteConnection& db, std::string_view columns,
                                             const std::string& correlationId) {
    // Both passes bind the same id, so with an exact row and a case variant present the exact row
    // wins.
    for (std::string_view match : {"operation_id=?1", "operation_id=?1 COLLATE NOCASE"}) {
        SqliteStatement row = db.prepare("SELECT " + std::string(columns) + " FROM local_outbox WHERE " +
                                         std::string(match) + " LIMIT 1");
        row.bindText(1, correlationId);
        if (row.step()) return row;
    }
    return std::nullopt;
}

// The last operation type read on a connection, kept while its row stands at
// the same sequence: the many echoes of one receipt read its large envelope once.
struct LastCorrelatedType {
    // Spelled as in the outbox, so correlation ids differing only in letter case share the entry.
    std::string operationId;
    std::string localSequence;
    std::string type;
};

// The echoed envelope's operation type alone: the outbox keeps only envelopes
// checked when they were written and never rewrites one, so an echo is routed
// without decoding the whole envelope again.
std::optional<std::string> correlatedType(SqliteConnection& db, const std::string& correlationId) {
    auto row = correlatedRow(db, "operation_id,local_sequence", correlationId);
    if (!row) return std::nullopt;
    std::string operationId = row->text(0);
    std::string sequence = row->text(1);
    LastCorrelatedType& last = db.attached<LastCorrelatedType>();
    // An empty type marks an unused slot; a type that was read is never empty, as the check below
    // rejects it.
    if (!last.type.empty() && last.operationId == operationId && last.localSequence == sequence) return last.type;
    // Cleared before the read, so an envelope that throws leaves no earlier type behind.
    last = LastCorrelatedType{};
    auto typed =
        db.prepare("SELECT json_extract(CAST(envelope AS TEXT),'$.operation_type') FROM local_outbox WHERE operation_id=?");
    typed.bindText(1, operationId);
    typed.step();
    // json_extract gives SQL NULL for a missing member and a number type for a numeric one, so
    // both fail here.
    if (typed.columnType(0) != SqliteColumnType::text || typed.text(0).empty()) {
        throw FormatException("Outbox envelope lacks its operation type");
    }
    last = LastCorrelatedType{std::move(operationId), std::move(sequence), typed.text(0)};
    return last.type;
}

// The whole envelope, for a route that reads its payload.
OperationEnvelope correlatedEnvelope(SqliteConnection& db, const std::string& correlationId) {
    auto row = correlatedRow(db, "envelope", correlationId);
    if (!row) throw StateError("Outbox envelope not found");
    return OperationEnvelope::restore(row->blob(0));
}

using Correlated = std::optional<std::string>;

// What the retained records say a command was; none covers both other operation types and commands
// found under neither name.
enum class CommandKind { none, waste, transfer };

CommandKind commandKindOf(const StorageTransaction& storage, const BranchChange& change, const Correlated& type) {
    // A change without an outbox row compares unequal as well, so the envelope read below has a
    // row to find.
    if (type != "MAIN_COMMAND_APPLICATION") return CommandKind::none;
    const OperationEnvelope envelope = correlatedEnvelope(storage.connection(), change.correlationId());
    const std::string commandId = uuidField(envelope.payload(), "command_id");
    if (storage.recover("MAIN_WASTE_COMMAND", commandId)) return CommandKind::waste;
    if (storage.recover("MAIN_TRANSFER_COMMAND", commandId)) return CommandKind::transfer;
    return CommandKind::none;
}

// An owner not built yet refuses as a key without an owner does.
void deliver(const FeedOwner& owner, const BranchChange& change, const FeedTransaction& transaction) {
    if (!owner) throw UnsupportedFeedOwner(change.ownerKey());
    owner(change, transaction);
}

}  // namespace

MainFeedRouter::MainFeedRouter(MainFeedRouteOwners owners)
    : owners_(std::move(owners)) {}

// Decides by operation type alone; the change's entity type plays no part.
void MainFeedRouter::businessFeed(const BranchChange& change, const FeedTransaction& transaction) const {
    const Correlated correlated = correlatedType(transaction.connection(), change.correlationId());
    if (!correlated) throw UnsupportedFeedOwner("Business echo lacks retained original Main owner");
    const std::string& type = *correlated;
    if (type == "SALE_RETURN") return deliver(owners_.paidReturnFeeds, change, transaction);
    if (type == "PURCHASE_RECEIPT") return deliver(owners_.receiptFeeds, change, transaction);
    if (type == "TRANSFER_RECEIPT") return deliver(owners_.transferFeeds, change, transaction);
    if (isOneOf(type, {"ORDER_STATE", "ORDER_APPROVAL", "ORDER_PAYMENT", "ORDER_CLOSURE"})) {
        return deliver(owners_.saleFeeds, change, transaction);
    }
    throw UnsupportedFeedOwner("Business echo owner unsupported");
}

void MainFeedRouter::commandFeed(const BranchChange& change, const FeedTransaction& transaction) const {
    const Correlated type = correlatedType(transaction.connection(), change.correlationId());
    const std::string& entity = change.entityType();
    // Recall entities can arrive without an outbox row; a row of another type keeps them from this
    // branch.
    if (type == "RETAIL_DIRECTIVE_APPLICATION" || (!type && isOneOf(entity, {"BATCH_RECALL", "BATCH_RECALL_REQUEST"}))) {
        return deliver(owners_.recallFeeds, change, transaction);
    }
    const CommandKind kind = commandKindOf(transaction.storage(), change, type);
    if (kind == CommandKind::waste) return deliver(owners_.wasteFeeds, change, transaction);
    if (kind == CommandKind::transfer) return deliver(owners_.transferCommandFeeds, change, transaction);
    // Needs the missing row: a STOCK_TRANSFER echo of, say, SALE_RETURN passes every test here and
    // is refused at the end.
    if (!type && entity == "STOCK_TRANSFER") return deliver(owners_.transferMetadataFeeds, change, transaction);
    // Reached only once waste and transfer are ruled out, so what remains goes to the count owner.
    if (entity == "MAIN_COMMAND_APPLICATION") return deliver(owners_.countApplicationFeeds, change, transaction);
    if (entity == "TERMINAL_APPLY_OPERATION") return deliver(owners_.countTerminalFeeds, change, transaction);
    throw UnsupportedFeedOwner("Original scoped command owner unavailable");
}

// Has no refusal of its own: a stock change without an outbox row has no type and kind none, and
// so ends at countInventoryFeeds.
void MainFeedRouter::inventoryFeed(const BranchChange& change, const FeedTransaction& transaction) const {
    const Correlated type = correlatedType(transaction.connection(), change.correlationId());
    if (type == "RETAIL_DIRECTIVE_APPLICATION") return deliver(owners_.recallFeeds, change, transaction);
    const CommandKind kind = commandKindOf(transaction.storage(), change, type);
    if (kind == CommandKind::waste) return deliver(owners_.wasteFeeds, change, transaction);
    if (type == "ORDER_APPROVAL") return deliver(owners_.saleFeeds, change, transaction);
    if (kind == CommandKind::transfer) return deliver(owners_.transferCommandFeeds, change, transaction);
    deliver(owners_.countInventoryFeeds, change, transaction);
}

}  // namespace tovera
