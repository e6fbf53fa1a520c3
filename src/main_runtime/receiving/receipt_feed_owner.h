#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "main_runtime/receiving/echo_fields.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {

class BranchChange;
class FeedTransaction;
class MainStorage;
class OperationEnvelope;
class PurchaseReceiptPayload;
class SqliteConnection;

// The feed owner of the cloud's echo of the Main's own purchase receipts
// (eleven entity types, schemas "2" to "6"). Each echo is compared with the
// original envelope still in the outbox and with the lot quantities as of
// that operation's sequence; any difference refuses it, which rolls the page
// back. Its stock readers serve every owner that judges stock echoes.
class MainReceiptFeedOwner {
public:
    explicit MainReceiptFeedOwner(MainStorage& storage);

    void apply(const BranchChange& change, const FeedTransaction& transaction) const;

    // The outbox envelope of one of this Main's purchase receipt operations,
    // decoded once for all the echoes of that receipt.
    std::shared_ptr<const OperationEnvelope> original(SqliteConnection& db, const std::string& operationId) const;

    // The replica rows in force of one kind, each a JSON object.
    static std::vector<Json> installed(SqliteConnection& db, std::string_view kind);
    // Those of them whose id is `id`.
    static std::vector<Json> installedWithId(SqliteConnection& db, std::string_view kind, std::string_view id);
    // The lot's physical units as they stood after local operation `sequence`.
    static BigInteger physical(SqliteConnection& db, const std::string& lotId, const ProtocolInt64& sequence);
    // The distinct lots of a branch stock, installed and provisional, each
    // row's id read by `readId` (which names the refusal).
    using IdReader = std::string (*)(const Json&, std::string_view);
    static std::set<std::string> stockLots(SqliteConnection& db, std::string_view stockId, IdReader readId);
    // The physical units of those lots summed as of `sequence`.
    static BigInteger stockPhysical(SqliteConnection& db, std::string_view stockId, const ProtocolInt64& sequence,
                                    IdReader readId);

private:
    using Echo = ReceiptEcho<PurchaseReceiptPayload>;
    // The envelope's payload, decoded once while it is the held original.
    static std::shared_ptr<const PurchaseReceiptPayload> payloadOf(SqliteConnection& db,
                                                                  const std::shared_ptr<const OperationEnvelope>& envelope);
    void checkReceipt(const Echo& echo) const;
    void checkBatch(const Echo& echo) const;
    void checkLot(const Echo& echo) const;
    void checkStock(const Echo& echo) const;
    void checkMovement(const Echo& echo) const;
    void checkRecall(const Echo& echo) const;
    void checkRecallLine(const Echo& echo) const;
    void checkOrder(const Echo& echo) const;
    static void checkOrderLine(const Echo& echo);
    static void checkLine(const Echo& echo);
    static BigInteger orderLinePrefix(const Echo& echo, const Json& installedLine);

    MainStoreScope scope_;
};

}  // namespace tovera
