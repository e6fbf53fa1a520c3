#pragma once

#include <QCoro/QCoroTask>

#include <string>
#include <vector>

#include "features/accounting/common/accounting_http.h"

namespace tovera {
class AccountingScope;
struct AccountNode;
}  // namespace tovera

namespace tovera::accounting {


// The reports of the accounting service and their spreadsheets, over the
// workspace's client. It keeps nothing; every failure is an AccountingFailure.
class CloudReportsApi {
public:
    explicit CloudReportsApi(AccountingHttp client) : client_(std::move(client)) {}

    // GET "/reports/<key>" with the query; "audit" reads "/audit", and the
    // customer statement of a "contactId" reads "/reports/customer-statement/<contactId>"
    // with the rest of the query.
    QCoro::Task<Json> read(std::string key, AccountingQuery query) const;
    // The bytes of "/reports/<key>/export.xlsx" with the query, asked in the page language.
    QCoro::Task<std::string> exportSheet(std::string key, AccountingQuery query) const;
    // The whole chart of accounts, without a day or a branch.
    QCoro::Task<std::vector<AccountNode>> accounts() const;

private:
    AccountingHttp client_;
};

CloudReportsApi reportsApiOf(const AccountingScope& scope);

}  // namespace tovera::accounting
