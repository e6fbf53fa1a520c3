/*
 * Works out the tax of one sale line in exact fractions and rounds only where a figure becomes
 * money. JSON is first checked and read into a TaxLineInput with its rules; calculate then sorts
 * the rules, turns them into effective rates and splits the discounted price into a net amount and
 * taxes. Taxes included in the price are floored and topped up so that they and the net give back
 * the price, while taxes on top are rounded one by one. Input that fails a check ends in a
 * FormatException.
 */
#include "main_runtime/sales/tax_engine.h"

#include <algorithm>
#include <map>
#include <set>

#include <boost/integer/common_factor_rt.hpp>

#include "protocol/core/exact_values.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

const BigInteger kMoneyScale = 10000;
// Nineteen nines in units of 0.0001, which reads as 999999999999999.9999. Big integers do not stop
// at this bound by themselves, so limit has to apply it.
const BigInteger kMoneyMax = boost::multiprecision::pow(BigInteger(10), 19) - 1;

BigInteger pow10(unsigned exponent) { return boost::multiprecision::pow(BigInteger(10), exponent); }

void limit(const BigInteger& units) {
    if (units.sign() < 0 || units > kMoneyMax) {
        throw FormatException("Tax amount exceeds numeric(19,4)");
    }
}

std::int64_t positiveInt(const Json& object, const std::string& key) {
    const Json* member = findMember(object, key);
    const auto value = member ? jsonInt64(*member) : std::nullopt;
    if (!value || *value < 1 || *value > 2147483647) {
        throw FormatException("Positive int32 " + key + " required");
    }
    return *value;
}

// Plain digits with an optional fraction, trimmed, read at the scale.
BigInteger exactDecimal(const Json* value, int scale, int digits, bool positive = false) {
    if (value == nullptr || !value->is_string()) {
        throw FormatException("Exact decimal tax input required");
    }
    const std::string_view trimmed = trimWhiteSpace(value->get_ref<const std::string&>());
    if (trimmed.empty() || trimmed.size() > 100 || !matchDecimal(trimmed)) {
        throw FormatException("Exact decimal tax input required");
    }
    BigInteger units = ExactDecimal::parseUnits(trimmed, scale, digits);
    // Zero is refused only where the caller asks for it: the quantity must be above 0, but price,
    // discount and rate may be 0.
    if (positive && units.is_zero()) {
        throw FormatException("Positive tax quantity required");
    }
    return units;
}

struct CalculationBase {
    Json normalised;
    std::vector<std::string> dependencies;
};

CalculationBase calculationBase(const Json& applicability) {
    if (findMember(applicability, "calculation_base") == nullptr) {
        return {Json{{"kind", "NET"}}, {}};
    }
    const Json& base = objectField(applicability, "calculation_base");
    const Json* kind = findMember(base, "kind");
    const Json* ruleIds = findMember(base, "rule_ids");
    // NET that carries rule_ids does not match here and fails the next check, so a list of
    // dependencies is not dropped unnoticed.
    if (isOneOf(kind, {"NET"}) && !base.contains("rule_ids")) {
        return {Json{{"kind", "NET"}}, {}};
    }
    if (!isOneOf(kind, {"NET_PLUS_TAXES"}) || ruleIds == nullptr || !ruleIds->is_array() || ruleIds->empty()) {
        throw FormatException("Invalid tax calculation base");
    }
    std::vector<std::string> dependencies;
    std::set<std::string> seen;
    for (const Json& id : *ruleIds) {
        if (!id.is_string()) {
            throw FormatException("Expected string id");
        }
        const std::string& text = id.get_ref<const std::string&>();
        requireUuidId(text);
        // Ids are compared in lower case, so two spellings of one UUID are a duplicate; otherwise
        // the same rate would be added twice. The list keeps the spelling it came with.
        if (!seen.insert(lowerAscii(text)).second) {
            throw FormatException("Duplicate tax dependency");
        }
        dependencies.push_back(text);
    }
    return {Json{{"kind", "NET_PLUS_TAXES"}, {"rule_ids", *ruleIds}}, std::move(dependencies)};
}

// The working record of one rule in one calculation.
struct RuleWork {
    // Points into the rules of the TaxLineInput, which therefore has to outlive this record.
    const EffectiveTaxRule* rule;
    bool inclusive;
    TaxFraction effectiveRate;
    TaxFraction dependencySum;
    TaxFraction tax = TaxFraction::zero();
    TaxFraction taxableBase = TaxFraction::zero();
    BigInteger floored;
    BigInteger rounded;
    BigInteger amount;
};

// Ids are unique within an input, so there are no ties and the result does not depend on the order
// in which the rules arrived.
bool appliedBefore(const EffectiveTaxRule& left, const EffectiveTaxRule& right) {
    return left.order() != right.order() ? left.order() < right.order() : left.lowerId() < right.lowerId();
}

