#pragma once

#include <string>
#include <vector>

#include "features/supplier_returns/supplier_return_backend.h"
#include "protocol/core/json.h"
#include "protocol/identity/user_identity.h"

namespace tovera {

class HumanCloudClient;
class SupplierReturnIntents;

// The batches of the service's supplier-return lot rows: one per stock and
// supplier, in first-seen order, its lots in row order.
std::vector<ReturnableBatch> returnableBatchesFromServer(const std::vector<Json>& rows);
// One row of the service's supplier returns.
SupplierReturnRecord supplierReturnFromServer(const Json& row);

// A warehouse's returns, each operation one call to the service for the
// warehouse branch. A return is kept in the journal before it is sent and
// sent again, unchanged, before the history is read, until the service
// answers it. The client and the journal outlive it.
class CloudWarehouseSupplierReturns final : public SupplierReturnBackend {
public:
    CloudWarehouseSupplierReturns(HumanCloudClient& client, HumanLoginResponse login, OwnerBranch branch,
                                  SupplierReturnIntents& journal);

    QCoro::Task<std::vector<ReturnableBatch>> search(std::string query,
                                                     std::optional<std::string> supplierId) override;
    QCoro::Task<std::vector<ReturnUnit>> units(ReturnableBatch batch) override;
    QCoro::Task<SupplierReturnRecord> submit(std::string requestId, SupplierReturnDraft draft) override;
    QCoro::Task<std::vector<SupplierReturnRecord>> history() override;

private:
    HumanCloudClient& client_;
    HumanLoginResponse login_;
    OwnerBranch branch_;
    SupplierReturnIntents& journal_;
};

}  // namespace tovera
