#pragma once

#include <string>
#include <utility>
#include <vector>

#include "features/accounting/reports/report_screen.h"

namespace tovera {
struct WithholdingReport;
}  // namespace tovera

namespace tovera::accounting {

// "withholding": the tax kept from supplier payments in a period, per
// supplier and type, with the quarter's total, its due date and the check
// against the books; the supplier picker learns the suppliers of each answer.
class WithholdingScreen : public RecordReport<WithholdingReport> {
public:
    WithholdingScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent = nullptr);

private:
    ReportFilters filters() override;
    QWidget* content(const WithholdingReport& report) override;
    ReportBody::SlipRows slip(const WithholdingReport& report) const override;
    void learnSuppliers(const WithholdingReport& report);

    std::optional<std::string> supplierId_;
    // Identifier and name, in the order first seen; never shrinks.
    std::vector<std::pair<std::string, std::string>> suppliers_;
};

}  // namespace tovera::accounting
