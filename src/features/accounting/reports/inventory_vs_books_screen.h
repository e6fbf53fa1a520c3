#pragma once

#include <QString>

#include <vector>

#include "features/accounting/reports/report_screen.h"

namespace tovera {
struct InventoryBranch;
struct InventoryVsBooks;
}  // namespace tovera

namespace tovera::accounting {

// What makes up a branch's difference between its stock and its books, one line each.
std::vector<QString> inventoryReasons(const AccountingScope& scope, const InventoryBranch& branch);

// "inventory-vs-books": each branch's stock value against its inventory
// accounts with the difference and what makes it up, and the customers'
// loyalty points against their account; a day before today shows no difference.
class InventoryVsBooksScreen : public RecordReport<InventoryVsBooks> {
public:
    InventoryVsBooksScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent = nullptr);

private:
    ReportFilters filters() override;
    QWidget* content(const InventoryVsBooks& report) override;
    ReportBody::SlipRows slip(const InventoryVsBooks& report) const override;
};

}  // namespace tovera::accounting
