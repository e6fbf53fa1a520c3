#pragma once

#include <QCoro/QCoroTask>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "features/warehouse/warehouse_lines.h"
#include "protocol/core/failures.h"
#include "protocol/core/json.h"
#include "protocol/identity/user_identity.h"

namespace tovera {

class HumanCloudClient;
class StartingStockAttempts;

// Another user's count still open at the warehouse: starting stock is not
// saved over it, and it is left as it is.
class OpenCountInTheWay final : public ToveraFailure {
public:
    OpenCountInTheWay(std::string countId, std::string countType, std::string status);
    const char* typeName() const noexcept override { return "OpenCountInTheWay"; }

    const std::string& countId() const noexcept { return countId_; }
    const std::string& countType() const noexcept { return countType_; }
    const std::string& status() const noexcept { return status_; }

private:
    std::string countId_;
    std::string countType_;
    std::string status_;
};

// One starting-stock import row of the line at `row` (from 1): the product's
// batch of that number when it has one, else a new batch id with the number.
Json startingStockRow(const WarehouseLine& line, std::int64_t row, const std::optional<std::string>& batchId);

// The stock page's way to the service for one signed-in user. It stores
// nothing on the device but the user's starting-stock attempts; it keeps only
// the map of the pharmacy's products, read at the first search. Every failure
// is passed on unchanged.
class CloudWarehouse {
public:
    // `attempts` outlives it.
    CloudWarehouse(HumanCloudClient& client, HumanLoginResponse login, StartingStockAttempts& attempts);

    // The carried central products, then the pharmacy's own, named in the
    // language in force now.
    QCoro::Task<std::vector<WarehouseProduct>> search(std::string query);
    QCoro::Task<std::vector<TransferCatalogUnit>> units(WarehouseProduct product);
    // The active suppliers among the first 200, in the service's order.
    QCoro::Task<std::vector<WarehouseSupplier>> suppliers();
    // One batch call per line, then the receipt under `receiptId`.
    QCoro::Task<void> receive(std::string branchId, std::string receiptId, std::optional<std::string> invoiceTotal,
                              std::vector<WarehouseLine> lines, std::string receiptNumber, std::string supplierId);
    // Starts, imports, counts, seals and approves the INITIAL count `countId`,
    // resuming it where the service stands. `countId` is kept among the user's
    // attempts before anything is sent; the user's earlier attempts still open
    // (INITIAL counts kept there, by pages of this session or an earlier one)
    // are cancelled, and any other open count stops the save with
    // OpenCountInTheWay before anything changes. Saved, it drops the attempts
    // it settled.
    QCoro::Task<void> saveStartingStock(std::string branchId, std::string countId, std::vector<WarehouseLine> lines);

private:
    QCoro::Task<void> fill(std::string id, Json count, std::string importId, std::vector<WarehouseLine> lines);
    QCoro::Task<std::vector<Json>> importRows(std::vector<WarehouseLine> lines);
    // Cancels the count when it is still open; a failure here is logged and dropped.
    QCoro::Task<void> cancelRefused(std::string id);
    // Drops the attempts a save settled; a failure here is logged and dropped.
    QCoro::Task<void> settleAttempts(std::string branchId, std::vector<std::string> attempts);

    HumanCloudClient& client_;
    HumanLoginResponse login_;
    StartingStockAttempts& attempts_;
    std::optional<std::map<std::string, std::string>> productIds_;
};

}  // namespace tovera
