#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/sales/credit_account.h"
#include "protocol/sales/credit_snapshot.h"
#include "protocol/sales/insurance_order_line.h"
#include "protocol/sales/payment_method_ref.h"

namespace tovera {

struct InsuranceCard {
    std::optional<std::string> approvalNumber;
    std::string cardNumber;
    std::string memberName;
};

struct InsuranceChoice {
    CreditCompany company;
    std::string copayPercent;
};

// What the counter needs to offer credit for one order. The card stays on the
// Main: it is not part of the JSON form that other tills read.
struct CreditContext {
    std::optional<InsuranceCard> card;
    std::optional<InsuranceChoice> choice;
    std::optional<CreditCompany> pricedCompany;
    std::string syncedTime;
    std::optional<std::string> syncedDay;  // only when it is not the order's business day
    std::optional<PaymentMethodRef> onAccount;
    std::optional<PaymentMethodRef> insurance;
    std::optional<CreditAccount> account;
    std::vector<CreditCompany> companies;
    std::vector<InsuranceOrderLine> lines;

    struct OwnPrices {
        BigInteger discountTotal;
        BigInteger ownTotal;
        BigInteger ownTotalLessDiscount;
    };

    // The credit methods the payment step offers beside the ordinary ones.
    std::vector<PaymentMethodRef> methods() const;
    BigInteger linesTotal() const;
    // None when any line lacks its own unit price.
    std::optional<OwnPrices> ownPrices() const;

    Json toJson() const;
    // None when the value is not an object; a malformed member fails as its decoder does.
    static std::optional<CreditContext> fromJson(const Json& value);
};

}  // namespace tovera
