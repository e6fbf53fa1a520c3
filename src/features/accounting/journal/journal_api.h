#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

#include "features/accounting/common/accounting_http.h"
#include "protocol/accounting/ledger.h"
#include "protocol/core/json.h"

namespace tovera {

class AccountingScope;

// One line of a manual entry as it is sent; the page decides which side it carries.
struct ManualLine {
    std::string accountCode;
    std::optional<std::string> debit;
    std::optional<std::string> credit;
    std::optional<std::string> branchId;
    std::string memo;

    // The memo goes trimmed, and not at all when that leaves nothing.
    Json toJson() const;
};

// A journal row with the request id of the post that made it, where the
// service echoes one; the service of the books names none.
struct EchoedEntry {
    JournalEntrySummary summary;
    std::optional<std::string> requestId;

    static EchoedEntry fromJson(const Json& value);
};

// One page of one day's manual entries.
struct ManualDayPage {
    std::int64_t total = 0;
    std::vector<EchoedEntry> items;
};

// What an account's ledger is asked for; its export asks the same without the paging.
struct LedgerQuery {
    std::string accountId;
    std::string from;
    std::string to;
    std::optional<std::string> branchId;
    bool includeSubAccounts = true;

    AccountingQuery query() const;
};

// The journal, chart and period endpoints of the accounting API. It keeps
// nothing and never retries; every failure is an AccountingFailure.
class CloudJournalApi {
public:
    static constexpr int pageSize = 50;

    explicit CloudJournalApi(AccountingHttp client) : client_(std::move(client)) {}

    // The roots of the chart; no query at all when neither is given.
    QCoro::Task<std::vector<AccountNode>> accounts(std::optional<std::string> asOf = std::nullopt,
                                                   std::optional<std::string> branchId = std::nullopt) const;
    // Both days included; the first page is 1.
    QCoro::Task<JournalPage> journal(std::string from, std::string to, std::optional<std::string> branchId,
                                     std::optional<std::string> sourceType, int page) const;
    QCoro::Task<JournalEntry> entry(std::string id) const;
    // `requestId` names this one request, for a service that echoes it on the
    // entry it posts; the service of the books ignores it.
    QCoro::Task<PostedEntry> postManual(std::string date, std::string narration, std::vector<ManualLine> lines,
                                        std::string requestId) const;
    // GET "/journal" of that one day and of manual entries only.
    QCoro::Task<ManualDayPage> manualEntriesOn(std::string day, int page) const;
    QCoro::Task<PostedEntry> reverse(std::string id, std::string date, std::string reason) const;
    QCoro::Task<std::vector<AccountingPeriod>> periods() const;
    // A branch sub-account; `cashFlowLine` is sent only when given.
    QCoro::Task<SavedAccount> addAccount(std::string parentCode, std::string branchId, std::string name, std::string nameAr,
                                         std::optional<std::string> cashFlowLine) const;
    QCoro::Task<SavedAccount> archiveAccount(std::string id) const;
    // One page of an account's ledger, the first page being 1.
    QCoro::Task<LedgerPage> ledger(LedgerQuery query, int page) const;

private:
    QCoro::Task<Json> journalAnswer(std::string from, std::string to, std::optional<std::string> branchId,
                                    std::optional<std::string> sourceType, int page) const;

    AccountingHttp client_;
};

// A new client over the workspace's.
CloudJournalApi journalApiOf(const AccountingScope& scope);

}  // namespace tovera
