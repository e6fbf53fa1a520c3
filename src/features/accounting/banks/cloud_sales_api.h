#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

#include "features/accounting/common/accounting_http.h"

namespace tovera {

class AccountingScope;
struct FoundInStatement;
struct SalesByCategory;
struct WalletClearing;

namespace banks {

// The sales-and-money reads of the accounting API. It keeps nothing and never
// retries; every failure is the client's AccountingFailure, unchanged.
class CloudSalesApi {
public:
    explicit CloudSalesApi(AccountingHttp client) : client_(std::move(client)) {}

    // The card money matched on imported bank statements.
    QCoro::Task<std::vector<FoundInStatement>> found() const;
    // Margins by product category from one day to another, of a branch or of all of them; one page of 50.
    QCoro::Task<SalesByCategory> salesByCategory(std::optional<std::string> branchId, std::string from, std::string to) const;
    // Clears the ticked sales days of a wallet method by hand.
    QCoro::Task<WalletClearing> clearWallet(Json body) const;

private:
    AccountingHttp client_;
};

// A new client over the workspace's.
CloudSalesApi salesApiOf(const AccountingScope& scope);

}  // namespace banks
}  // namespace tovera
