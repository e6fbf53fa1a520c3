#pragma once

#include <optional>
#include <string>

#include "protocol/core/frozen_record.h"
#include "protocol/core/json.h"

namespace tovera {

// A positive integer of a tax rule (version, calculation order) given as text
// or a JSON integer, as canonical decimal text within the database's integer range.
std::string taxInteger(const Json& value);

// A tax rate of 0 to 999.999999 as text with exactly 6 decimals.
std::string taxRate(const std::string& text);

// The request that creates a tax rule; its stored text is the request body.
class TaxRuleCreateRequest : public FrozenRecord {
public:
    TaxRuleCreateRequest(const std::string& code, const std::string& taxType, const std::string& rate,
                         const std::string& version, const std::string& inclusionMode,
                         const std::string& calculationOrder, const std::string& effectiveFrom,
                         const std::optional<std::string>& effectiveTo,
                         const std::optional<std::string>& sourceReference);

    static TaxRuleCreateRequest fromJson(const Json& request);

    const std::string& rawJson() const noexcept { return storedText(); }
};

// The service's created tax rule.
class TaxRule : public FrozenRecord {
public:
    explicit TaxRule(const Json& answer);

    const std::string& id() const noexcept { return id_; }

    // "Tax rule response differs from original request" unless the rule is the one asked for.
    void verifyRequest(const TaxRuleCreateRequest& request) const;

private:
    std::string id_;
};

// One row of the VAT return's list by rate, read leniently: it never fails.
class VatRate {
public:
    static VatRate fromJson(const Json& row);

    const std::string& rate() const noexcept { return rate_; }
    const std::string& net() const noexcept { return net_; }
    const std::string& vat() const noexcept { return vat_; }
    const std::optional<std::string>& taxName() const noexcept { return taxName_; }
    const std::optional<std::string>& taxNameAr() const noexcept { return taxNameAr_; }

private:
    VatRate() = default;

    std::string rate_;
    std::string net_;
    std::string vat_;
    std::optional<std::string> taxName_;
    std::optional<std::string> taxNameAr_;
};

}  // namespace tovera
