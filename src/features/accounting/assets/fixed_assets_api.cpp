/*
 * Turns each call on a fixed asset, an asset type or a related list into one HTTP request and its
 * JSON answer into typed records. A method builds the path, hands the path and any body to
 * client_, and passes the pending request to a reader: answerRecord for one record, answerItems or
 * the local listed for a vector. The class methods are not coroutines themselves; they return the
 * reader's task, and their by-value arguments are used up while the path and body are built. The
 * calls share no state but client_, so what one call changed shows in its own answer or in a new
 * read.
 */
#include "features/accounting/assets/fixed_assets_api.h"

#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/common/answer_records.h"
#include "protocol/accounting/fixed_assets.h"
#include "protocol/accounting/ledger.h"
#include "protocol/accounting/payments.h"
#include "protocol/core/members.h"

namespace tovera {
namespace {

// The record's own list reader.
template <class Record>
QCoro::Task<std::vector<Record>> listed(QCoro::Task<Json> request) {
    // Takes the task by value, so the request lives in this coroutine's frame while it waits. A
    // failure thrown by the request leaves here, before the list is read.
    const Json answer = co_await std::move(request);
    co_return Record::listFromJson(answer);
}

// The shared stem of the calls on one asset: id "a7" gives "/fixed-assets/a7", and the callers
// append their action.
std::string assetPath(const std::string& id) { return "/fixed-assets/" + id; }

// An empty reason is still sent as an empty string; the key is never left out.
Json reasonBody(std::string reason) { return Json{{"reason", std::move(reason)}}; }

}  // namespace

QCoro::Task<AssetList> CloudFixedAssetsApi::assets(AssetFilter filter) const {
    AccountingQuery query;
    // Only a missing filter is skipped: one that holds an empty string still goes out as an empty
    // value. The lambda fills query by reference, so all four calls must come before query is
    // moved into the request.
    const auto add = [&query](const char* name, const std::optional<std::string>& value) {
        if (value) query.emplace_back(name, *value);
    };
    add("tab", filter.tab);
    add("status", filter.status);
    add("branchId", filter.branchId);
    add("typeId", filter.typeId);
    return answerRecord<AssetList>(client_.get("/fixed-assets", std::move(query)));
}

QCoro::Task<FixedAsset> CloudFixedAssetsApi::asset(std::string id) const {
    return answerRecord<FixedAsset>(client_.get(assetPath(id)));
}

QCoro::Task<FixedAsset> CloudFixedAssetsApi::create(Json body) const {
    return answerRecord<FixedAsset>(client_.post("/fixed-assets", std::move(body)));
}

QCoro::Task<FixedAsset> CloudFixedAssetsApi::update(std::string id, Json body) const {
    return answerRecord<FixedAsset>(client_.patch(assetPath(id), std::move(body)));
}

QCoro::Task<AssetPreview> CloudFixedAssetsApi::preview(Json body) const {
    return answerRecord<AssetPreview>(client_.post("/fixed-assets/preview", std::move(body)));
}

QCoro::Task<FixedAsset> CloudFixedAssetsApi::approve(std::string id) const {
    // The step needs no input, so the body is an empty JSON object; a default Json would send null
    // instead.
    return answerRecord<FixedAsset>(client_.post(assetPath(id) + "/approve", Json::object()));
}

QCoro::Task<FixedAsset> CloudFixedAssetsApi::decline(std::string id, std::string reason) const {
    return answerRecord<FixedAsset>(client_.post(assetPath(id) + "/decline", reasonBody(std::move(reason))));
}

QCoro::Task<FixedAsset> CloudFixedAssetsApi::resume(std::string id) const {
    return answerRecord<FixedAsset>(client_.post(assetPath(id) + "/resume", Json::object()));
}

QCoro::Task<FixedAsset> CloudFixedAssetsApi::reverseCharge(std::string id, std::string chargeId, std::string reason) const {
    // Both ids go into the path: asset "a7" and charge "c3" give
    // "/fixed-assets/a7/charges/c3/reverse". The answer is the whole asset, not the charge.
    return answerRecord<FixedAsset>(
        client_.post(assetPath(id) + "/charges/" + chargeId + "/reverse", reasonBody(std::move(reason))));
}

QCoro::Task<DisposalReview> CloudFixedAssetsApi::previewDisposal(std::string id, Json body) const {
    // Differs from dispose in the "/preview" ending and in the record read back: a review here,
    // the asset there.
    return answerRecord<DisposalReview>(client_.post(assetPath(id) + "/disposal/preview", std::move(body)));
}

QCoro::Task<FixedAsset> CloudFixedAssetsApi::dispose(std::string id, Json body) const {
    return answerRecord<FixedAsset>(client_.post(assetPath(id) + "/disposal", std::move(body)));
}

QCoro::Task<FixedAsset> CloudFixedAssetsApi::undoDisposal(std::string id, std::string reason) const {
    return answerRecord<FixedAsset>(client_.post(assetPath(id) + "/disposal/undo", reasonBody(std::move(reason))));
}

QCoro::Task<FixedAsset> CloudFixedAssetsApi::attach(std::string id, std::string bytes, std::string contentType,
                                                    std::string fileName) const {
    return answerRecord<FixedAsset>(
        client_.upload(assetPath(id) + "/attachment", std::move(bytes), std::move(contentType), std::move(fileName)));
}

QCoro::Task<std::string> CloudFixedAssetsApi::attachment(std::string id) const {
    // The answer is handed on as raw bytes in a string, with no JSON reader between.
    return client_.download(assetPath(id) + "/attachment");
}

QCoro::Task<std::vector<AssetType>> CloudFixedAssetsApi::types() const {
    return listed<AssetType>(client_.get("/fixed-asset-types"));
}

QCoro::Task<AssetType> CloudFixedAssetsApi::createType(Json body) const {
    return answerRecord<AssetType>(client_.post("/fixed-asset-types", std::move(body)));
}

QCoro::Task<AssetType> CloudFixedAssetsApi::archiveType(std::string typeId) const {
    return answerRecord<AssetType>(client_.post("/fixed-asset-types/" + typeId + "/archive", Json::object()));
}

QCoro::Task<std::vector<AccountNode>> CloudFixedAssetsApi::accounts() const {
    return listed<AccountNode>(client_.get("/accounts"));
}

QCoro::Task<std::vector<MoneyAccount>> CloudFixedAssetsApi::moneyAccounts() const {
    return answerItems<MoneyAccount>(client_.get("/money-accounts"));
}

QCoro::Task<std::vector<SupplierTerms>> CloudFixedAssetsApi::suppliers() const {
    return answerItems<SupplierTerms>(client_.get("/api/v1/inventory/suppliers", {{"limit", "200"}}));
}

QCoro::Task<LockPreview> CloudFixedAssetsApi::lockPreview(std::string month) const {
    // The month is part of the path, not a query: "2025-03" asks for
    // "/periods/2025-03/lock-preview".
    return answerRecord<LockPreview>(client_.get("/periods/" + month + "/lock-preview"));
}

QCoro::Task<FixedAsset> CloudFixedAssetsApi::fromBillLine(std::string lineId, Json body) const {
    // The id in this path is a bill line's, not an asset's; the asset's own id comes with the
    // answer.
    return answerRecord<FixedAsset>(client_.post("/fixed-assets/from-bill-line/" + lineId, std::move(body)));
}

CloudFixedAssetsApi fixedAssetsApiOf(const AccountingScope& scope) { return CloudFixedAssetsApi(scope.workspace().client()); }

}  // namespace tovera