// Starts from the whole rule object, so extra members are carried along, and overwrites the
// computed ones. A rule that still holds figures from an earlier calculation can therefore be
// passed in again.
Json appliedRule(const RuleWork& work) {
    Json object = work.rule->toJson();
    object["rate"] = sixDecimalText(work.rule->rate());
    object["calculation_base"] = work.rule->base();
    object["applied_inclusion_mode"] = work.inclusive ? "INCLUSIVE" : "EXCLUSIVE";
    object["taxable_base"] = moneyText(work.taxableBase.halfUp());
    object["tax_amount"] = moneyText(work.amount);
    // The distance from plain rounding: an included tax of 833.6 units left at its floor of 833
    // shows minus one unit, an exclusive tax shows 0.
    object["rounding_adjustment"] = moneyText(work.amount - work.rounded);
    return object;
}

// The inclusive taxes and the net amount add up to the gross amount exactly:
// the floored taxes take the missing units, largest remainder first.
void allocateInclusiveResidue(std::vector<RuleWork>& works, const BigInteger& gross, const BigInteger& netAmount) {
    std::vector<RuleWork*> inclusive;
    // The exact net and the exact included taxes add up to gross, so the residue is what rounding
    // the net and flooring the taxes left over. Two included rates of 0.10 on 10000 units give a
    // net of 8333 and two floors of 833, leaving 1.
    BigInteger residue = gross - netAmount;
    for (RuleWork& work : works) {
        if (work.inclusive) {
            inclusive.push_back(&work);
            residue -= work.floored;
        }
    }
    if (inclusive.empty()) {
        return;
    }
    // Rounding moves the net by at most half a unit and flooring drops less than one unit per tax,
    // so the residue lies between 0 and the number of included taxes. The bound also keeps the
    // loop below inside the vector.
    if (residue.sign() < 0 || residue > inclusive.size()) {
        throw FormatException("Included tax allocation invariant failed");
    }
    auto remainder = [](const RuleWork* work) {
        return work->tax * TaxFraction::whole(kMoneyScale) - TaxFraction::whole(work->floored);
    };
    // Equal remainders fall back to the order of application, so with two floors of 833 and 1 unit
    // left the first tax becomes 834.
    std::stable_sort(inclusive.begin(), inclusive.end(), [&](const RuleWork* left, const RuleWork* right) {
        const int order = remainder(left).compare(remainder(right));
        return order != 0 ? order > 0 : appliedBefore(*left->rule, *right->rule);
    });
    for (std::size_t at = 0; at < static_cast<std::size_t>(residue); ++at) {
        inclusive[at]->amount += 1;
    }
}

}  // namespace

// Reducing to lowest terms slows the growth of the integers over many operations. The sign sits in
// the numerator alone, and zero becomes 0/1 because its gcd with the denominator is the
// denominator.
TaxFraction::TaxFraction(BigInteger numerator, BigInteger denominator) {
    if (denominator.sign() <= 0) {
        throw FormatException("Positive tax denominator required");
    }
    BigInteger divisor = boost::integer::gcd(abs(numerator), denominator);
    if (divisor > 1) {
        numerator /= divisor;
        denominator /= divisor;
    }
    numerator_ = std::move(numerator);
    denominator_ = std::move(denominator);
}

TaxFraction TaxFraction::operator+(const TaxFraction& other) const {
    return {numerator_ * other.denominator_ + other.numerator_ * denominator_, denominator_ * other.denominator_};
}

TaxFraction TaxFraction::operator-(const TaxFraction& other) const {
    return {numerator_ * other.denominator_ - other.numerator_ * denominator_, denominator_ * other.denominator_};
}

TaxFraction TaxFraction::operator*(const TaxFraction& other) const {
    return {numerator_ * other.numerator_, denominator_ * other.denominator_};
}

TaxFraction TaxFraction::divide(const TaxFraction& divisor) const {
    if (divisor.numerator_.sign() <= 0) {
        throw FormatException("Positive tax divisor required");
    }
    return {numerator_ * divisor.denominator_, denominator_ * divisor.numerator_};
}

// Cross-multiplying keeps the direction of the comparison only because the constructor makes sure
// both denominators are above 0.
int TaxFraction::compare(const TaxFraction& other) const {
    return BigInteger(numerator_ * other.denominator_).compare(BigInteger(other.numerator_ * denominator_));
}

// With negatives refused, half away from zero is the same as half up: 0.00005 becomes 1 unit.
BigInteger TaxFraction::halfUp() const {
    if (numerator_.sign() < 0) {
        throw FormatException("Negative tax component");
    }
    return roundQuotient(numerator_ * kMoneyScale, denominator_, Rounding::halfAwayFromZero);
}

