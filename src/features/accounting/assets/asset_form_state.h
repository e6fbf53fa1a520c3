#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

#include "protocol/accounting/fixed_assets.h"
#include "protocol/accounting/ledger.h"
#include "protocol/accounting/payments.h"
#include "protocol/core/json.h"

namespace tovera::assets {

// What the asset form reads before it shows, one request after another.
struct AssetFormData {
    std::vector<AssetType> types;
    std::vector<AccountNode> chart;
    std::vector<MoneyAccount> money;
    // None for a new asset.
    std::optional<FixedAsset> asset;
};

// What the asset form holds, its rules and the bodies it sends. It knows no
// widget: the form shows it and writes the user's input into it.
class AssetFormState {
public:
    // `booksStart` and `today` are "YYYY-MM-DD" days.
    AssetFormState(AssetFormData data, std::string booksStart, std::string today);
    // The leaves point into the chart it holds.
    AssetFormState(const AssetFormState&) = delete;
    AssetFormState& operator=(const AssetFormState&) = delete;

    QString name;
    QString number;
    QString serialNumber;
    QString description;
    QString cost;
    QString rate;
    QString life;
    QString scrap = QStringLiteral("0.00");
    std::optional<std::string> branch;
    std::optional<std::string> type;
    std::optional<std::string> paidFrom;
    bool opening = false;
    std::string purchase;
    // None: the purchase date.
    std::optional<std::string> start;
    std::string method = "STRAIGHT_LINE";
    std::string setBy = "RATE";
    std::string charges = "MONTHS";
    std::optional<std::string> assetAccount;
    std::optional<std::string> expenseAccount;
    std::optional<std::string> accumulatedAccount;

    const AssetFormData& data() const noexcept { return data_; }
    const std::string& booksStart() const noexcept { return booksStart_; }
    const std::string& today() const noexcept { return today_; }
    const std::vector<const AccountNode*>& leaves() const noexcept { return leaves_; }

    bool editing() const { return data_.asset.has_value(); }
    bool posted() const { return editing() && data_.asset->hasPostedCharges(); }
    // The fields of the purchase entry may change.
    bool entryOpen() const { return !posted(); }
    // The depreciation figures may change.
    bool depreciationOpen() const { return !posted() || data_.asset->status == "PAUSED"; }
    const std::string& startShown() const { return start ? *start : purchase; }

    bool costOk() const;
    bool figureOk() const;
    bool scrapOk() const;
    // What still stops a save, in the order the form lists it.
    QStringList missing() const;
    std::optional<QString> dateProblem() const;
    bool previewReady() const;

    // The types offered: the live ones and the current one.
    std::vector<const AssetType*> typeChoices() const;
    // The money accounts that may pay for the chosen branch.
    std::vector<const MoneyAccount*> paidFromChoices() const;
    std::vector<std::string> setByChoices() const;
    // The hint of the first type whose asset account shares the chosen account's first four digits.
    std::optional<std::string> hint() const;
    int postedCount() const;

    void pickType(const std::string& id);
    void pickMethod(const std::string& code);
    void pickBranch(const std::string& id);
    void setOpening(bool on);

    Json depreciationBody() const;
    Json createBody() const;
    // "version" and what differs from the asset as read.
    Json patchBody() const;

private:
    bool offersPaidFrom(const std::string& id) const;

    AssetFormData data_;
    std::string booksStart_;
    std::string today_;
    std::vector<const AccountNode*> leaves_;
};

// A stored rate without its trailing zeros: "20.0000" is "20", "12.5000" is "12.5".
QString shortRate(const std::optional<std::string>& rate);

}  // namespace tovera::assets
