#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"
#include "protocol/accounting/fixed_assets.h"

namespace tovera {

namespace accounting {
class LoadedBody;
}

namespace assets {

// The depreciation the previous calendar month posted, when the report gave a total.
struct LastMonthDepreciation {
    // "YYYY-MM".
    std::string month;
    std::string total;
    std::string basis;
};

// What the register reads: the list for the filters, every type, and on the
// Assets tab last month's depreciation.
struct AssetsListData {
    AssetList list;
    std::vector<AssetType> types;
    std::optional<LastMonthDepreciation> lastMonth;
};

// The filters in force and what picking one does.
struct AssetsListFilters {
    std::optional<std::string> typeId;
    std::optional<std::string> branchId;
    std::optional<std::string> status;
    std::function<void(std::optional<std::string>)> setType;
    std::function<void(std::optional<std::string>)> setBranch;
    std::function<void(std::optional<std::string>)> setStatus;

    bool any() const { return typeId || branchId || status; }
};

// The register's body for one reading: the empty state, or the filters (or
// the phone's summary line), the key figures and the rows.
QWidget* assetsListBody(const AccountingScope& scope, const AccountingLinks& links, const AssetsListData& data, bool disposed,
                        AssetsListFilters filters, bool phone);

}  // namespace assets

// "/accounting/fixed-assets" and "/accounting/fixed-assets/disposed": the
// register of assets in the books, or of those disposed of, with filters, key
// figures and the totals against the ledger. Every figure is the service's.
class AssetsListScreen : public QWidget {
    Q_OBJECT
public:
    AssetsListScreen(const AccountingScope& scope, const AccountingLinks& links, bool disposed, std::optional<QString> notice,
                     QWidget* parent = nullptr);

private:
    void reload();

    AccountingScope scope_;
    AccountingLinks links_;
    bool disposed_;
    std::optional<std::string> typeId_;
    std::optional<std::string> branchId_;
    std::optional<std::string> status_;
    int key_ = 0;
    accounting::LoadedBody* body_;
};

}  // namespace tovera
