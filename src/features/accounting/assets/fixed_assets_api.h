#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

#include "features/accounting/common/accounting_http.h"

namespace tovera {

class AccountingScope;
struct AccountNode;
struct AssetList;
struct AssetPreview;
struct AssetType;
struct DisposalReview;
struct FixedAsset;
struct LockPreview;
struct MoneyAccount;
struct SupplierTerms;

// The filters of one register read; each is sent only when given, in this order.
struct AssetFilter {
    std::optional<std::string> tab;
    std::optional<std::string> status;
    std::optional<std::string> branchId;
    std::optional<std::string> typeId;
};

// The fixed-asset and asset-type resources of the accounting API, and the
// reads their pages need from elsewhere. Each call is one request; nothing is
// kept or retried, and the service works out every figure. Bodies are built by
// the pages that send them.
class CloudFixedAssetsApi {
public:
    explicit CloudFixedAssetsApi(AccountingHttp client) : client_(std::move(client)) {}

    QCoro::Task<AssetList> assets(AssetFilter filter = {}) const;
    QCoro::Task<FixedAsset> asset(std::string id) const;
    QCoro::Task<FixedAsset> create(Json body) const;
    // The body carries "version" as read and the changed keys only.
    QCoro::Task<FixedAsset> update(std::string id, Json body) const;
    QCoro::Task<AssetPreview> preview(Json body) const;
    QCoro::Task<FixedAsset> approve(std::string id) const;
    QCoro::Task<FixedAsset> decline(std::string id, std::string reason) const;
    QCoro::Task<FixedAsset> resume(std::string id) const;
    QCoro::Task<FixedAsset> reverseCharge(std::string id, std::string chargeId, std::string reason) const;
    QCoro::Task<DisposalReview> previewDisposal(std::string id, Json body) const;
    // The body carries "version" as read.
    QCoro::Task<FixedAsset> dispose(std::string id, Json body) const;
    QCoro::Task<FixedAsset> undoDisposal(std::string id, std::string reason) const;
    QCoro::Task<FixedAsset> attach(std::string id, std::string bytes, std::string contentType, std::string fileName) const;
    QCoro::Task<std::string> attachment(std::string id) const;
    QCoro::Task<std::vector<AssetType>> types() const;
    QCoro::Task<AssetType> createType(Json body) const;
    QCoro::Task<AssetType> archiveType(std::string typeId) const;
    // The chart's roots.
    QCoro::Task<std::vector<AccountNode>> accounts() const;
    QCoro::Task<std::vector<MoneyAccount>> moneyAccounts() const;
    // At most 200 suppliers of the inventory.
    QCoro::Task<std::vector<SupplierTerms>> suppliers() const;
    // The depreciation side of locking a month ("YYYY-MM").
    QCoro::Task<LockPreview> lockPreview(std::string month) const;
    QCoro::Task<FixedAsset> fromBillLine(std::string lineId, Json body) const;

private:
    AccountingHttp client_;
};

// A fresh client over the scope's workspace.
CloudFixedAssetsApi fixedAssetsApiOf(const AccountingScope& scope);

}  // namespace tovera
