/*
 * Fetches reports for one login by passing each request on to the cloud client, with the stored
 * login added. The report calls return the client's task directly; only the supplier list is
 * worked on afterwards, in a coroutine that reduces its rows to id and name.
 */
#include "features/reports/cloud_report_source.h"

#include "protocol/core/json_text.h"
#include "protocol/core/members.h"
#include "transport/human_cloud_client.h"

namespace tovera {

namespace {

// The first of the keys whose member is given and not null, as text.
std::string firstNamed(const Json& row, std::initializer_list<std::string_view> keys) {
    // Stops at the first member found, even if its text is empty, so the order of the keys is
    // their priority.
    for (const std::string_view key : keys) {
        const Json* value = givenMember(row, key);
        if (value != nullptr) return jsonValueText(*value);
    }
    return {};
}

// A free function with by-value parameters, so the coroutine frame holds its own login and client
// pointer and does not reach back into the source after a suspension.
QCoro::Task<std::vector<SupplierChoice>> readSuppliers(HumanCloudClient* client, HumanLoginResponse login) {
    QCoro::Task<std::vector<Json>> reading = client->suppliers(std::move(login));
    const std::vector<Json> rows = co_await std::move(reading);
    co_return supplierChoices(rows);
}

}  // namespace

CloudReportSource::CloudReportSource(HumanCloudClient& client, HumanLoginResponse login)
    : client_(&client), login_(std::move(login)) {}

QCoro::Task<SalesReport> CloudReportSource::sales(ReportFilters filters) const {
    return client_->salesReport(login_, std::move(filters));
}

QCoro::Task<ProfitabilityReport> CloudReportSource::profitability(ReportFilters filters) const {
    return client_->profitabilityReport(login_, std::move(filters));
}

QCoro::Task<TransfersReport> CloudReportSource::transfers(ReportFilters filters) const {
    return client_->transfersReport(login_, std::move(filters));
}

QCoro::Task<ReceivingReport> CloudReportSource::receiving(ReportFilters filters) const {
    return client_->receivingReport(login_, std::move(filters));
}

QCoro::Task<ExpirationReport> CloudReportSource::expiration(ReportFilters filters) const {
    return client_->expirationReport(login_, std::move(filters));
}

QCoro::Task<LoyaltyReport> CloudReportSource::loyalty(ReportFilters filters) const {
    return client_->loyaltyReport(login_, std::move(filters));
}

QCoro::Task<ReceivingEntries> CloudReportSource::receivingEntries(ReportFilters filters, std::string productId) const {
    return client_->receivingEntries(login_, std::move(filters), std::move(productId));
}

QCoro::Task<std::string> CloudReportSource::businessDate() const { return client_->reportsBusinessDate(login_); }

QCoro::Task<std::vector<SupplierChoice>> CloudReportSource::suppliers() const {
    return readSuppliers(client_, login_);
}

// A row with a null "display_name" and a "legal_name" of "B" becomes a choice named "B". A row
// without either name is still kept, and repeated ids are not merged.
std::vector<SupplierChoice> supplierChoices(const std::vector<Json>& rows) {
    std::vector<SupplierChoice> choices;
    for (const Json& row : rows) {
        const std::string* id = textMember(row, "id");
        // The id must be text: a row with a numeric id is skipped, since there would be nothing to
        // filter by.
        if (id == nullptr) continue;
        choices.push_back({*id, firstNamed(row, {"display_name", "legal_name"})});
    }
    return choices;
}

}  // namespace tovera
