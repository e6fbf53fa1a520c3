#pragma once

#include "features/supplier_returns/supplier_return_backend.h"

namespace tovera {

class MainRuntime;

// The Main's returns: recorded in its own database through the runtime's
// supplier return service, uploaded at the next sync.
class MainSupplierReturnBackend final : public SupplierReturnBackend {
public:
    explicit MainSupplierReturnBackend(MainRuntime& runtime) : runtime_(runtime) {}

    QCoro::Task<std::vector<ReturnableBatch>> search(std::string query,
                                                     std::optional<std::string> supplierId) override;
    QCoro::Task<std::vector<ReturnUnit>> units(ReturnableBatch batch) override;
    QCoro::Task<SupplierReturnRecord> submit(std::string requestId, SupplierReturnDraft draft) override;
    QCoro::Task<std::vector<SupplierReturnRecord>> history() override;

private:
    MainRuntime& runtime_;
};

}  // namespace tovera
