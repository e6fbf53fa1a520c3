#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "features/accounting/reports/report_screen.h"
#include "features/accounting/reports/reports_routes.h"
#include "protocol/accounting/fixed_assets.h"
#include "protocol/accounting/ledger.h"

namespace tovera::assets {

// "fixed-asset-register": every asset's cost, accumulated depreciation and
// book value on a day, the totals per account against the ledger, and the
// entries on asset accounts that no asset posted.
class AssetRegisterScreen : public accounting::RecordReport<RegisterReport> {
public:
    AssetRegisterScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent = nullptr);

private:
    accounting::ReportFilters filters() override;
    QWidget* content(const RegisterReport& report) override;
    accounting::ReportBody::SlipRows slip(const RegisterReport& report) const override;
    QWidget* typePicker();
    QCoro::Task<void> readTypes();

    std::optional<std::string> typeId_;
    std::vector<AssetType> types_;
    bool readingTypes_ = false;
    // Read once, with the first report; account texts fall back to the report's own while empty.
    std::vector<AccountNode> chart_;
    bool chartAsked_ = false;
    AccountingQuery query_;
};

// "depreciation": every charge posted between two days, per asset, with its entries.
class DepreciationReportScreen : public accounting::RecordReport<DepreciationReport> {
public:
    DepreciationReportScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent = nullptr);

private:
    accounting::ReportFilters filters() override;
    QWidget* content(const DepreciationReport& report) override;
    accounting::ReportBody::SlipRows slip(const DepreciationReport& report) const override;
};

// The two report pages by their keys, for the reports' route.
accounting::ReportScreens assetReportScreens();

}  // namespace tovera::assets
