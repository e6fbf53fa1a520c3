#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

#include "features/accounting/common/accounting_http.h"

namespace tovera {

class AccountingScope;
struct AccountingHome;
struct AttentionItem;

// The home figures and the attention list of the accounting service. Every
// failure is an AccountingFailure.
class CloudHomeApi {
public:
    explicit CloudHomeApi(AccountingHttp client) : client_(std::move(client)) {}

    // None: the server picks the month, or all branches.
    QCoro::Task<AccountingHome> home(std::optional<std::string> branchId, std::optional<std::string> month) const;
    QCoro::Task<std::vector<AttentionItem>> attention() const;
    // The ids of the bank statements still being matched, which stop a month's lock beside the attention items;
    // none when the user may not read them.
    QCoro::Task<std::vector<std::string>> statementsBeingMatched() const;
    // The answers of these two are not read.
    QCoro::Task<void> dismiss(std::string id, std::string reason) const;
    QCoro::Task<void> retry(std::string id) const;

private:
    AccountingHttp client_;
};

CloudHomeApi homeApiOf(const AccountingScope& scope);

// Where the statements being matched are finished: the statement itself when there is one, else Banks and cash,
// which lists them.
QString statementsToFinishRoute(const std::vector<std::string>& ids);

}  // namespace tovera
