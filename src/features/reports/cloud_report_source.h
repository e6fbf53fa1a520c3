#pragma once

#include <QCoro/QCoroTask>

#include <string>
#include <vector>

#include "protocol/identity/user_identity.h"
#include "protocol/reports/report_filters.h"
#include "protocol/reports/sales_reports.h"
#include "protocol/reports/stock_reports.h"

namespace tovera {

class HumanCloudClient;

// One supplier the receiving report can be filtered by.
struct SupplierChoice {
    std::string id;
    std::string name;

    friend bool operator==(const SupplierChoice&, const SupplierChoice&) = default;
};

// The cloud reports of one signed-in user: each call reads one report fresh
// from the service with the login's bearer token; nothing is kept. Failures
// reach the caller unchanged. The client must outlive the source and every
// call it started.
class CloudReportSource {
public:
    CloudReportSource(HumanCloudClient& client, HumanLoginResponse login);

    const HumanLoginResponse& login() const noexcept { return login_; }

    QCoro::Task<SalesReport> sales(ReportFilters filters) const;
    QCoro::Task<ProfitabilityReport> profitability(ReportFilters filters) const;
    QCoro::Task<TransfersReport> transfers(ReportFilters filters) const;
    QCoro::Task<ReceivingReport> receiving(ReportFilters filters) const;
    QCoro::Task<ExpirationReport> expiration(ReportFilters filters) const;
    QCoro::Task<LoyaltyReport> loyalty(ReportFilters filters) const;
    // "Expected UUID id" for a product identifier that is not one, before sending.
    QCoro::Task<ReceivingEntries> receivingEntries(ReportFilters filters, std::string productId) const;
    // The pharmacy's business date, "YYYY-MM-DD".
    QCoro::Task<std::string> businessDate() const;
    // The suppliers in the answer's order; a row whose "id" is no text is left out.
    QCoro::Task<std::vector<SupplierChoice>> suppliers() const;

private:
    HumanCloudClient* client_;
    HumanLoginResponse login_;
};

// The choices of a supplier list answer's rows: the "display_name", else the
// "legal_name" when that is missing or null, else the empty name.
std::vector<SupplierChoice> supplierChoices(const std::vector<Json>& rows);

}  // namespace tovera
