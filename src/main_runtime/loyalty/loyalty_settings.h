#pragma once

#include <cstdint>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

namespace tovera {

class MainStoreScope;
class SqliteConnection;

// The loyalty programme's settings as the Main holds them in its snapshot;
// apart from the back office's settings record.
class MainLoyaltySettings {
public:
    // What the Main assumes while it holds no snapshot.
    static MainLoyaltySettings unknown();
    // "Loyalty settings are not valid" for a switch or month count of the wrong kind.
    static MainLoyaltySettings fromJson(const Json& settings);

    bool enabled() const noexcept { return enabled_; }
    // Off: medicine lines take no discount and points cannot pay for them.
    bool medicinesAllowed() const noexcept { return medicinesAllowed_; }
    const Money& earnAmount() const noexcept { return earnAmount_; }
    const Money& pointValue() const noexcept { return pointValue_; }
    const BigInteger& minPoints() const noexcept { return minPoints_; }
    std::int64_t expiryMonths() const noexcept { return expiryMonths_; }

private:
    MainLoyaltySettings(bool enabled, bool medicinesAllowed, Money earnAmount, Money pointValue, BigInteger minPoints,
                        std::int64_t expiryMonths);

    bool enabled_;
    bool medicinesAllowed_;
    Money earnAmount_;
    Money pointValue_;
    BigInteger minPoints_;
    std::int64_t expiryMonths_;
};

// The settings of the branch's stored loyalty snapshot ("MAIN_LOYALTY_SNAPSHOT"
// under the branch id), or the unknown ones when none is stored or the stored
// one does not read.
MainLoyaltySettings loyaltySettingsOf(SqliteConnection& db, const MainStoreScope& scope);

}  // namespace tovera
