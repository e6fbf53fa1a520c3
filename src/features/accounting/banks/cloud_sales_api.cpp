#include "features/accounting/banks/cloud_sales_api.h"

#include "features/accounting/common/accounting_scope.h"
#include "protocol/accounting/bank_statements.h"
#include "protocol/core/members.h"

namespace tovera::banks {

QCoro::Task<std::vector<FoundInStatement>> CloudSalesApi::found() const {
    QCoro::Task<Json> reading = client_.get("/found-in-statements");
    const Json answer = co_await std::move(reading);
    co_return recordsAt<FoundInStatement>(answer, "items");
}

CloudSalesApi salesApiOf(const AccountingScope& scope) { return CloudSalesApi(scope.workspace().client()); }

}  // namespace tovera::banks
