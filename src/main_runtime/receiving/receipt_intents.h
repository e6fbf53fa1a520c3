#pragma once

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/write/branch_writer.h"
#include "protocol/core/json.h"

namespace tovera {

class MainSaleContext;
class SqliteConnection;

// The context a receipt was taken under: "actor", "origin", "at", "day",
// "opening" and "calendar", in that order.
Json receiptIdentityContext(const MainSaleContext& context);
// Its insertion-order text, which the receipt's intent freezes.
std::string receiptContextText(const MainSaleContext& context);
// The context such an object names back; "Expected string <key>" or
// "Expected UUID id" for a missing or malformed key.
MainSaleContext receiptContextOf(const Json& kept);

// What a receipt request is frozen as before its commit.
struct ReceiptIntent {
    std::string actorKey;
    std::string requestId;
    std::string schemaVersion;
    std::string payloadText;
    std::string contextText;
};

// The operation id of the request: the one frozen earlier, when its payload,
// context and schema are this call's (RequestIntentConflict otherwise), or a
// new one from `newId`, frozen now. Run in a transaction of its own so the row
// outlives a failed commit.
std::string freezeReceiptIntent(SqliteConnection& db, const ReceiptIntent& intent,
                                const std::function<std::string()>& newId);

// Freezes the request's intent, then commits `body` as the command
// `operation` under the frozen operation id, so a retry after a failed or lost
// commit reuses that id.
QCoro::Task<StoredLocalResult> commitReceiptIntent(MainStorage& storage, LeaseCheck leaseCheck,
                                                   std::function<std::string()> newId, ReceiptIntent intent,
                                                   std::string operation, CommitBody body);

// The stored payloads of the receipt intents whose commands committed after
// the incorporated sequence (and at or before `through` when given), each a
// JSON object ("Expected direct Full Sync object" otherwise), in no set order.
std::vector<Json> committedReceiptPayloads(SqliteConnection& db, std::optional<std::int64_t> through = std::nullopt);

}  // namespace tovera
