#pragma once

#include <cstdint>
#include <functional>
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

// The cloud service's side of one Main's receiving and sending: the stock
// transfers it serves (GET /api/v1/inventory/transfers/<id>, with the Main's
// bearer token) and lists as on their way to the Main's branch while they are
// IN_TRANSIT or PARTIALLY_RECEIVED (GET .../branches/<branch>/incoming-transfers), the TRANSFER_HOLD commands it requires of the source Main,
// and the feed changes it writes when it applies a "PURCHASE_RECEIPT" or
// "TRANSFER_RECEIPT" envelope or the "MAIN_COMMAND_APPLICATION" of one of its
// commands, made from the envelope and its own state: the lots and stocks it
// knows, each transfer's quantities, status and row_version, which a receipt
// or command moves on, and each command's state. Other routes go on to the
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
    bool knows(const std::string& transferId) const { return transfers_.contains(transferId); }
    // A branch stock the service holds before any receipt, with its physical and held units and row_version.
    void stock(const std::string& stockId, const std::string& batchId, const std::string& physical,
               int rowVersion, const std::string& hold = "0");
    // The branch's stocks as the service holds them once it has taken in the Main's uploads through a local
    // sequence: its sales, returns and write-offs move them too. A receipt moves on from what these hold of each
    // stock known here, as the service's one stock does, rather than from the stock as given.
    using HeldStocks = std::function<std::vector<Json>(std::int64_t through)>;
    void holdStocks(HeldStocks held) { held_ = std::move(held); }
    // A purchase order and its lines as the service holds them; a receipt on the order moves on the lines'
    // received quantities, the order's status and their row_versions.
    void purchaseOrder(Json order, std::vector<Json> lines);
    // A lot the service holds, as a checkpoint lists it; its projections and row_version move on with commands.
    void lot(Json row);
    // A TRANSFER_HOLD command required of the Main from now on, as the command list serves it.
    void command(Json work);
    // The commands in the order given, each ACKNOWLEDGED once its application is applied.
    const std::vector<Json>& commands() const { return commands_; }
    // The lots and stocks as the service holds them now, as its checkpoints list them.
    std::map<std::string, std::vector<Json>> checkpointRows() const;

    // The changes an applied receipt envelope appends, as FakeBranchService::Echo
    // answers them; none for any other operation.
    std::vector<Json> changes(const OperationEnvelope& envelope);

private:
    struct Stock {
        std::string batchId;
        BigInteger physical = 0;
        BigInteger hold = 0;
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
    // The incoming list's items: id, request_number, source_branch_name.
    Json incoming() const;
    // The physical units of each stock known here as the held stocks stand just before `envelope`.
    void followHeld(const OperationEnvelope& envelope);
    std::vector<Json> purchaseReceipt(const OperationEnvelope& envelope);
    std::vector<Json> transferReceipt(const OperationEnvelope& envelope);
    // The lot, movements and recall rows of one line; its stock's units move on, and the stock joins `touched`.
    void inbound(std::vector<Json>& out, std::vector<std::string>& touched, const OperationEnvelope& envelope,
                 const Inbound& received);
    // The order and each of its lines the receipt received on, as they stand after it.
    void orderChanges(std::vector<Json>& out, const Json& payload, const OperationEnvelope& envelope);
    std::vector<Json> commandApplication(const OperationEnvelope& envelope);
    // The quarantine movement, recall and recall line of a recall companion on `lot`.
    void recallCompanion(std::vector<Json>& out, const OperationEnvelope& envelope, const Json& companion,
                         const Json& lot, const Json& batchId, const Json& triggerMovement,
                         const std::string& quantity) const;
    // Each touched stock once, as it stands after the whole receipt.
    void stockChanges(std::vector<Json>& out, const std::vector<std::string>& touched,
                      const OperationEnvelope& envelope);

    FakeCloud& cloud_;
    MainStoreScope scope_;
    std::string token_;
    FakeCloud::Handler next_;
    std::map<std::string, Json> transfers_;
    std::map<std::string, Stock> stocks_;
    std::map<std::string, Json> lots_;
    std::map<std::string, Json> orders_;
    std::map<std::string, Json> orderLines_;
    std::vector<Json> commands_;
    HeldStocks held_;
};

}  // namespace tovera::test
