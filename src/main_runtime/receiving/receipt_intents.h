#pragma once

#include <functional>
#include <string>

namespace tovera {

class MainSaleContext;
class SqliteConnection;

// The context a receipt was taken under, as the insertion-order text of its
// six keys ("actor", "origin", "at", "day", "opening", "calendar").
std::string receiptContextText(const MainSaleContext& context);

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

}  // namespace tovera
