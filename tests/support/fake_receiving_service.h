#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"
#include "protocol/sync/operation_envelope.h"
#include "support/fake_cloud.h"

namespace tovera::test {

// The cloud service's side of one Main's receiving: the stock transfers it
// serves (GET /api/v1/inventory/transfers/<id>, with the Main's bearer token),
// and the feed changes it writes when it applies a "PURCHASE_RECEIPT" or
// "TRANSFER_RECEIPT" envelope, made from the envelope and its own state: the
// lots and stocks it knows, and each transfer's received quantities, status
// and row_version, which a receipt moves on. Other routes go on to the
// handler set before it.
class FakeReceivingService {
public:
    FakeReceivingService(FakeCloud& cloud, MainStoreScope scope, std::string token);
    ~FakeReceivingService();
    FakeReceivingService(const FakeReceivingService&) = delete;
    FakeReceivingService& operator=(const FakeReceivingService&) = delete;

    // Serves this transfer detail from now on, as the service holds it.
    void transfer(Json detail);
    const Json& transferDetail(const std::string& id) const { return transfers_.at(id); }
    // A branch stock the service holds before any receipt, with its physical units and row_version.
    void stock(const std::string& stockId, const std::string& batchId, const std::string& physical,
               int rowVersion);

    // The changes an applied receipt envelope appends, as FakeBranchService::Echo
    // answers them; none for any other operation.
    std::vector<Json> changes(const OperationEnvelope& envelope);

private:
    struct Stock {
        std::string batchId;
        BigInteger physical = 0;
        BigInteger quarantine = 0;
        int rowVersion = 0;
    };
    // What one received line of either kind adds.
    struct Inbound {
        const Json& line;
        std::string quantityKey;
        std::string movementKey;
        std::string movementType;
        std::string cost;
    };

    std::optional<FakeAnswer> handle(const RecordedRequest& request) const;
    std::vector<Json> purchaseReceipt(const OperationEnvelope& envelope);
    std::vector<Json> transferReceipt(const OperationEnvelope& envelope);
    // The lot, movements and recall rows of one line; its stock's units move on, and the stock joins `touched`.
    void inbound(std::vector<Json>& out, std::vector<std::string>& touched, const OperationEnvelope& envelope,
                 const Inbound& received);
    // Each touched stock once, as it stands after the whole receipt.
    void stockChanges(std::vector<Json>& out, const std::vector<std::string>& touched,
                      const OperationEnvelope& envelope);

    FakeCloud& cloud_;
    MainStoreScope scope_;
    std::string token_;
    FakeCloud::Handler next_;
    std::map<std::string, Json> transfers_;
    std::map<std::string, Stock> stocks_;
};

}  // namespace tovera::test
