/*
 * Turns the calls of the home and attention pages into requests on the accounting client and
 * parses the JSON answers into records. Failures pass through to the caller, except while reading
 * the statements being matched, where an accounting failure becomes an empty list. The pages get
 * their instance from the workspace's client.
 */
#include "features/accounting/home/home_api.h"

#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/common/accounting_scope.h"
#include "protocol/accounting/attention.h"
#include "protocol/accounting/bank_statements.h"
#include "protocol/accounting/home.h"
#include "protocol/core/members.h"
#include "transport/url_encoding.h"

namespace tovera {

QCoro::Task<AccountingHome> CloudHomeApi::home(std::optional<std::string> branchId,
                                               std::optional<std::string> month) const {
    AccountingQuery query;
    // An absent month or branch is left out of the query, not sent as an empty value.
    if (month) query.emplace_back("month", *month);
    if (branchId) query.emplace_back("branchId", *branchId);
    QCoro::Task<Json> reading = client_.get("/home", std::move(query));
    const Json answer = co_await std::move(reading);
    co_return AccountingHome::fromJson(answer);
}

QCoro::Task<std::vector<AttentionItem>> CloudHomeApi::attention() const {
    QCoro::Task<Json> reading = client_.get("/attention");
    const Json answer = co_await std::move(reading);
    co_return AttentionItem::listFromJson(answer);
}

QCoro::Task<std::vector<std::string>> CloudHomeApi::statementsBeingMatched() const {
    std::vector<std::string> ids;
    // The attention and home loads await this after their main reads; letting the failure out
    // would turn their whole page into a failure panel.
    try {
        QCoro::Task<Json> reading = client_.get("/bank-statements");
        const Json answer = co_await std::move(reading);
        for (const Statement& statement : recordsAt<Statement>(answer, "items")) {
            if (statement.inProgress()) ids.push_back(statement.id);
        }
    } catch (const AccountingFailure&) {
        // Refused or out of reach: the lock's button leads to Banks and cash instead.
        ids.clear();
    }
    // Empty means either that no statement is in progress or that the list could not be read;
    // callers can't tell the two apart.
    co_return ids;
}

QString statementsToFinishRoute(const std::vector<std::string>& ids) {
    // One id leads straight to its statement, so "s1" gives /accounting/banks/statements/s1; none,
    // or two and more, lead to the list.
    if (ids.size() == 1) return QStringLiteral("/accounting/banks/statements/") + QString::fromStdString(ids.front());
    return QStringLiteral("/accounting/banks");
}

QCoro::Task<void> CloudHomeApi::dismiss(std::string id, std::string reason) const {
    // The id is encoded as one path component, so a slash inside it can't change the route.
    QCoro::Task<Json> sending = client_.post("/attention/" + encodePathComponent(id) + "/dismiss", Json{{"reason", reason}});
    co_await std::move(sending);
}

QCoro::Task<void> CloudHomeApi::retry(std::string id) const {
    QCoro::Task<Json> sending = client_.post("/attention/" + encodePathComponent(id) + "/retry", Json::object());
    co_await std::move(sending);
}

CloudHomeApi homeApiOf(const AccountingScope& scope) { return CloudHomeApi(scope.workspace().client()); }

}  // namespace tovera
