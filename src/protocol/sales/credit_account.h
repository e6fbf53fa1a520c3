#pragma once

#include <string>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

namespace tovera {

// Limit less balance less unsynced on-account sales plus unsynced payments; may be negative.
BigInteger available(const BigInteger& limit, const BigInteger& balance, const BigInteger& unsyncedSales,
                     const BigInteger& unsyncedPayments);

// One customer's account as the counter sees it, in Money units.
struct CreditAccount {
    std::string customerId;  // as the caller asked for it
    BigInteger limit;
    BigInteger balance;
    BigInteger unsyncedSales;     // on-account sales the snapshot does not count yet
    BigInteger unsyncedPayments;  // customer payments the snapshot does not count yet
    BigInteger refusedSales;      // the part of the unsynced sales the cloud refused

    static CreditAccount fromJson(const Json& account);
    Json toJson() const;
    BigInteger balanceNow() const;
    BigInteger available() const;
};

}  // namespace tovera
