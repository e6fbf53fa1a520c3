/*
 * Prices the lines of a counter cart, with lot discounts, the customer's own discount and an
 * insurer's market price. insurancePricing first decides whether the order's saved insurance
 * choice calls for market prices. priceCounterLines takes that result and works in two passes: it
 * finds each line's subtotal and base discount, has customerLineDiscounts share out the customer's
 * discount over all the lines, then quotes the final lines. Vectors indexed by cart position link
 * the passes, so they must stay the same length and in the same order.
 */
#include "main_runtime/counter/counter_line_pricing.h"

#include <algorithm>

#include "main_runtime/catalogue/lot_discounts.h"
#include "main_runtime/credit/credit_math.h"
#include "main_runtime/credit/credit_payment_refused.h"
#include "main_runtime/credit/credit_snapshot.h"
#include "main_runtime/credit/insurance_capture.h"
#include "main_runtime/credit/insurance_figures.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/new_id.h"

namespace tovera {
namespace {

// Fills the id of the provisional lines that are quoted just for their subtotal. The lines that
// are returned get the cart's id or a fresh one.
const std::string kZeroId = "00000000-0000-4000-8000-000000000000";
// The percent value, in Money units, that stands for the whole: 1000000 gives a share equal to the
// line's room, 100000 a tenth of it.
const BigInteger kPercentScale = 1000000;

// Zero and negative amounts become none, so a quoted line carries no empty discount part.
std::optional<std::string> positiveMoney(const BigInteger& units) {
    if (units <= 0) return std::nullopt;
    return moneyText(units);
}

}  // namespace

// `eligible` and `bases` are indexed by the positions of `subtotals` and need an entry for each.
// Without an active customer discount the shares stay 0 and the result is the base discounts,
// capped at the subtotals.
std::vector<BigInteger> customerLineDiscounts(const std::optional<Json>& customer, const std::vector<bool>& eligible,
                                              const std::vector<BigInteger>& subtotals,
                                              const std::vector<BigInteger>& bases) {
    const std::size_t count = subtotals.size();
    std::vector<BigInteger> shares(count, 0);
    // The `count > 0` test also protects the `count - 1` below, which would wrap around for an
    // empty cart.
    const bool applies = customer && memberIsTrue(*customer, "discount_active") &&
                         textMember(*customer, "discount_value") && count > 0;
    if (applies) {
        std::vector<BigInteger> room(count);
        // The room is what a line still costs after its base discount. It stops at 0 when the base
        // is larger than the subtotal.
        for (std::size_t at = 0; at < count; ++at) room[at] = std::max(BigInteger(0), BigInteger(subtotals[at] - bases[at]));
        const BigInteger value = Money(*textMember(*customer, "discount_value")).units();
        const auto kind = textOrNone(*customer, "discount_kind");
        // Every line before `last` gets its part of the amount, `last` the rest.
        const auto spread = [&](const std::vector<BigInteger>& over, std::size_t last) {
            BigInteger total = 0;
            for (const BigInteger& part : over) total += part;
            std::vector<BigInteger> parts(count, 0);
            // With no room anywhere there is nothing to share, and the division below would be by
            // zero.
            if (total <= 0) return parts;
            const BigInteger amount = std::min(value, total);
            BigInteger given = 0;
            for (std::size_t at = 0; at < last; ++at) {
                // Division rounds down and the last line takes what is left, so the parts add up
                // to the amount. An amount of 100 over rooms of 100, 200 and 300 gives 16, 33 and
                // 51.
                parts[at] = amount * over[at] / total;
                given += parts[at];
            }
            parts[last] = amount - given;
            return parts;
        };
        if (kind == "PERCENT") {
            // Adding half the scale before dividing rounds half up: a room of 333 at 50000 (5
            // percent) is 16.65 and becomes 17.
            for (std::size_t at = 0; at < count; ++at) shares[at] = (room[at] * value + 500000) / kPercentScale;
        } else if (kind == "FIXED") {
            shares = spread(room, count - 1);
        }
        // A percent above 100 would take more than the line has left: 1200000 on a room of 100
        // gives 120, cut here to 100.
        for (std::size_t at = 0; at < count; ++at) shares[at] = std::min(shares[at], room[at]);
        const bool someIneligible = std::any_of(eligible.begin(), eligible.end(), [](bool e) { return !e; });
        // A FIXED amount is shared again over the eligible lines alone, so they receive what the
        // others lose. With two rooms of 100, the first ineligible, an amount of 50 goes from 25
        // and 25 to 0 and 50. A PERCENT share does not depend on the other lines, so it is just
        // cleared.
        if (someIneligible) {
            if (kind == "FIXED") {
                std::vector<BigInteger> eligibleRoom(count, 0);
                for (std::size_t at = 0; at < count; ++at) eligibleRoom[at] = eligible[at] ? room[at] : BigInteger(0);
                // The remainder must land on a line with eligible room, so the search steps back
                // from the end. If no line has any, it stops at 0 and `spread` returns zeros.
                std::size_t last = count - 1;
                while (last > 0 && eligibleRoom[last] <= 0) --last;
                shares = spread(eligibleRoom, last);
            } else {
                for (std::size_t at = 0; at < count; ++at) {
                    if (!eligible[at]) shares[at] = 0;
                }
            }
        }
    }
    std::vector<BigInteger> totals(count);
    // This cap covers a base above its subtotal, and also the second FIXED spread, which runs
    // after the cap by room.
    for (std::size_t at = 0; at < count; ++at) totals[at] = std::min(BigInteger(bases[at] + shares[at]), subtotals[at]);
    return totals;
}

// Market pricing needs a saved choice with zero copay and a company that is still active and still
// charges the market price. Any other order gets none and is priced as usual, apart from the
// refusal below.
std::optional<InsurancePricing> insurancePricing(SqliteConnection& db, const SaleCatalogueSnapshot& snapshot,
                                                 const std::string& orderId) {
    const std::optional<std::string> text = LocalDocuments(db).one("MAIN_ORDER_INSURANCE_PRICE", orderId);
    const std::optional<InsuranceChoice> choice =
        insuranceOnOrder(text ? std::optional(syncObject(*text)) : std::nullopt);
    if (!choice) return std::nullopt;
    const MainStoreScope& scope = snapshot.scope();
    const std::optional<CreditSnapshot> credit = readCreditSnapshot(db, scope.branchId());
    std::optional<CreditCompany> current;
    if (credit) {
        for (const CreditCompany& company : credit->companies()) {
            // The choice supplies just the id. The snapshot's present record of the company
            // decides the rule and is what the result carries.
            if (company.active && sameIdText(company.id, choice->company.id)) {
                current = company;
                break;
            }
        }
    }
    // A missing credit snapshot ends here too. The order is refused only if its saved choice was
    // to be charged market prices; otherwise the lost company would not have changed the prices.
    if (!current) {
        if (choice->company.chargesMarketPrice && zeroPercent(choice->copayPercent)) {
            throw CreditPaymentRefused("INSURANCE_PRICE_COMPANY");
        }
        return std::nullopt;
    }
    if (!current->chargesMarketPrice || !zeroPercent(choice->copayPercent)) return std::nullopt;
    // `credit` is set here, because `current` is filled only from its companies.
    const PriceFiguresOf figures =
        insurancePriceFigures(scope.branchId(), credit->marketPrices(), scope.pharmacyId(), snapshot);
    // `figures` is captured by value because `priceOf` is called after this function has returned.
    return InsurancePricing{*current, [figures](const std::string& stockId) {
                                return marketRuleInsurancePrice(figures(stockId));
                            }};
}

// Two passes are needed because a FIXED customer discount depends on the room of all the lines,
// which is not known until each has its subtotal.
std::vector<QuotedSaleLine> priceCounterLines(const SaleCatalogueSnapshot& snapshot, const MainQuoteBuilder& builder,
                                              const std::vector<CounterCartLine>& lines,
                                              const std::optional<Json>& customer,
                                              const std::optional<InsurancePricing>& insurance) {
    std::vector<BigInteger> subtotals;
    std::vector<BigInteger> bases;
    std::vector<BigInteger> lotAmounts;
    std::vector<std::optional<std::string>> lotPercents;
    std::vector<std::optional<Json>> insurancePrices;
    std::vector<bool> eligible;
    for (const CounterCartLine& line : lines) {
        std::optional<Json> insurancePrice;
        if (insurance) insurancePrice = insurance->priceOf(line.stockId);
        // Quoted with a zero discount to get the gross subtotal. The insurance price is kept and
        // reused in the second pass, so both passes price the line alike.
        const BigInteger subtotal = builder.quotedSubtotal({.id = kZeroId,
                                                            .discount = "0",
                                                            .saleQuantity = line.quantity,
                                                            .stockId = line.stockId,
                                                            .packagingUnitId = line.unitId,
                                                            .insurancePrice = insurancePrice});
        const bool medicine = snapshot.isMedicineStock(line.stockId);
        std::optional<std::string> percent;
        // Market-priced insurance orders get no lot discount, and medicines get one only where the
        // snapshot allows discounts on them.
        if (!insurance && (snapshot.medicinesAllowed() || !medicine)) percent = snapshot.lotDiscount(line.stockId);
        const BigInteger lot = percent ? lotDiscountOf(subtotal, *percent) : BigInteger(0);
        subtotals.push_back(subtotal);
        bases.push_back(Money(line.discount).units() + lot);
        lotAmounts.push_back(lot);
        lotPercents.push_back(percent);
        insurancePrices.push_back(std::move(insurancePrice));
        const std::optional<std::string> category = snapshot.categoryOfStock(line.stockId);
        // Stock without a known category is not eligible unless medicines are allowed, since it
        // cannot be ruled out as medicine.
        eligible.push_back(snapshot.medicinesAllowed() || (category && *category != "MEDICINE"));
    }
    const std::vector<BigInteger> totals = customerLineDiscounts(customer, eligible, subtotals, bases);

    std::vector<QuotedSaleLine> quoted;
    for (std::size_t at = 0; at < lines.size(); ++at) {
        const CounterCartLine& line = lines[at];
        const bool lotApplies = lotAmounts[at] > 0;
        // `discount` is the whole sum, and the customer and lot discounts are parts of it, not
        // additions. For a subtotal of 1000 with 50 off in the cart, a lot discount of 100 and a
        // 10 percent customer, the base is 150, the room 850, the customer's part 85 and the whole
        // 235.
        quoted.push_back(builder.line({.id = line.lineId.value_or(newId()),
                                       .discount = moneyText(totals[at]),
                                       .saleQuantity = line.quantity,
                                       .stockId = line.stockId,
                                       .packagingUnitId = line.unitId,
                                       .customerDiscount = positiveMoney(totals[at] - bases[at]),
                                       .insurancePrice = insurancePrices[at],
                                       .lotDiscount = positiveMoney(lotAmounts[at]),
                                       .lotPercent = lotApplies ? lotPercents[at] : std::nullopt}));
    }
    return quoted;
}

}  // namespace tovera
