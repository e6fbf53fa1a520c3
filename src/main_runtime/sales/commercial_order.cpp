/*
 * Checks an order snapshot completely before a CommercialOrder can exist. Both constructors run
 * validatedId, which checks the header, passes each line to addLine and compares the summed
 * figures with the header's totals; the first disagreement throws FormatException. Amounts are
 * compared as exact integer units, never as text or floating point. insuranceLineFigures is used
 * for lines here and is also open to other callers.
 */
#include "main_runtime/sales/commercial_order.h"

#include <array>
#include <set>
#include <span>

#include "main_runtime/credit/credit_math.h"
#include "protocol/core/exact_values.h"
#include "main_runtime/sales/fefo.h"
#include "main_runtime/sales/tax_snapshot.h"
#include "protocol/core/business_days.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"
#include "protocol/sales/counter_order_view.h"
#include "protocol/sales/delivery_fee.h"

namespace tovera {

namespace {

// The full set of header keys allowed. order_number, order_type and delivery_fee are the optional
// ones, being absent from the required list below.
constexpr std::string_view kOrderKeys[] = {"id",         "customer_id",  "business_date", "order_number",
                                           "order_type", "delivery_fee", "subtotal",      "discount_total",
                                           "tax_total",  "grand_total"};
constexpr std::string_view kRequiredOrderKeys[] = {"id",       "customer_id",    "business_date", "subtotal",
                                                   "discount_total", "tax_total", "grand_total"};
// The order matters: addLine requires the first 11 keys, and only the last, insurance_price, is
// optional. A new required key must go before it and the count must grow with it; a new optional
// key goes at the end.
constexpr std::string_view kLineKeys[] = {"id",
                                          "branch_batch_stock_id",
                                          "packaging_unit_id",
                                          "sale_unit_code_snapshot",
                                          "conversion_factor_snapshot",
                                          "sale_quantity",
                                          "base_unit_quantity",
                                          "unit_price_snapshot",
                                          "discount_snapshot",
                                          "tax_snapshot",
                                          "line_total",
                                          "insurance_price"};

// Both an unknown key and a missing one are refused. A required key holding null passes here, so
// its value has to be checked by the code that reads it.
void requireKeys(const Json& object, std::span<const std::string_view> allowed,
                 std::span<const std::string_view> required) {
    bool valid = true;
    for (const auto& [key, value] : object.items()) {
        valid = valid && isOneOf(key, allowed);
    }
    for (const std::string_view key : required) {
        valid = valid && object.contains(key);
    }
    if (!valid) {
        throw FormatException("Unsupported commercial snapshot fields");
    }
}

// A snapshot text of at most 32 characters: digits and up to `scale` decimals, no sign, no blanks.
BigInteger snapshotUnits(const Json* value, int scale, int digits, const char* message) {
    if (value == nullptr || !value->is_string() || value->get_ref<const std::string&>().size() > 32 ||
        !matchDecimal(value->get_ref<const std::string&>(), {.fractionDigits = static_cast<std::size_t>(scale)})) {
        throw FormatException(message);
    }
    return ExactDecimal::parseUnits(value->get_ref<const std::string&>(), scale, digits);
}

BigInteger money(const Json* value) {
    return snapshotUnits(value, Money::kScale, Money::kDigits, "Expected nonnegative exact money snapshot");
}

BigInteger quantity(const Json* value) {
    return snapshotUnits(value, Quantity::kScale, Quantity::kDigits, "Expected unsigned bounded quantity snapshot");
}

// Running sums over the lines, in money units. They stay zero for an order without lines.
struct Totals {
    BigInteger subtotal = 0;
    BigInteger discount = 0;
    BigInteger tax = 0;
    BigInteger lineTotal = 0;
};

// Checks one line and adds it to the totals only once everything about it agrees. The ids set is
// shared by the whole order, and read is the line's tax snapshot if it was decoded earlier,
// otherwise null.
void addLine(const Json& line, const TaxSnapshot* read, std::set<std::string>& ids, Totals& totals) {
    if (!line.is_object()) {
        throw FormatException("Expected commercial line object");
    }
    requireKeys(line, kLineKeys, std::span(kLineKeys).first(11));
    const std::string id = uuidField(line, "id");
    if (!ids.insert(lowerAscii(id)).second) {
        throw FormatException("Duplicate order line");
    }
    // Called only for its checks; the price it returns is dropped and has no part in the line
    // total.
    if (line.contains("insurance_price")) {
        insuranceLineFigures(line.at("insurance_price"));
    }
    uuidField(line, "branch_batch_stock_id");
    uuidField(line, "packaging_unit_id");
    stringField(line, "sale_unit_code_snapshot");
    const BigInteger sale = quantity(findMember(line, "sale_quantity"));
    const BigInteger factor = quantity(findMember(line, "conversion_factor_snapshot"));
    // The base quantity is worked out again from the sale quantity and the factor, then compared
    // in units, so a stated 20 and 20.00 are equal while any real difference fails.
    const Quantity base = Fefo::baseQuantity(Quantity::fromUnits(sale).toWire(), Quantity::fromUnits(factor).toWire());
    if (quantity(findMember(line, "base_unit_quantity")) != base.units()) {
        throw FormatException("Commercial conversion snapshot differs");
    }
    const BigInteger price = money(findMember(line, "unit_price_snapshot"));
    // The quantity counts in millionths, so dividing by 1000000 brings the product back to money
    // units. A quantity of 1500000 units at a price of 333 gives 499.5, which rounds to 500.
    const BigInteger quoted = roundQuotient(sale * price, 1000000, Rounding::halfAwayFromZero);
    const BigInteger discount = money(findMember(objectField(line, "discount_snapshot"), "amount"));
    const Json* entries = findMember(line, "tax_snapshot");
    if (entries == nullptr || !entries->is_array()) {
        throw FormatException("Explicit tax snapshot array required");
    }
    // An empty result means the entries carry no versioned tax snapshot; the line is then checked
    // with the quoted price and plain tax amounts.
    const auto snapshot = TaxSnapshot::decode(*entries, stringField(line, "line_total"),
                                              stringField(line, "sale_quantity"), stringField(line, "unit_price_snapshot"),
                                              read);
    BigInteger subtotal = quoted;
    BigInteger tax = 0;
    // With a versioned snapshot the net subtotal replaces the quoted amount, and the line's
    // discount must equal the snapshot's net discount. Otherwise the subtotal is the quoted amount
    // and the tax is the sum of the entries, zero for an empty array.
    if (snapshot) {
        const Json& figures = snapshot->result().figures();
        subtotal = money(&figures.at("net_subtotal"));
        tax = money(&figures.at("tax_total"));
        if (discount != money(&figures.at("net_discount"))) {
            throw FormatException("Versioned tax discount differs from owning snapshot");
        }
    } else {
        for (const Json& entry : *entries) {
            if (!entry.is_object()) {
                throw FormatException("Expected tax snapshot object");
            }
            tax += money(findMember(entry, "amount"));
        }
    }
    const BigInteger lineTotal = money(findMember(line, "line_total"));
    // A subtotal of 10.00 with 1.00 discount and 1.35 tax must state 10.35. The separate discount
    // test is needed because tax could hide an excess: 5.00 minus 6.00 plus 2.00 still gives a
    // positive 1.00.
    if (discount > subtotal || lineTotal != subtotal - discount + tax) {
        throw FormatException("Commercial line arithmetic differs");
    }
    totals.subtotal += subtotal;
    totals.discount += discount;
    totals.tax += tax;
    totals.lineTotal += lineTotal;
}

// Returns the order's id, in its original letter case, after all checks have passed, which lets
// the constructors validate while initializing id_.
std::string validatedId(const Json& order, const std::vector<const TaxSnapshot*>& readSnapshots) {
    constexpr std::string_view topKeys[] = {"order", "lines"};
    requireKeys(order, topKeys, topKeys);
    const Json& header = objectField(order, "order");
    requireKeys(header, kOrderKeys, kRequiredOrderKeys);
    std::string id = uuidField(header, "id");
    uuidField(header, "customer_id");
    // The parsed date is not kept; the call is there to throw on an invalid one. The id and text
    // reads around it work the same way.
    calendarDate(stringField(header, "business_date"));
    if (header.contains("order_number")) {
        stringField(header, "order_number");
    }
    if (header.contains("order_type")) {
        pickUpOrDelivery(header.at("order_type"));
    }
    const Json* feeValue = findMember(header, "delivery_fee");
    // A null delivery_fee counts as no fee, so it is accepted on an order of any type.
    const std::optional<DeliveryFee> fee =
        feeValue != nullptr && !feeValue->is_null() ? std::optional(DeliveryFee::fromJson(*feeValue)) : std::nullopt;
    if (fee && !memberIs(header, "order_type", "DELIVERY")) {
        throw FormatException("Only a Delivery order carries a fee");
    }
    const Json& lines = order.at("lines");
    // An empty array passes; the first three totals must then be zero and the grand total must
    // equal the fee.
    if (!lines.is_array() || lines.size() > 1000) {
        throw FormatException("Order needs a complete lines array");
    }
    // Seeded with the order's own id, so a line can't reuse it any more than another line's id.
    std::set<std::string> ids{lowerAscii(id)};
    Totals totals;
    for (std::size_t at = 0; at < lines.size(); ++at) {
        addLine(lines[at], at < readSnapshots.size() ? readSnapshots[at] : nullptr, ids, totals);
    }
    // The fee enters the grand total alone. Lines totalling 40.00 with a fee of 5.00 need a grand
    // total of 45.00, while the subtotal stays that of the lines.
    const BigInteger fees = fee ? fee->units() : BigInteger(0);
    const std::pair<const char*, BigInteger> expected[] = {{"subtotal", totals.subtotal},
                                                           {"discount_total", totals.discount},
                                                           {"tax_total", totals.tax},
                                                           {"grand_total", totals.lineTotal + fees}};
    for (const auto& [key, sum] : expected) {
        if (money(findMember(header, key)) != sum) {
            throw FormatException("Commercial order totals differ");
        }
    }
    return id;
}

}  // namespace

// The base class is initialized before id_, so toJson() already reads the frozen record and the
// checks run on what was stored, not on the argument.
CommercialOrder::CommercialOrder(const Json& order) : FrozenRecord(order), id_(validatedId(toJson(), {})) {}

// Its stored text reads back as the object itself, so the object is checked without reading that text.
CommercialOrder::CommercialOrder(const Json& order, const std::vector<const TaxSnapshot*>& readSnapshots)
    : FrozenRecord(order), id_(validatedId(order, readSnapshots)) {}

// Returns copies taken from a fresh reading of the record, so callers may change them without
// touching the order. Keep the result instead of calling this repeatedly in a loop.
std::vector<Json> CommercialOrder::lines() const {
    const Json order = toJson();
    return std::vector<Json>(order.at("lines").begin(), order.at("lines").end());
}

// Works the price and its rule out again from the two prices and refuses an object naming another
// rule. A null market_price means there is none, whereas last_batch_price must be an amount. All
// three keys are required and no others are allowed.
BigInteger insuranceLineFigures(const Json& insurancePrice) {
    if (!insurancePrice.is_object()) {
        throw FormatException("insurance_price must be an object");
    }
    constexpr std::string_view keys[] = {"rule", "market_price", "last_batch_price"};
    requireKeys(insurancePrice, keys, keys);
    const Json& market = insurancePrice.at("market_price");
    const std::optional<BigInteger> marketPrice = market.is_null() ? std::nullopt : std::optional(money(&market));
    const BigInteger lastBatch = money(&insurancePrice.at("last_batch_price"));
    const InsuranceLinePrice price = insuranceLinePrice(lastBatch, marketPrice);
    if (!memberIs(insurancePrice, "rule", wireText(price.rule))) {
        throw FormatException("Insurance price rule does not follow from its prices");
    }
    return price.price;
}

}  // namespace tovera
