#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "protocol/sales/snapshot_fields.h"

namespace tovera {

// The cloud service's loyalty snapshot of the branch, as its directive gives it.
class LoyaltySnapshot {
public:
    struct Settings {
        bool enabled = false;
        BigInteger earnAmount;  // Money units
        BigInteger pointValue;  // Money units
        BigInteger minPoints;
        std::int64_t expiryMonths = 0;
        bool medicinesAllowed = false;
    };
    struct PaymentMethod {
        bool active = false;
        std::string id;
        std::string name;
    };
    struct Balance {
        bool active = true;
        BigInteger balance;
        std::optional<std::string> expiresOn;
        std::optional<std::string> lastPurchaseOn;
    };

    static LoyaltySnapshot fromDirective(const Json& directive);
    // A checkpoint's "loyalty_snapshot" block with the rows of its loyalty
    // datasets: one settings row, the first payment method, the customers. Without marks.
    static LoyaltySnapshot fromCheckpoint(const Json& block, const CheckpointDatasetRows& datasets);
    // The settings the Main works with while it has no snapshot.
    static Settings unknownSettings();

    // The directive form, which is also the stored form.
    Json toJson() const;
    // A copy with the marks and exactness replaced.
    LoyaltySnapshot marked(std::set<std::string> marks, bool exact = false) const;
    // The customer's balance; an unlisted customer is active with 0 points.
    Balance customer(const std::string& customerId) const;

    const std::string& fingerprint() const noexcept { return fingerprint_; }
    const std::string& asOf() const noexcept { return asOf_; }
    const Settings& settings() const noexcept { return settings_; }
    const std::optional<PaymentMethod>& paymentMethod() const noexcept { return paymentMethod_; }
    // Lower-cased customer id to balance, in the order first received.
    const std::vector<std::pair<std::string, Balance>>& balances() const noexcept { return balances_; }
    const std::optional<std::set<std::string>>& appliedMarks() const noexcept { return appliedMarks_; }
    bool exact() const noexcept { return exact_; }

private:
    LoyaltySnapshot() = default;
    // The fingerprint and as-of of `head`, the settings, the method (or none) and the customers.
    static LoyaltySnapshot decode(const Json& head, const Json& settings, const Json* method,
                                  const std::vector<Json>& customers);

    std::string fingerprint_;
    std::string asOf_;
    Settings settings_;
    std::optional<PaymentMethod> paymentMethod_;
    std::vector<std::pair<std::string, Balance>> balances_;
    std::optional<std::set<std::string>> appliedMarks_;
    bool exact_ = false;
};

}  // namespace tovera
