#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "support/fake_accounting_answers.h"

namespace tovera::test {

// The fixed-asset routes of the fake accounting service and the books they
// keep: a chart, money accounts, asset types and assets with their versions
// and depreciation schedules. The service works out every figure from what is
// stored: a straight-line or declining schedule of monthly or yearly charges,
// each posted once its day is not after "today". A new asset is checked
// (400 "INVALID_INPUT", 409 "NUMBER_TAKEN"); a change carries the version as
// read (409 "ASSET_CHANGED" otherwise) and, once charges have posted, may not
// touch the purchase entry (409 "CHARGES_POSTED") nor, unless paused, the
// depreciation. Only the newest posted charge can be reversed (409
// "LATER_CHARGES_POSTED"), with a reason (400 "INVALID_INPUT"); a reversal
// pauses the asset and "resume" starts it again. Previews change nothing.
// Asset types are added with a unique name and archived, never removed.
// An asset held for approval posts nothing until approved, or is declined
// with a reason. A disposal is reviewed first (charges due by its date post
// first, then one entry with the gain or loss) and posts with the version as
// read; undone with a reason, the asset is active again. An asset keeps one
// photo or PDF of up to 5 MB.
// GET "/fixed-assets" answers the register for its filters, with the totals
// and, per asset account, the register against the ledger.
class FakeAccountingAssets : public FakeAccountingFamily {
public:
    FakeAccountingAssets();

    std::optional<FakeAnswer> route(const RecordedRequest& request, const std::string& path) override;

    // The chart's roots; a starting chart holds 1210, 1290, 7101 and 3100.
    void setChart(Json roots) { chart_ = std::move(roots); }
    void setMoneyAccounts(std::vector<Json> accounts) { moneyAccounts_ = std::move(accounts); }
    void setTypes(std::vector<Json> types) { types_ = std::move(types); }
    // An active asset's charges dated on or before this day post; "YYYY-MM-DD".
    void setToday(std::string day) { today_ = std::move(day); }

    // An asset made as POST "/fixed-assets" would make it from `body`; its id.
    std::string addAsset(const Json& body);
    const Json* asset(const std::string& id) const;
    // A change made behind the user's back: the version moves on.
    void touch(const std::string& id);
    // Members every answer for the asset carries over the worked-out ones
    // (a status, its basis, runs of charges).
    void show(const std::string& id, const Json& members);
    const std::vector<Json>& assets() const noexcept { return assets_; }
    // Holds the asset for approval: nothing of it posts until it is approved.
    void awaitApproval(const std::string& id);
    // A supplier of the inventory that a trade-in may credit.
    void knowSupplier(const std::string& id, const std::string& name) { suppliers_[id] = name; }
    // The stored file of the asset, when it has one.
    std::optional<std::string> attachmentOf(const std::string& id) const;
    void setAttachment(const std::string& id, std::string bytes) { attachments_[id] = std::move(bytes); }
    // The ledger balance the register is checked against for an asset account; the register's own unless set.
    void setLedgerBalance(const std::string& code, std::string amount) { ledger_[code] = std::move(amount); }
    // An asset made from a bill line, as the bills' routes hand it on: the
    // fields the user typed over the line's cost, the bill's day and the line's
    // account, checked as a new asset is. `made` takes the new asset's id.
    FakeAnswer addFromBillLine(Json fields, const std::string& cost, const std::string& day, const std::string& accountId,
                               std::optional<std::string>& made);
    // The account of the chart with that id as {"id", "code", "name"}.
    Json accountRef(const Json& id) const;

protected:
    Json* storedAsset(const std::string& id);
    // The stored asset as the service answers it, its figures worked out.
    Json answerOf(const Json& stored) const;
    // The first node of the chart, depth first, that `wanted` takes; null when none.
    const Json* chartNode(const std::function<bool(const Json&)>& wanted) const;

private:
    FakeAnswer create(const RecordedRequest& request);
    FakeAnswer preview(const RecordedRequest& request) const;
    FakeAnswer update(const RecordedRequest& request, Json& stored);
    FakeAnswer reverse(const RecordedRequest& request, Json& stored, const std::string& chargeId);
    FakeAnswer resume(Json& stored);
    // A new type (its name unique, "ASSET_TYPE_EXISTS"), or one archived ("ASSET_TYPE_NOT_FOUND").
    std::optional<FakeAnswer> changeTypes(const RecordedRequest& request, const std::string& path);
    // The register: "tab" "DISPOSED" for disposed assets only, else those in
    // the books; "status", "branchId" and "typeId" each narrow it when sent.
    FakeAnswer list(const RecordedRequest& request) const;
    std::optional<FakeAnswer> problemOf(const Json& body, bool creating) const;
    // Approval, decline, disposal and the file; none for another verb.
    std::optional<FakeAnswer> recordAction(const RecordedRequest& request, Json& stored, const std::string& verb);
    FakeAnswer approve(Json& stored);
    FakeAnswer decline(const RecordedRequest& request, Json& stored);
    std::optional<FakeAnswer> disposalProblem(const Json& body, const Json& stored) const;
    // The service's review of a disposal body; its "entry" lines name whole accounts.
    Json reviewOf(const Json& body, const Json& stored) const;
    FakeAnswer previewDisposal(const RecordedRequest& request, const Json& stored) const;
    FakeAnswer dispose(const RecordedRequest& request, Json& stored);
    FakeAnswer undoDisposal(const RecordedRequest& request, Json& stored);
    FakeAnswer attach(const RecordedRequest& request, Json& stored);
    // The approval preview, the disposal with its entries and the file flag of an answer.
    void addRecordMembers(const Json& stored, Json& answer) const;
    // The stored asset from a body, with its schedule worked out.
    Json made(const Json& body, const std::string& id, const std::string& number) const;
    std::vector<Json> schedule(const Json& asset) const;
    // How many of its charges fall on or before today.
    long long dueBy(const Json& asset) const;
    std::string nextNumber() const;

    Json chart_;
    std::vector<Json> moneyAccounts_;
    std::vector<Json> types_;
    std::string today_ = "2026-12-31";
    std::vector<Json> assets_;
    std::map<std::string, std::string> suppliers_;
    std::map<std::string, std::string> attachments_;
    std::map<std::string, std::string> ledger_;
};

}  // namespace tovera::test