BigInteger TaxFraction::floorUnits() const { return roundQuotient(numerator_ * kMoneyScale, denominator_, Rounding::floor); }

std::string sixDecimalText(const TaxFraction& value) {
    // Multiplies before dividing so that nothing is lost: 0.14 is held as 7/50, and 7 * 1000000 /
    // 50 gives 140000.
    return Quantity::fromUnits(value.numerator() * 1000000 / value.denominator()).toWire();
}

EffectiveTaxRule EffectiveTaxRule::fromJson(const Json& object) {
    // Writing and parsing the object makes the kept rule equal to what its text reads back as, and
    // the checks below run on that copy.
    Json rule = parseJsonText(WireJson::javascript(object));
    const std::string id = uuidField(rule, "id");
    const std::string code = stringField(rule, "code");
    const std::string type = stringField(rule, "tax_type");
    const std::string from = stringField(rule, "effective_from");
    if (isBlank(code) || isBlank(type) || isBlank(from)) {
        throw FormatException("Tax rule identity and effective interval metadata required");
    }
    const std::int64_t version = positiveInt(rule, "version");
    const std::int64_t order = positiveInt(rule, "calculation_order");
    if (!rule.contains("effective_to") || !rule.contains("source_reference")) {
        throw FormatException("Explicit nullable tax provenance required");
    }
    const auto to = nullableString(rule, "effective_to");
    nullableString(rule, "source_reference");
    if (to && isBlank(*to)) {
        throw FormatException("Nonempty tax interval required");
    }
    const std::string inclusion = stringField(rule, "inclusion_mode");
    if (!isOneOf(inclusion, {"INCLUSIVE", "EXCLUSIVE"})) {
        throw FormatException("Invalid tax inclusion mode");
    }
    TaxFraction rate(exactDecimal(findMember(rule, "rate"), 6, 9), 1000000);
    if (type == "EXEMPT" && !rate.numerator().is_zero()) {
        throw FormatException("Exemption must have zero rate");
    }
    // Has to run before the rule is moved away below, since it reads from that object; what it
    // returns are copies.
    CalculationBase base = calculationBase(objectField(rule, "applicability_snapshot"));

    EffectiveTaxRule result(std::move(rule), std::move(rate));
    result.id_ = id;
    result.lowerId_ = lowerAscii(id);
    result.code_ = code;
    result.type_ = type;
    result.inclusion_ = inclusion;
    result.version_ = version;
    result.order_ = order;
    result.base_ = std::move(base.normalised);
    result.dependencies_ = std::move(base.dependencies);
    return result;
}

TaxLineInput TaxLineInput::fromJson(const Json& object) {
    TaxLineInput input;
    input.basis_ = stringField(object, "price_basis");
    if (!isOneOf(input.basis_, {"RULE_DEFINED", "INCLUSIVE", "EXCLUSIVE"})) {
        throw FormatException("Invalid tax price basis");
    }
    input.quantity_ = exactDecimal(findMember(object, "quantity"), 6, 20, true);
    input.price_ = exactDecimal(findMember(object, "unit_price"), 4, 19);
    // A missing discount_amount leaves the discount at 0, but a present null is refused for not
    // being a string.
    if (object.is_object() && object.contains("discount_amount")) {
        input.discount_ = exactDecimal(&object.at("discount_amount"), 4, 19);
    }
    const Json* rules = findMember(object, "effective_rules");
    if (rules == nullptr || !rules->is_array()) {
        throw FormatException("Effective rules array required");
    }
    std::set<std::string> seen;
    for (const Json& rule : *rules) {
        if (!rule.is_object()) {
            throw FormatException("Effective tax rule object required");
        }
        EffectiveTaxRule read = EffectiveTaxRule::fromJson(rule);
        if (!seen.insert(read.lowerId()).second) {
            throw FormatException("Duplicate effective tax rule");
        }
        input.rules_.push_back(std::move(read));
    }
    return input;
}

std::string TaxLineResult::text() const { return WireJson::javascript(read_); }

BigInteger ExactTaxEngine::quotedSubtotal(const BigInteger& quantityUnits, const BigInteger& priceUnits) {
    // Millionths times ten-thousandths are parts of 10^10. Quantity 1.5 at price 2.3333 is 1500000
    // * 23333 / 10^10 = 3.49995, which rounds to 35000 units, or 3.5000.
    const BigInteger quoted = TaxFraction(quantityUnits * priceUnits, pow10(10)).halfUp();
    limit(quoted);
    return quoted;
}

