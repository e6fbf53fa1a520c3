#pragma once

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "protocol/sales/snapshot_fields.h"

namespace tovera {

// A credit payment method of the snapshot ("ON_ACCOUNT" or "INSURANCE").
struct CreditPaymentMethod {
    bool active = false;
    std::string id;
    std::string name;
    std::string systemKey;
};

// An insurance company of the snapshot.
struct CreditCompany {
    std::string id;
    std::string nameEn;
    std::string nameAr;
    std::string discountPercent;
    bool approvalRequired = false;
    bool chargesMarketPrice = false;
    bool active = false;

    static CreditCompany fromJson(const Json& company);
    Json toJson() const;
    // The Arabic name when asked for and not blank, else the English one.
    const std::string& name(bool arabic) const;
};

// One on-account customer's figures, in Money units.
struct CreditFigures {
    BigInteger balance;
    BigInteger limit;
};

// The cloud service's credit snapshot of the branch, as its directive gives it.
class CreditSnapshot {
public:
    static CreditSnapshot fromDirective(const Json& directive);
    // A checkpoint's "credit_snapshot" section with the rows of its four credit
    // datasets (a missing one is empty). Without marks.
    static CreditSnapshot fromCheckpoint(const Json& section, const CheckpointDatasetRows& datasets);

    // The directive form, which is also the stored form.
    Json toJson() const;
    // A copy with the marks and exactness replaced.
    CreditSnapshot marked(std::set<std::string> marks, bool exact = false) const;
    // The first clock time (9:05, 09:05) in the synced text, else the whole text.
    std::string syncedTime() const;

    const std::string& fingerprint() const noexcept { return fingerprint_; }
    const std::string& asOf() const noexcept { return asOf_; }
    const std::string& synced() const noexcept { return synced_; }
    const std::vector<CreditPaymentMethod>& paymentMethods() const noexcept { return paymentMethods_; }
    // Lower-cased customer id to figures, in the order first received.
    const std::vector<std::pair<std::string, CreditFigures>>& accounts() const noexcept { return accounts_; }
    const std::vector<CreditCompany>& companies() const noexcept { return companies_; }
    // Lower-cased product id to its latest market price, in Money units.
    const std::vector<std::pair<std::string, BigInteger>>& marketPrices() const noexcept { return marketPrices_; }
    const std::optional<std::set<std::string>>& appliedMarks() const noexcept { return appliedMarks_; }
    bool exact() const noexcept { return exact_; }

private:
    struct Rows {
        const std::vector<Json>& paymentMethods;
        const std::vector<Json>& customers;
        const std::vector<Json>& companies;
        const std::vector<Json>& products;
    };

    CreditSnapshot() = default;
    // The fingerprint and as-of of `head`, the synced text of `basis` and the rows.
    static CreditSnapshot decode(const Json& head, const Json& basis, const Rows& rows);

    std::string fingerprint_;
    std::string asOf_;
    std::string synced_;
    std::vector<CreditPaymentMethod> paymentMethods_;
    std::vector<std::pair<std::string, CreditFigures>> accounts_;
    std::vector<CreditCompany> companies_;
    std::vector<std::pair<std::string, BigInteger>> marketPrices_;
    std::optional<std::set<std::string>> appliedMarks_;
    bool exact_ = false;
};

}  // namespace tovera
