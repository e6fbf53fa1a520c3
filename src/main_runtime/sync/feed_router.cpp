#include "main_runtime/sync/feed_router.h"

#include <memory>
#include <string>

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/storage/stored_local_result.h"
#include "main_runtime/sync/feed_applier.h"
#include "main_runtime/write/outbox_envelopes.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/branch_change.h"
#include "protocol/sync/operation_envelope.h"

namespace tovera {
namespace {

// The outbox envelope the change echoes. The exact id is found by the key; an
// id in another letter case only by a scan, tried when the exact one is missing.
// The kept envelope is shared, not copied: a receipt's envelope is large and every change of it comes here.
using Correlated = std::shared_ptr<const OperationEnvelope>;

Correlated correlatedEnvelope(SqliteConnection& db, const std::string& correlationId) {
    if (Correlated exact = outboxEnvelope(db, correlationId)) return exact;
    auto row = db.prepare("SELECT envelope FROM local_outbox WHERE operation_id=?1 COLLATE NOCASE LIMIT 1");
    row.bindText(1, correlationId);
    if (!row.step()) return nullptr;
    return std::make_shared<const OperationEnvelope>(OperationEnvelope::restore(row.blob(0)));
}

enum class CommandKind { none, waste, transfer };

CommandKind commandKindOf(const StorageTransaction& storage, const Correlated& envelope) {
    if (!envelope || envelope->operation().operationType() != "MAIN_COMMAND_APPLICATION") return CommandKind::none;
    const std::string commandId = uuidField(envelope->payload(), "command_id");
    if (storage.recover("MAIN_WASTE_COMMAND", commandId)) return CommandKind::waste;
    if (storage.recover("MAIN_TRANSFER_COMMAND", commandId)) return CommandKind::transfer;
    return CommandKind::none;
}

bool hasType(const Correlated& envelope, std::string_view type) {
    return envelope && envelope->operation().operationType() == type;
}

// An owner not built yet refuses as a key without an owner does.
void deliver(const FeedOwner& owner, const BranchChange& change, const FeedTransaction& transaction) {
    if (!owner) throw UnsupportedFeedOwner(change.ownerKey());
    owner(change, transaction);
}

}  // namespace

MainFeedRouter::MainFeedRouter(MainFeedRouteOwners owners)
    : owners_(std::move(owners)) {}

void MainFeedRouter::businessFeed(const BranchChange& change, const FeedTransaction& transaction) const {
    const auto envelope = correlatedEnvelope(transaction.connection(), change.correlationId());
    if (!envelope) throw UnsupportedFeedOwner("Business echo lacks retained original Main owner");
    const std::string& type = envelope->operation().operationType();
    if (type == "SALE_RETURN") return deliver(owners_.paidReturnFeeds, change, transaction);
    if (type == "PURCHASE_RECEIPT") return deliver(owners_.receiptFeeds, change, transaction);
    if (type == "TRANSFER_RECEIPT") return deliver(owners_.transferFeeds, change, transaction);
    if (isOneOf(type, {"ORDER_STATE", "ORDER_APPROVAL", "ORDER_PAYMENT", "ORDER_CLOSURE"})) {
        return deliver(owners_.saleFeeds, change, transaction);
    }
    throw UnsupportedFeedOwner("Business echo owner unsupported");
}

void MainFeedRouter::commandFeed(const BranchChange& change, const FeedTransaction& transaction) const {
    const auto envelope = correlatedEnvelope(transaction.connection(), change.correlationId());
    const std::string& entity = change.entityType();
    if (hasType(envelope, "RETAIL_DIRECTIVE_APPLICATION") ||
        (!envelope && isOneOf(entity, {"BATCH_RECALL", "BATCH_RECALL_REQUEST"}))) {
        return deliver(owners_.recallFeeds, change, transaction);
    }
    const CommandKind kind = commandKindOf(transaction.storage(), envelope);
    if (kind == CommandKind::waste) return deliver(owners_.wasteFeeds, change, transaction);
    if (kind == CommandKind::transfer) return deliver(owners_.transferCommandFeeds, change, transaction);
    if (!envelope && entity == "STOCK_TRANSFER") return deliver(owners_.transferMetadataFeeds, change, transaction);
    if (entity == "MAIN_COMMAND_APPLICATION") return deliver(owners_.countApplicationFeeds, change, transaction);
    if (entity == "TERMINAL_APPLY_OPERATION") return deliver(owners_.countTerminalFeeds, change, transaction);
    throw UnsupportedFeedOwner("Original scoped command owner unavailable");
}

void MainFeedRouter::inventoryFeed(const BranchChange& change, const FeedTransaction& transaction) const {
    const auto envelope = correlatedEnvelope(transaction.connection(), change.correlationId());
    if (hasType(envelope, "RETAIL_DIRECTIVE_APPLICATION")) return deliver(owners_.recallFeeds, change, transaction);
    const CommandKind kind = commandKindOf(transaction.storage(), envelope);
    if (kind == CommandKind::waste) return deliver(owners_.wasteFeeds, change, transaction);
    if (hasType(envelope, "ORDER_APPROVAL")) return deliver(owners_.saleFeeds, change, transaction);
    if (kind == CommandKind::transfer) return deliver(owners_.transferCommandFeeds, change, transaction);
    deliver(owners_.countInventoryFeeds, change, transaction);
}

}  // namespace tovera
