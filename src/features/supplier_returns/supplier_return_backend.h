#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

#include "protocol/returns/supplier_return.h"

namespace tovera {

// What the supplier-returns page asks of where returns are recorded: the
// Main's own database, or the cloud service for a warehouse. Holds no state.
class SupplierReturnBackend {
public:
    virtual ~SupplierReturnBackend() = default;

    // One batch per branch stock and supplier; only the supplier's with a supplier id.
    virtual QCoro::Task<std::vector<ReturnableBatch>> search(std::string query,
                                                             std::optional<std::string> supplierId) = 0;
    // The batch's product units, the largest factor first.
    virtual QCoro::Task<std::vector<ReturnUnit>> units(ReturnableBatch batch) = 0;
    // The request id is the same for every retry of one return.
    virtual QCoro::Task<SupplierReturnRecord> submit(std::string requestId, SupplierReturnDraft draft) = 0;
    // In the order to be shown.
    virtual QCoro::Task<std::vector<SupplierReturnRecord>> history() = 0;
};

}  // namespace tovera
