/*
 * Prices sale lines against one catalogue view at one instant and composes orders from them. A
 * line request goes through soldLine and the priced cache to the tax calculation, and comes out as
 * a QuotedSaleLine that carries its figures, rules and snapshot. Before an order is written,
 * checked makes sure that its lines were quoted under this builder's scope, checkpoint and
 * instant. The order is then composed at once from copies, or later from a CheckedSaleOrder, which
 * gives its lines' objects away. Both ways end in composedOrder, so their totals are summed alike.
 */
#include "main_runtime/sales/quote_builder.h"

#include "protocol/core/exact_values.h"
#include "main_runtime/sales/fefo.h"
#include "main_runtime/sales/tax_snapshot.h"
#include "protocol/core/business_days.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/sales/counter_order_view.h"

namespace tovera {

namespace {

// A member that is missing or not text throws instead of counting as zero.
BigInteger moneyOf(const Json& figures, const char* key) {
    return Money(figures.at(key).get_ref<const std::string&>()).units();
}

// The order of checked lines, with its header and totals; `quoted` holds the
// lines' objects, each what the line's text reads back as.
CommercialOrder composedOrder(const SaleOrderRequest& request, const std::string& orderType,
                              const std::vector<QuotedSaleLine>& lines, Json quoted) {
    // The totals add up the lines' finished figures as whole units, so nothing is rounded again at
    // order level.
    BigInteger subtotal = 0;
    BigInteger discount = 0;
    BigInteger tax = 0;
    BigInteger lineTotals = 0;
    std::vector<const TaxSnapshot*> snapshots;
    for (const QuotedSaleLine& line : lines) {
        const Json& figures = line.result().figures();
        subtotal += moneyOf(figures, "net_subtotal");
        discount += moneyOf(figures, "net_discount");
        tax += moneyOf(figures, "tax_total");
        lineTotals += moneyOf(figures, "line_total");
        // Points into the line itself, so the lines must stay alive until the CommercialOrder is
        // constructed.
        snapshots.push_back(&line.snapshot());
    }
    Json header = Json::object();
    header["id"] = request.orderId;
    header["customer_id"] = request.customerId;
    header["business_date"] = request.businessDate;
    // Without a number the member is left out, not written as null; the delivery fee below is
    // treated the same way.
    if (request.orderNumber) {
        header["order_number"] = *request.orderNumber;
    }
    header["order_type"] = orderType;
    if (request.deliveryFee) {
        header["delivery_fee"] = request.deliveryFee->toJson();
    }
    header["subtotal"] = moneyText(subtotal);
    header["discount_total"] = moneyText(discount);
    header["tax_total"] = moneyText(tax);
    // The fee enters here alone: line totals of 100 and 50 with a fee of 10 give 160, while
    // subtotal, discount and tax leave it out.
    header["grand_total"] = moneyText(lineTotals + (request.deliveryFee ? request.deliveryFee->units() : BigInteger(0)));
    return CommercialOrder(Json{{"order", std::move(header)}, {"lines", std::move(quoted)}}, snapshots);
}

}  // namespace

// Scales the part by net over quoted, with halves rounded away from zero: a part of 30 in a quoted
// 120 with a net of 100 gives 25, and 1 in 8 of the same net gives 12.5, so 13. A part or quoted
// amount of zero or less gives 0, which also keeps the division from a zero divisor, and a part as
// large as the quoted amount gets the whole net.
BigInteger netDiscountShare(const BigInteger& part, const BigInteger& quoted, const BigInteger& net) {
    if (part.sign() <= 0 || quoted.sign() <= 0) {
        return 0;
    }
    return part >= quoted ? net : roundQuotient(net * part, quoted, Rounding::halfAwayFromZero);
}

QuotedSaleLine::QuotedSaleLine(Json object, std::string scopeKey, TaxLineResult result, ResolvedTaxRules rules,
                               TaxSnapshot snapshot)
    : object_(std::move(object)),
      scopeKey_(std::move(scopeKey)),
      result_(std::move(result)),
      rules_(std::move(rules)),
      snapshot_(std::move(snapshot)) {}

Json QuotedSaleLine::toJson() const { return parseJsonText(WireJson::javascript(object_)); }

// The reference stays valid while more entries are added, since inserting into a std::map moves
// none of the others.
const MainQuoteBuilder::Priced& MainQuoteBuilder::priced(const std::string& stockId, const std::string& packagingUnitId,
                                                         const std::optional<Json>& insurancePrice) const {
    // The insurance price is part of the key, so the same stock and unit with and without one are
    // separate entries.
    PricedKey key{stockId, packagingUnitId, insurancePrice ? std::optional(insurancePrice->dump()) : std::nullopt};
    auto found = priced_.find(key);
    if (found == priced_.end()) {
        SaleCatalogueLine sold = catalogue_.line(stockId, packagingUnitId);
        catalogue_.requireInitialized(sold);
        const std::optional<Money> insuredBox =
            insurancePrice ? std::optional(Money::fromUnits(insuranceLineFigures(*insurancePrice))) : std::nullopt;
        Money unitPrice = catalogue_.sellingPrice("BRANCH_PRICE", stockId, packagingUnitId, insuredBox);
        // Stored only once both the line and its price were obtained; if the catalogue throws,
        // nothing is kept and the next call asks again.
        found = priced_.emplace(std::move(key), Priced{std::move(sold), std::move(unitPrice)}).first;
    }
    return found->second;
}

// Checks the id before anything is read from the catalogue, and passes the quantity on as Quantity
// writes it, not as the request spelled it.
MainQuoteBuilder::SoldLine MainQuoteBuilder::soldLine(const SaleLineRequest& request) const {
    requireUuidId(request.id);
    const Priced& found = priced(request.stockId, request.packagingUnitId, request.insurancePrice);
    return SoldLine{found.sold, found.unitPrice, Quantity(request.saleQuantity).toWire()};
}

// Depends on its arguments alone, which is what lets unitPrice keep a result by price and rules.
TaxLineResult MainQuoteBuilder::taxed(const std::string& saleQuantity, const Money& unitPrice, const std::string& discount,
                                      const ResolvedTaxRules& rules) {
    Json effective = Json::array();
    for (const std::string& rule : rules.rules()) {
        effective.push_back(parseJsonText(rule));
    }
    // Member by member: a braced list builds each member as a pair array first.
    Json input = Json::object();
    input["quantity"] = saleQuantity;
    input["unit_price"] = unitPrice.toWire();
    input["discount_amount"] = discount;
    input["price_basis"] = "RULE_DEFINED";
    input["effective_rules"] = std::move(effective);
    return ExactTaxEngine::calculate(TaxLineInput::fromJson(input));
}

std::string MainQuoteBuilder::unitPrice(const std::string& stockId, const std::string& packagingUnitId) const {
    const Priced& found = priced(stockId, packagingUnitId, std::nullopt);
    // Resolved on each call, even when the quote is already known, so a failure to resolve the
    // rules is not hidden by the cache.
    const ResolvedTaxRules rules = catalogue_.taxRules(found.sold, instant_);
    // The same price under the same rules is the same quote.
    std::string key = found.unitPrice.toWire();
    for (const std::string& rule : rules.rules()) (key += '\n') += rule;
    auto known = unitPrices_.find(key);
    if (known == unitPrices_.end()) {
        // One unit without a discount, and the same unit_price figure that line writes into its
        // price snapshot.
        const TaxLineResult result = taxed(Quantity("1").toWire(), found.unitPrice, "0", rules);
        known = unitPrices_.emplace(std::move(key), result.figures().at("unit_price").get<std::string>()).first;
    }
    return known->second;
}

// Shares the priced entry with line, so asking for a subtotal and then the quote reads the
// catalogue price once. The request's discount plays no part.
BigInteger MainQuoteBuilder::quotedSubtotal(const SaleLineRequest& request) const {
    const SoldLine line = soldLine(request);
    return ExactTaxEngine::quotedSubtotal(Quantity(line.saleQuantity).units(), line.unitPrice.units());
}

QuotedSaleLine MainQuoteBuilder::line(const SaleLineRequest& request) const {
    const auto [sold, unitPrice, saleQuantity] = soldLine(request);
    const Quantity base = Fefo::baseQuantity(saleQuantity, sold.conversionFactor().toWire());
    ResolvedTaxRules rules = catalogue_.taxRules(sold, instant_);
    // Only the whole discount affects the tax. The customer's and the lot's parts are merely
    // recorded in the discount snapshot.
    TaxLineResult result = taxed(saleQuantity, unitPrice, request.discount, rules);
    const Json& figures = result.figures();

    Json discount = Json::object();
    discount["amount"] = figures.at("net_discount");
    discount["quoted_amount"] = figures.at("quoted_discount");
    if (request.customerDiscount) {
        discount["customer_amount"] = *request.customerDiscount;
    }
    const BigInteger lot = request.lotDiscount ? Money(*request.lotDiscount).units() : BigInteger(0);
    // A missing or zero lot discount writes no lot members. With one, lot_percent is null if the
    // request gave no percent, and the amount is stored both as quoted and as its net share.
    if (lot.sign() > 0) {
        discount["lot_percent"] = request.lotPercent ? Json(*request.lotPercent) : Json();
        discount["lot_quoted_amount"] = moneyText(lot);
        discount["lot_amount"] =
            moneyText(netDiscountShare(lot, moneyOf(figures, "quoted_discount"), moneyOf(figures, "net_discount")));
    }
    TaxSnapshot snapshot =
        TaxSnapshot::encode(result, {{"evaluated_at", rules.evaluatedAt()}, {"price_source", "BRANCH_PRICE"}});

    Json object = Json::object();
    object["id"] = request.id;
    object["branch_batch_stock_id"] = request.stockId;
    object["packaging_unit_id"] = request.packagingUnitId;
    object["sale_unit_code_snapshot"] = sold.saleUnitCode();
    object["conversion_factor_snapshot"] = sold.conversionFactor().toWire();
    object["sale_quantity"] = saleQuantity;
    object["base_unit_quantity"] = base.toWire();
    object["unit_price_snapshot"] = figures.at("unit_price");
    object["discount_snapshot"] = std::move(discount);
    object["tax_snapshot"] = snapshot.toJson();
    object["line_total"] = figures.at("line_total");
    if (request.insurancePrice) {
        object["insurance_price"] = *request.insurancePrice;
    }
    // The figures are a reference into the result, so everything read from them has to come before
    // this move.
    return QuotedSaleLine(std::move(object), catalogue_.scope().key(), std::move(result), std::move(rules),
                          std::move(snapshot));
}

// Throws on the first rule broken and returns the order type as pickUpOrDelivery gives it. An
// empty list of lines passes the line check.
std::string MainQuoteBuilder::checked(const SaleOrderRequest& request, const std::vector<QuotedSaleLine>& lines) const {
    std::string orderType = pickUpOrDelivery(Json(request.orderType));
    if (request.deliveryFee && orderType != "DELIVERY") {
        throw ArgumentError("Only a Delivery order carries a fee");
    }
    requireUuidId(request.orderId);
    // Called for its check, as is the customer lookup after it; both results are dropped.
    calendarDate(request.businessDate);
    catalogue_.customer(request.customerId);

    const std::string evaluatedAt = canonicalTaxInstant(instant_);
    for (const QuotedSaleLine& line : lines) {
        // All three must match: a line quoted from the same checkpoint at a different instant is
        // refused, since its tax rules were resolved for that other time.
        if (line.scopeKey() != catalogue_.scope().key() || line.rules().checkpointId() != catalogue_.checkpointId() ||
            line.rules().evaluatedAt() != evaluatedAt) {
            throw StateError("Quoted line belongs to another scope/checkpoint/evaluation");
        }
    }
    return orderType;
}

CommercialOrder MainQuoteBuilder::order(const SaleOrderRequest& request, const std::vector<QuotedSaleLine>& lines) const {
    Json quoted = Json::array();
    // Copies each object, so the caller's lines remain whole and can be used again.
    for (const QuotedSaleLine& line : lines) quoted.push_back(line.object());
    return composedOrder(request, checked(request, lines), lines, std::move(quoted));
}

CheckedSaleOrder MainQuoteBuilder::checkedOrder(SaleOrderRequest request, std::vector<QuotedSaleLine> lines) const {
    // Runs before the moves, which would leave the request and lines empty for it.
    std::string orderType = checked(request, lines);
    return CheckedSaleOrder(std::move(request), std::move(orderType), std::move(lines));
}

// Consumes the checked order without checking it again. Without a drawn number the request's own
// stands.
CommercialOrder CheckedSaleOrder::order(const std::optional<std::string>& drawnNumber) && {
    if (drawnNumber) request_.orderNumber = drawnNumber;
    Json quoted = Json::array();
    // Takes only the object out of each line; its figures and tax snapshot stay behind for
    // composedOrder to read.
    for (QuotedSaleLine& line : lines_) quoted.push_back(std::move(line).takeObject());
    return composedOrder(request_, orderType_, lines_, std::move(quoted));
}

}  // namespace tovera
