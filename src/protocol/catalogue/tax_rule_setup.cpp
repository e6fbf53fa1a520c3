/*
 * Builds the body that asks for a new tax rule and checks that the answered rule is the one
 * requested. Requests, fresh or decoded, pass through requestObject, which validates them and puts
 * the rate and integers into canonical text. An answer has to pass the same rules when it is
 * constructed; verifyRequest then normalises its values and compares them with the request. VAT
 * rows stand apart and fall back to defaults.
 */
#include "protocol/catalogue/tax_rule_setup.h"

#include <cstdint>
#include <string_view>

#include "protocol/core/members.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

constexpr std::int64_t kDatabaseIntegerMaximum = 2147483647;

Json requestObject(const std::string& code, const std::string& taxType, const std::string& rate,
                   const std::string& version, const std::string& inclusionMode, const std::string& calculationOrder,
                   const std::string& effectiveFrom, const std::optional<std::string>& effectiveTo,
                   const std::optional<std::string>& sourceReference) {
    // Blank text is refused, but surrounding spaces in the code and tax type stay in the request;
    // verifyRequest trims them when it compares.
    if (isBlank(code) || isBlank(taxType) || (inclusionMode != "INCLUSIVE" && inclusionMode != "EXCLUSIVE")) {
        throw FormatException("Tax rule metadata required");
    }
    const ProtocolInstant from = ProtocolInstant::parse(effectiveFrom);
    // An end equal to the start is refused too, even when the same moment is written with another
    // offset.
    if (effectiveTo && ProtocolInstant::parse(*effectiveTo).compareTo(from) <= 0) {
        throw FormatException("Tax effective interval must be positive");
    }
    Json request = Json::object();
    request["code"] = code;
    request["tax_type"] = taxType;
    request["rate"] = taxRate(rate);
    request["version"] = taxInteger(version);
    request["inclusion_mode"] = inclusionMode;
    request["calculation_order"] = taxInteger(calculationOrder);
    request["effective_from"] = effectiveFrom;
    // An open end is sent as an explicit null, while a missing source reference leaves its key
    // out.
    request["effective_to"] = effectiveTo ? Json(*effectiveTo) : Json(nullptr);
    if (sourceReference) {
        request["source_reference"] = *sourceReference;
    }
    return request;
}

// Both instants given: the same moment, whatever their offsets; else the same raw value.
bool sameInstant(const Json& answer, const Json& request, std::string_view key) {
    const Json answered = memberOrNull(answer, key);
    const Json asked = memberOrNull(request, key);
    if (answered.is_string() && asked.is_string()) {
        return ProtocolInstant::parseResponse(answered.get_ref<const std::string&>())
                   .compareTo(ProtocolInstant::parse(asked.get_ref<const std::string&>())) == 0;
    }
    // Two nulls or missing members match here; a text against null does not.
    return answered == asked;
}

}  // namespace

std::string taxInteger(const Json& value) {
    std::string text;
    if (value.is_string()) {
        text = value.get<std::string>();
    } else if (value.is_number_unsigned()) {
        // Read as unsigned so that a value above the signed 64-bit range reaches the parser with
        // its true digits and not as a negative number.
        text = std::to_string(value.get<std::uint64_t>());
    } else if (value.is_number_integer()) {
        text = std::to_string(value.get<std::int64_t>());
    } else {
        // Fractional JSON numbers end here too, so 2.0 is refused while 2 goes on to the range
        // check.
        throw FormatException("Exact tax integer required");
    }
    const ProtocolInt64 integer = ProtocolInt64::parse(text, true);
    if (integer.value() > kDatabaseIntegerMaximum) {
        throw FormatException("Tax integer exceeds PostgreSQL integer range");
    }
    return integer.toWire();
}

std::string taxRate(const std::string& text) {
    // The rate is counted in millionths: "15" becomes 15000000 units and leaves as "15.000000".
    // The upper bound stands for 999.999999, so "1000" is refused.
    const BigInteger units = ExactDecimal::parseUnits(text, Quantity::kScale, Quantity::kDigits);
    if (units.sign() < 0 || units > BigInteger(999'999'999)) {
        throw FormatException("Tax rate exceeds numeric(9,6) range");
    }
    return Quantity::fromUnits(units).toWire();
}

