#pragma once

#include <optional>
#include <string>
#include <vector>

#include "main_runtime/credit/credit_math.h"
#include "protocol/core/json.h"
#include "protocol/sales/credit_context.h"

namespace tovera {

// What the insurance dialog closes with for one Insurance payment line: the
// company, the co-pay and the member's card, and the split they give.
// (The order's stored choice of company and co-pay is InsuranceChoice.)
struct InsuranceDetails {
    CreditCompany company;
    std::string copayPercent;  // in label form: 12.50 is 12.5
    std::string cardNumber;
    std::string memberName;
    std::optional<std::string> approvalNumber;
    InsuranceAmounts amounts;

    // The payment line's insurance block.
    Json toPaymentJson() const;
};

// One order line at a market-price company's price (co-pay 0 %).
struct MarketLine {
    InsuranceOrderLine line;
    InsuranceLineRule rule;
    BigInteger total;  // whole piastres
};

// None when a line has no last batch price, no box price above 0, or a
// quantity that is no plain decimal of at most kMaxDecimalDigits digits.
std::optional<std::vector<MarketLine>> marketLines(const std::vector<InsuranceOrderLine>& lines);

// The details the order already carries on the Main, complete enough to pay
// with: its stored company and co-pay with a card whose number and member name
// are not blank and whose approval number is there when the company needs one.
std::optional<InsuranceDetails> storedInsuranceDetails(const CreditContext& credit);

}  // namespace tovera
