/*
 * Turns chart and ledger requests into HTTP calls and parses each JSON answer into the type the
 * caller works with. A request first collects its parameters or body, then hands them to the
 * client and suspends until the answer is there. Optional values are sent only when set, so an
 * absent key means that no choice was made.
 */
#include "features/accounting/journal/chart_api.h"

#include "protocol/accounting/ledger.h"

namespace tovera {

// ledger() adds the paging to this list itself, so a caller without pages can use it as it stands.
AccountingQuery LedgerQuery::query() const {
    AccountingQuery query{{"accountId", accountId}, {"from", from}, {"to", to}};
    if (branchId) query.emplace_back("branchId", *branchId);
    query.emplace_back("includeSubAccounts", includeSubAccounts ? "true" : "false");
    return query;
}

QCoro::Task<std::vector<AccountNode>> ChartApi::accounts(std::optional<std::string> asOf,
                                                         std::optional<std::string> branchId) const {
    AccountingQuery query;
    if (asOf) query.emplace_back("asOf", *asOf);
    if (branchId) query.emplace_back("branchId", *branchId);
    QCoro::Task<Json> reading = client_.get("/accounts", std::move(query));
    const Json answer = co_await std::move(reading);
    co_return AccountNode::listFromJson(answer);
}

QCoro::Task<SavedAccount> ChartApi::addAccount(std::string parentCode, std::string branchId, std::string name,
                                               std::string nameAr, std::optional<std::string> cashFlowLine) const {
    // These four strings go out even when empty; the cash flow line is the one key that can be
    // missing from the body.
    Json body{{"parentCode", parentCode}, {"branchId", branchId}, {"name", name}, {"nameAr", nameAr}};
    if (cashFlowLine) body["cashFlowLine"] = *cashFlowLine;
    QCoro::Task<Json> sending = client_.post("/accounts", std::move(body));
    const Json answer = co_await std::move(sending);
    co_return SavedAccount::fromJson(answer);
}

QCoro::Task<SavedAccount> ChartApi::archiveAccount(std::string id) const {
    QCoro::Task<Json> sending = client_.patch("/accounts/" + id, Json{{"archive", true}});
    const Json answer = co_await std::move(sending);
    co_return SavedAccount::fromJson(answer);
}

QCoro::Task<LedgerPage> ChartApi::ledger(LedgerQuery query, int page) const {
    AccountingQuery asked = query.query();
    asked.emplace_back("page", std::to_string(page));
    asked.emplace_back("pageSize", std::to_string(kPageSize));
    QCoro::Task<Json> reading = client_.get("/reports/ledger", std::move(asked));
    const Json answer = co_await std::move(reading);
    co_return LedgerPage::fromJson(answer);
}

}  // namespace tovera