TaxRuleCreateRequest::TaxRuleCreateRequest(const std::string& code, const std::string& taxType,
                                           const std::string& rate, const std::string& version,
                                           const std::string& inclusionMode, const std::string& calculationOrder,
                                           const std::string& effectiveFrom,
                                           const std::optional<std::string>& effectiveTo,
                                           const std::optional<std::string>& sourceReference)
    : FrozenRecord(requestObject(code, taxType, rate, version, inclusionMode, calculationOrder, effectiveFrom,
                                 effectiveTo, sourceReference)) {}

// Ends in the public constructor, so a decoded body meets the same checks as a fresh one. A
// missing version or calculation order becomes null, which taxInteger refuses.
TaxRuleCreateRequest TaxRuleCreateRequest::fromJson(const Json& request) {
    const std::string code = stringField(request, "code");
    const std::string taxType = stringField(request, "tax_type");
    const std::string rate = stringField(request, "rate");
    const std::string inclusionMode = stringField(request, "inclusion_mode");
    const std::string effectiveFrom = stringField(request, "effective_from");
    const std::optional<std::string> effectiveTo = nullableString(request, "effective_to");
    const std::string version = taxInteger(memberOrNull(request, "version"));
    const std::string calculationOrder = taxInteger(memberOrNull(request, "calculation_order"));
    const std::optional<std::string> sourceReference = nullableString(request, "source_reference");
    return TaxRuleCreateRequest(code, taxType, rate, version, inclusionMode, calculationOrder, effectiveFrom,
                                effectiveTo, sourceReference);
}

TaxRule::TaxRule(const Json& answer) : FrozenRecord(answer), id_(uuidField(answer, "id")) {
    // The request built here is discarded; it is made so that an answer breaking a request rule
    // throws. The record itself is built from the answer as given, not from the canonical forms.
    TaxRuleCreateRequest::fromJson(answer);
    checkResponseInstantWhenPresent(answer, "created_at");
    checkResponseInstantWhenPresent(answer, "updated_at");
}

void TaxRule::verifyRequest(const TaxRuleCreateRequest& request) const {
    const Json answer = toJson();
    const Json asked = request.toJson();
    const auto text = [](const Json& object, std::string_view key) { return stringField(object, key); };
    // The rate and integers are normalised on the answer's side because the request already holds
    // them in canonical form: an answered "15" matches a stored "15.000000". The at() calls find
    // their members, since the constructor refuses an answer without them.
    const bool same =
        text(answer, "code") == trimWhiteSpace(text(asked, "code")) &&
        text(answer, "tax_type") == trimWhiteSpace(text(asked, "tax_type")) &&
        taxRate(text(answer, "rate")) == text(asked, "rate") &&
        taxInteger(answer.at("version")) == text(asked, "version") &&
        taxInteger(answer.at("calculation_order")) == text(asked, "calculation_order") &&
        text(answer, "inclusion_mode") == text(asked, "inclusion_mode") &&
        sameInstant(answer, asked, "effective_from") && sameInstant(answer, asked, "effective_to") &&
        nullableString(answer, "source_reference") == trimmedNullableString(asked, "source_reference");
    if (!same) {
        throw FormatException("Tax rule response differs from original request");
    }
}

VatRate VatRate::fromJson(const Json& row) {
    const auto text = [&](std::string_view key) -> std::optional<std::string> {
        // A value that is not a string counts as missing, so a net sent as the JSON number 5 reads
        // as "0.0000".
        const Json* value = findMember(row, key);
        return value != nullptr && value->is_string() ? std::optional<std::string>(value->get<std::string>())
                                                      : std::nullopt;
    };
    VatRate rate;
    rate.rate_ = text("rate").value_or("");
    rate.net_ = text("net").value_or("0.0000");
    rate.vat_ = text("vat").value_or("0.0000");
    rate.taxName_ = text("taxName");
    rate.taxNameAr_ = text("taxNameAr");
    return rate;
}

}  // namespace tovera
