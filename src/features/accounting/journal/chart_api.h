#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

#include "features/accounting/common/accounting_http.h"

namespace tovera {

struct AccountNode;
struct LedgerPage;
struct SavedAccount;

// What an account's ledger is asked for; the export asks the same without the paging.
struct LedgerQuery {
    std::string accountId;
    std::string from;
    std::string to;
    std::optional<std::string> branchId;
    bool includeSubAccounts = true;

    AccountingQuery query() const;
};

// The chart-of-accounts and ledger requests of the journal's service. It
// keeps nothing and never retries; every failure is an AccountingFailure.
class ChartApi {
public:
    explicit ChartApi(AccountingHttp client) : client_(std::move(client)) {}

    // The roots of the chart with each account's balance as of `asOf`.
    QCoro::Task<std::vector<AccountNode>> accounts(std::optional<std::string> asOf,
                                                   std::optional<std::string> branchId) const;
    QCoro::Task<SavedAccount> addAccount(std::string parentCode, std::string branchId, std::string name,
                                         std::string nameAr, std::optional<std::string> cashFlowLine) const;
    QCoro::Task<SavedAccount> archiveAccount(std::string id) const;
    // One page of 50 lines, the first page being 1.
    QCoro::Task<LedgerPage> ledger(LedgerQuery query, int page) const;

    static constexpr int kPageSize = 50;

private:
    AccountingHttp client_;
};

}  // namespace tovera
