/*
 * Works out insurance payment details for an order with whole-number arithmetic, so no
 * floating-point price arises. One path reprices the order's lines at a company's market prices;
 * the other rebuilds a ready-to-pay set of details from what the order already stores. Both give
 * an empty optional in place of a partial answer, so a caller has to test the result before using
 * it.
 */
#include "features/credit/insurance_details.h"

#include <algorithm>

#include "protocol/core/few_digits.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

// The quantity's digits over 10 to the number of its fraction digits; none
// for a text that is no plain decimal within the digit bound.
std::optional<std::pair<BigInteger, BigInteger>> quantityRatio(const std::string& quantity) {
    const std::optional<DecimalParts> parts = matchDecimal(quantity);
    if (!parts || parts->integerDigits.size() + parts->fractionDigits.size() > kMaxDecimalDigits) return std::nullopt;
    // Joining the digits drops the decimal point and the scale keeps its place: 2.5 becomes 25
    // over 10, and 3 becomes 3 over 1.
    const std::string digits = std::string(parts->integerDigits) + std::string(parts->fractionDigits);
    BigInteger scale = 1;
    for (std::size_t i = 0; i < parts->fractionDigits.size(); ++i) scale *= 10;
    return std::pair<BigInteger, BigInteger>(integerFromFewDigits(digits), scale);
}

}  // namespace

Json InsuranceDetails::toPaymentJson() const {
    return {{"company_id", company.id},
            {"card_number", cardNumber},
            {"member_name", memberName},
            {"approval_number", approvalNumber ? Json(*approvalNumber) : Json(nullptr)},
            {"copay_percent", copayPercent}};
}

std::optional<std::vector<MarketLine>> marketLines(const std::vector<InsuranceOrderLine>& lines) {
    std::vector<MarketLine> priced;
    for (const InsuranceOrderLine& line : lines) {
        // One line that cannot be priced drops the whole result, so a total is never summed from
        // part of the order.
        if (!line.lastBatchPrice || line.boxPrice <= 0) return std::nullopt;
        const auto ratio = quantityRatio(line.quantity);
        if (!ratio) return std::nullopt;
        const auto& [digits, scale] = *ratio;
        const InsuranceLinePrice price = insuranceLinePrice(*line.lastBatchPrice, line.marketPrice);
        // The quantity's scale goes in with the box price: 2.5 at a unit price of 400 and a box
        // price of 1200 passes 10000 and 12000 around the rule's price.
        const BigInteger total = ratio2(line.unitPrice * digits, price.price, line.boxPrice * scale);
        priced.push_back({line, price.rule, total});
    }
    return priced;
}

std::optional<InsuranceDetails> storedInsuranceDetails(const CreditContext& credit) {
    if (!credit.choice || !credit.card) return std::nullopt;
    const InsuranceCard& card = *credit.card;
    const auto current = std::find_if(credit.companies.begin(), credit.companies.end(),
                                      [&](const CreditCompany& company) { return company.id == credit.choice->company.id; });
    // The list's own record wins over the copy kept with the choice, so the approval rule and the
    // discount come from the list while the company is still in it.
    const CreditCompany company = current != credit.companies.end() ? *current : credit.choice->company;
    const bool approvalBlank = !card.approvalNumber || isBlank(*card.approvalNumber);
    if (isBlank(card.cardNumber) || isBlank(card.memberName) || (company.approvalRequired && approvalBlank))
        return std::nullopt;
    return InsuranceDetails{company,
                            credit.choice->copayPercent,
                            card.cardNumber,
                            card.memberName,
                            approvalBlank ? std::nullopt : card.approvalNumber,
                            insuranceAmounts(credit.linesTotal(), credit.choice->copayPercent, company.discountPercent)};
}

}  // namespace tovera
