#pragma once

#include <QCoro/QCoroTask>

#include <vector>

#include "features/accounting/common/accounting_http.h"

namespace tovera {

class AccountingScope;
struct FoundInStatement;

namespace banks {

// The sales-and-money reads of the accounting API. It keeps nothing and never
// retries; every failure is the client's AccountingFailure, unchanged.
class CloudSalesApi {
public:
    explicit CloudSalesApi(AccountingHttp client) : client_(std::move(client)) {}

    // The card money matched on imported bank statements.
    QCoro::Task<std::vector<FoundInStatement>> found() const;

private:
    AccountingHttp client_;
};

// A new client over the workspace's.
CloudSalesApi salesApiOf(const AccountingScope& scope);

}  // namespace banks
}  // namespace tovera
