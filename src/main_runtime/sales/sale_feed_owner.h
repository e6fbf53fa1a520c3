#pragma once

#include <optional>
#include <string>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {

class BranchChange;
class FeedTransaction;
class MainStorage;
class OperationEnvelope;
class SqliteConnection;

// The feed owner of the cloud's echo of the Main's own sale operations: the
// order ("POS_ORDER/2") and, for an approval, the lots and branch stocks it
// sold from ("INVENTORY_LOT/1", "BRANCH_BATCH_STOCK/1"). Each echo is compared
// field by field with the original envelope still held in the outbox and with
// the local stock evidence; any difference refuses it, which rolls the feed
// page back, so a differing echo is never kept. Keeps no state of its own.
class MainSaleFeedOwner {
public:
    explicit MainSaleFeedOwner(MainStorage& storage);

    // Stores the echo as the local document of its entity, or skips a stock
    // echo older than the one kept; throws to refuse it.
    void apply(const BranchChange& change, const FeedTransaction& transaction) const;

    // The outbox envelope of that operation, of this Main and of a sale operation.
    OperationEnvelope original(SqliteConnection& db, const std::string& operationId) const;
    // The payload object of the envelope's bytes: "Expected object payload".
    static Json payload(const OperationEnvelope& envelope);
    // Canonically equal, else "Sale echo differs from original evidence".
    static void same(const Json& echoValue, const Json& originalValue);

private:
    void checkOrder(SqliteConnection& db, const Json& echo, const OperationEnvelope& event, const Json& payload) const;
    void checkPaymentShape(SqliteConnection& db, const Json& echo, const OperationEnvelope& event,
                           const Json& payload, const OperationEnvelope& approval, const Json& approvalPayload) const;
    void checkStock(SqliteConnection& db, const BranchChange& change, const Json& echo,
                    const OperationEnvelope& approval, const Json& payload) const;
    void checkLot(SqliteConnection& db, const std::string& lotId, const Json& echo, const OperationEnvelope& approval,
                  const Json& payload, const BigInteger& physical, const BigInteger& available) const;
    void checkBranchStock(SqliteConnection& db, const std::string& stockId, const OperationEnvelope& approval,
                          const Json& payload, const BigInteger& physical) const;
    bool sameOrigin(SqliteConnection& db, const Json& echoOrigin, const Json& approvalPayload,
                    const std::string& orderId) const;
    static std::optional<std::string> openedBy(SqliteConnection& db, const std::string& orderId);
    static void checkPayments(SqliteConnection& db, const Json& echo, const OperationEnvelope& event);
    // The lot's physical units as of the approval at `throughSequence`.
    static BigInteger physicalAt(SqliteConnection& db, const std::string& lotId, const ProtocolInt64& throughSequence);
    static std::optional<Json> receivedLot(SqliteConnection& db, const std::string& lotId);

    MainStoreScope scope_;
};

}  // namespace tovera
