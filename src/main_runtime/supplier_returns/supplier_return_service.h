#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/sales/lot_reader.h"
#include "main_runtime/write/branch_writer.h"
#include "main_runtime/write/main_sale_context.h"
#include "protocol/core/json.h"
#include "protocol/core/new_id.h"
#include "protocol/returns/supplier_return.h"

namespace tovera {

class MainExecutionAuthority;
class MainStorage;
class MainTransaction;

// Sends stock of one batch back to its supplier as the local command
// "SUPPLIER_RETURN", out of available stock or quarantine: the lot effects,
// the return's number and its document in one transaction of the write path.
class MainSupplierReturnService {
public:
    using SaleContextOf = std::function<QCoro::Task<MainSaleContext>()>;

    MainSupplierReturnService(MainStorage& storage, IdMaker newId, SaleContextOf saleContext,
                              const MainExecutionAuthority& authority);

    QCoro::Task<std::vector<ReturnableBatch>> search(std::string query, std::optional<std::string> supplierId) const;
    QCoro::Task<std::vector<ReturnUnit>> units(ReturnableBatch batch) const;
    // A retry under the request id answers the recorded return when it asks the same.
    QCoro::Task<SupplierReturnRecord> submit(std::string requestId, SupplierReturnDraft draft) const;
    // Every return of this Main with its upload state, newest first.
    QCoro::Task<std::vector<SupplierReturnRecord>> history() const;

    std::string actor(const MainSaleContext& context) const;
    // What a retry must repeat: the supplier, the notes as typed and each line as chosen.
    static Json intentOf(const SupplierReturnDraft& draft);

private:
    CommitProjection write(const MainTransaction& transaction, const SupplierReturnDraft& draft,
                           const MainSaleContext& context, const std::string& returnId) const;

    MainStorage& storage_;
    IdMaker newId_;
    SaleContextOf saleContext_;
    const MainExecutionAuthority& authority_;
    MainSaleLots saleLots_;
};

}  // namespace tovera
