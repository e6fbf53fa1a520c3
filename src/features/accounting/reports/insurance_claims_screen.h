#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "features/accounting/reports/report_screen.h"

namespace tovera {
struct ClaimsReportCompany;
struct InsuranceClaimsReport;
}  // namespace tovera

namespace tovera::accounting {

// When a company's open money is expected: "Not sent", its day, the
// server's word or "—", with the claim behind it on one line or under it.
QString expectedWords(const ClaimsReportCompany& company, bool oneLine = false);

// "insurance-claims": for the claims made in a period, what each insurance
// company was claimed, paid, withheld and rejected, what is still open and
// when it is expected; it covers every branch.
class InsuranceClaimsScreen : public RecordReport<InsuranceClaimsReport> {
public:
    InsuranceClaimsScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent = nullptr);

private:
    ReportFilters filters() override;
    QWidget* content(const InsuranceClaimsReport& report) override;
    ReportBody::SlipRows slip(const InsuranceClaimsReport& report) const override;
    QWidget* table(const InsuranceClaimsReport& report, bool phone) const;
    void learnCompanies(const InsuranceClaimsReport& report);
    QString made(const ReportPeriod& period) const;

    std::optional<std::string> companyId_;
    std::vector<std::pair<std::string, std::string>> companies_;
};

}  // namespace tovera::accounting
