/*
 * Turns a report key and its query into one request on the stored client, and hands back JSON,
 * spreadsheet bytes or, through the journal API, the chart of accounts.
 */
#include "features/accounting/reports/reports_api.h"

#include <algorithm>

#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/journal/journal_api.h"
#include "protocol/accounting/ledger.h"
#include "transport/url_encoding.h"

namespace tovera::accounting {

QCoro::Task<Json> CloudReportsApi::read(std::string key, AccountingQuery query) const {
    std::string path = "/reports/" + key;
    if (key == "customer-statement") {
        // Only the first "contactId" moves into the path, encoded as one path component. Without
        // one the path stays "/reports/customer-statement" and the query goes out whole.
        const auto contact = std::ranges::find(query, std::string("contactId"), &AccountingQuery::value_type::first);
        if (contact != query.end()) {
            path += "/" + encodePathComponent(contact->second);
            // The erase follows the path building because it invalidates the iterator; it keeps
            // the id from being sent again as a query parameter.
            query.erase(contact);
        }
    } else if (key == "audit") {
        path = "/audit";
    }
    QCoro::Task<Json> reading = client_.get(std::move(path), std::move(query));
    co_return co_await std::move(reading);
}

QCoro::Task<std::string> CloudReportsApi::exportSheet(std::string key, AccountingQuery query) const {
    QCoro::Task<std::string> downloading = client_.download("/reports/" + key + "/export.xlsx", std::move(query));
    co_return co_await std::move(downloading);
}

QCoro::Task<std::vector<AccountNode>> CloudReportsApi::accounts() const {
    QCoro::Task<std::vector<AccountNode>> reading = CloudJournalApi(client_).accounts();
    co_return co_await std::move(reading);
}

CloudReportsApi reportsApiOf(const AccountingScope& scope) { return CloudReportsApi(scope.workspace().client()); }

}  // namespace tovera::accounting
