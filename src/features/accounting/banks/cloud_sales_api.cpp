/*
 * Each method sends one request through the held client, waits for the JSON answer and turns it
 * into protocol records, so a caller sees typed values and no JSON coming back.
 */
#include "features/accounting/banks/cloud_sales_api.h"

#include "features/accounting/common/accounting_scope.h"
#include "protocol/accounting/bank_statements.h"
#include "protocol/core/members.h"

namespace tovera::banks {

QCoro::Task<std::vector<FoundInStatement>> CloudSalesApi::found() const {
    QCoro::Task<Json> reading = client_.get("/found-in-statements");
    const Json answer = co_await std::move(reading);
    // The records sit under the answer's "items" member, not at its top level.
    co_return recordsAt<FoundInStatement>(answer, "items");
}

QCoro::Task<SalesByCategory> CloudSalesApi::salesByCategory(std::optional<std::string> branchId, std::string from,
                                                            std::string to) const {
    // branchId joins the query only when one was given; its absence is what asks for all branches.
    // The grouping is fixed, because SalesByCategory is read from an answer grouped that way.
    AccountingQuery query{{"from", from}, {"to", to}, {"groupBy", "category"}, {"pageSize", "50"}};
    if (branchId) query.emplace_back("branchId", *branchId);
    QCoro::Task<Json> reading = client_.get("/reports/margins", std::move(query));
    const Json answer = co_await std::move(reading);
    co_return SalesByCategory::fromJson(answer);
}

QCoro::Task<WalletClearing> CloudSalesApi::clearWallet(Json body) const {
    QCoro::Task<Json> sending = client_.post("/wallet-clearings", std::move(body));
    const Json answer = co_await std::move(sending);
    co_return WalletClearing::fromJson(answer);
}

CloudSalesApi salesApiOf(const AccountingScope& scope) { return CloudSalesApi(scope.workspace().client()); }

}  // namespace tovera::banks
