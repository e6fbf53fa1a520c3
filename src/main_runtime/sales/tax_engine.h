#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

// The exact tax of one sale line: every intermediate value is a reduced
// fraction of big integers, every figure that leaves is a count of 0.0001.
namespace tovera {

class TaxFraction {
public:
    // "Positive tax denominator required" for a denominator of 0 or below.
    TaxFraction(BigInteger numerator, BigInteger denominator);
    static TaxFraction whole(BigInteger value) { return {std::move(value), 1}; }
    static TaxFraction zero() { return whole(0); }
    static TaxFraction one() { return whole(1); }

    const BigInteger& numerator() const noexcept { return numerator_; }
    const BigInteger& denominator() const noexcept { return denominator_; }

    TaxFraction operator+(const TaxFraction& other) const;
    TaxFraction operator-(const TaxFraction& other) const;
    TaxFraction operator*(const TaxFraction& other) const;
    // "Positive tax divisor required" unless the divisor is above 0.
    TaxFraction divide(const TaxFraction& divisor) const;
    int compare(const TaxFraction& other) const;

    // Rounded half up to money units; "Negative tax component" below 0.
    BigInteger halfUp() const;
    // Floored to money units.
    BigInteger floorUnits() const;

private:
    BigInteger numerator_;
    BigInteger denominator_;
};

// One tax rule in force as the engine takes it; keeps the rule object's text.
class EffectiveTaxRule {
public:
    static EffectiveTaxRule fromJson(const Json& object);

    const std::string& id() const noexcept { return id_; }
    const std::string& lowerId() const noexcept { return lowerId_; }
    const std::string& code() const noexcept { return code_; }
    const std::string& type() const noexcept { return type_; }
    const std::string& inclusion() const noexcept { return inclusion_; }
    std::int64_t version() const noexcept { return version_; }
    std::int64_t order() const noexcept { return order_; }
    const TaxFraction& rate() const noexcept { return rate_; }
    // {"kind":"NET"} or {"kind":"NET_PLUS_TAXES","rule_ids":[...]}.
    const Json& base() const noexcept { return base_; }
    const std::vector<std::string>& dependencies() const noexcept { return dependencies_; }

    // The stored text as read back, a fresh copy.
    Json toJson() const { return read_; }

private:
    EffectiveTaxRule(Json read, TaxFraction rate) : read_(std::move(read)), rate_(std::move(rate)) {}

    // The rule object read back from its stored text.
    Json read_;
    std::string id_;
    std::string lowerId_;
    std::string code_;
    std::string type_;
    std::string inclusion_;
    std::int64_t version_ = 0;
    std::int64_t order_ = 0;
    TaxFraction rate_;
    Json base_;
    std::vector<std::string> dependencies_;
};

// The engine's input: price basis, quantity, unit price, discount and rules.
class TaxLineInput {
public:
    static TaxLineInput fromJson(const Json& object);

    // "RULE_DEFINED", "INCLUSIVE" or "EXCLUSIVE".
    const std::string& basis() const noexcept { return basis_; }
    // Millionths.
    const BigInteger& quantityUnits() const noexcept { return quantity_; }
    // Money units.
    const BigInteger& priceUnits() const noexcept { return price_; }
    const BigInteger& discountUnits() const noexcept { return discount_; }
    const std::vector<EffectiveTaxRule>& rules() const noexcept { return rules_; }

private:
    TaxLineInput() = default;

    std::string basis_;
    BigInteger quantity_;
    BigInteger price_;
    BigInteger discount_;
    std::vector<EffectiveTaxRule> rules_;
};

// The engine's result text; its key order and number forms are part of what
// orders store and upload.
class TaxLineResult {
public:
    // The engine's figures, texts and small integers the writer takes as they
    // are, so their text reads back as them.
    explicit TaxLineResult(Json figures) : read_(std::move(figures)) {}

    // Written when asked for: a sale reads the figures, never their text.
    std::string text() const;
    // The figures, handed out as a fresh copy.
    Json toJson() const { return read_; }
    // The same figures, read in place.
    const Json& figures() const noexcept { return read_; }

private:
    Json read_;
};

class ExactTaxEngine {
public:
    ExactTaxEngine() = delete;
    static TaxLineResult calculate(const TaxLineInput& input);
    // The line's quoted subtotal before any discount: millionths times money units, half up.
    static BigInteger quotedSubtotal(const BigInteger& quantityUnits, const BigInteger& priceUnits);
};

// A value of at most six decimals written with exactly six: 0.14 gives 0.140000.
std::string sixDecimalText(const TaxFraction& value);

}  // namespace tovera