TaxLineResult ExactTaxEngine::calculate(const TaxLineInput& input) {
    const BigInteger quoted = quotedSubtotal(input.quantityUnits(), input.priceUnits());
    const BigInteger discount = input.discountUnits();
    limit(discount);
    // Keeps gross at 0 or above, which halfUp needs for the net and the taxes.
    if (discount > quoted) {
        throw FormatException("Discount exceeds quoted subtotal");
    }
    const BigInteger gross = quoted - discount;

    std::vector<const EffectiveTaxRule*> order;
    for (const EffectiveTaxRule& rule : input.rules()) {
        order.push_back(&rule);
    }
    std::sort(order.begin(), order.end(), [](const auto* left, const auto* right) { return appliedBefore(*left, *right); });

    std::vector<RuleWork> works;
    works.reserve(order.size());
    std::map<std::string, std::size_t> worked;
    TaxFraction divisor = TaxFraction::one();
    for (const EffectiveTaxRule* rule : order) {
        // A line basis of INCLUSIVE or EXCLUSIVE overrides the rules' own modes; only RULE_DEFINED
        // lets them differ within a line.
        const bool inclusive =
            input.basis() == "INCLUSIVE" || (input.basis() == "RULE_DEFINED" && rule->inclusion() == "INCLUSIVE");
        TaxFraction sum = TaxFraction::zero();
        for (const std::string& dependency : rule->dependencies()) {
            const auto found = worked.find(lowerAscii(dependency));
            // The map holds only rules already passed, so unknown ids, the rule itself and later
            // rules are not found. A rule of equal order may be found but is refused, so the id
            // tie-break does not decide what taxes what.
            if (found == worked.end() || works[found->second].rule->order() >= rule->order()) {
                throw FormatException("Tax dependency requires strictly earlier effective rule");
            }
            sum = sum + works[found->second].effectiveRate;
        }
        // A tax of 0.05 charged on the net plus a tax of 0.10 has an effective rate of 0.05 * 1.10
        // = 0.055.
        TaxFraction effective = rule->rate() * (TaxFraction::one() + sum);
        if (inclusive) {
            // With both of those included the divisor is 1 + 0.10 + 0.055 = 1.155, so a price of
            // 115.50 holds a net of 100. Exclusive taxes stay out because the price does not
            // contain them.
            divisor = divisor + effective;
        }
        worked.emplace(rule->lowerId(), works.size());
        works.push_back(RuleWork{rule, inclusive, std::move(effective), std::move(sum)});
    }

    // The taxes are taken from this exact net and not from the rounded netAmount, so one rounding
    // does not feed another.
    const TaxFraction net = TaxFraction(gross, kMoneyScale).divide(divisor);
    const BigInteger netAmount = net.halfUp();
    // The price before discount is split by the same divisor, and the net discount reported below
    // is the difference of the two rounded nets, so the three add up.
    const BigInteger netSubtotal = TaxFraction(quoted, kMoneyScale).divide(divisor).halfUp();
    limit(netAmount);
    limit(netSubtotal);
    for (RuleWork& work : works) {
        work.taxableBase = net * (TaxFraction::one() + work.dependencySum);
        work.tax = net * work.effectiveRate;
        work.floored = work.tax.floorUnits();
        work.rounded = work.tax.halfUp();
        // Included taxes start at the floor because the allocation below can only add units;
        // exclusive taxes are already final here.
        work.amount = work.inclusive ? work.floored : work.rounded;
    }
    allocateInclusiveResidue(works, gross, netAmount);

    BigInteger taxTotal = 0;
    Json applied = Json::array();
    for (const RuleWork& work : works) {
        limit(work.taxableBase.halfUp());
        limit(work.amount);
        taxTotal += work.amount;
        applied.push_back(appliedRule(work));
    }
    // Equals gross to the unit when no tax is exclusive; exclusive taxes come on top.
    const BigInteger lineTotal = netAmount + taxTotal;
    limit(taxTotal);
    limit(lineTotal);

    Json result = Json::object();
    // Unsigned, as the text reads back.
    result["schema_version"] = std::uint64_t{1};
    result["price_basis"] = input.basis();
    result["quantity"] = Quantity::fromUnits(input.quantityUnits()).toWire();
    result["unit_price"] = moneyText(input.priceUnits());
    result["quoted_subtotal"] = moneyText(quoted);
    result["quoted_discount"] = moneyText(discount);
    result["net_subtotal"] = moneyText(netSubtotal);
    result["net_discount"] = moneyText(netSubtotal - netAmount);
    result["net_amount"] = moneyText(netAmount);
    result["tax_total"] = moneyText(taxTotal);
    result["line_total"] = moneyText(lineTotal);
    result["applied_rules"] = std::move(applied);
    return TaxLineResult(std::move(result));
}

}  // namespace tovera
