#include "protocol/transfers/transfer_catalogue.h"

#include "protocol/core/members.h"
#include "protocol/catalogue/local_catalogue.h"
#include "protocol/core/failures.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

constexpr std::string_view kCentral = "CENTRAL";
constexpr std::string_view kPharmacy = "PHARMACY";

// Whose catalogue a unit or batch answer belongs to, tested before anything else.
void requireOwnership(const Json& answer, std::string_view scope, const std::string& pharmacyId,
                      const std::string& productId) {
    if (scope == kCentral) {
        if (!memberIs(answer, "product_id", productId) || !isAbsentOrNull(answer, "pharmacy_product_id") ||
            !isAbsentOrNull(answer, "local_pharmacy_id") || !memberIs(answer, "catalog_scope", kCentral)) {
            throw FormatException("Foreign central transfer metadata");
        }
    } else if (scope == kPharmacy) {
        if (!isAbsentOrNull(answer, "product_id") || !memberIs(answer, "pharmacy_product_id", productId) ||
            !memberIs(answer, "local_pharmacy_id", pharmacyId) || !memberIs(answer, "catalog_scope", kPharmacy)) {
            throw FormatException("Foreign local transfer metadata");
        }
    } else {
        throw FormatException("Known transfer catalogue scope required");
    }
}

}  // namespace

TransferCatalogProduct::TransferCatalogProduct(const Json& answer, std::string_view scope,
                                               const std::string& pharmacyId)
    : FrozenRecord(answer), kind_(scope), id_(uuidField(answer, "id")) {
    if (scope == kPharmacy) {
        LocalProduct(answer, pharmacyId);
        name_ = stringField(answer, "local_name");
        centralName_ = name_;
    } else if (scope == kCentral) {
        centralName_ = stringField(answer, "canonical_name");
        name_ = optionalNonBlankText(answer, "local_name").value_or(centralName_);
        if (!isOneOf(findMember(answer, "status"), {"ACTIVE", "DISCONTINUED", "UNDER_REVIEW"})) {
            throw FormatException("Unsupported central product status");
        }
    } else {
        throw FormatException("Known transfer product scope required");
    }
    if (isBlank(name_)) {
        throw FormatException("Product name required");
    }
    nameAr_ = optionalNonBlankText(answer, "local_name_ar");
    if (!nameAr_ && scope == kCentral) {
        nameAr_ = optionalNonBlankText(answer, "name_ar");
    }
    status_ = stringField(answer, "status");
    optionalOf(answer, "created_at", responseInstantField);
    optionalOf(answer, "updated_at", responseInstantField);
}

TransferCatalogUnit::TransferCatalogUnit(const Json& answer, std::string_view scope, const std::string& pharmacyId,
                                         const std::string& productId)
    : FrozenRecord(answer), factor_([&] {
          requireOwnership(answer, scope, pharmacyId, productId);
          if (scope == kPharmacy) {
              LocalPackaging(answer, pharmacyId, productId);
          }
          id_ = uuidField(answer, "id");
          name_ = stringField(answer, "display_name");
          code_ = stringField(answer, "unit_code");
          if (isBlank(name_) || isBlank(code_) || !isBooleanMember(answer, "is_base_unit") ||
              !isBooleanMember(answer, "is_sellable")) {
              throw FormatException("Packaging labels/flags required");
          }
          Quantity factor(stringField(answer, "base_unit_factor"));
          if (factor.units().sign() <= 0) {
              throw FormatException("Positive packaging factor required");
          }
          optionalOf(answer, "created_at", responseInstantField);
          return factor;
      }()) {}

Quantity TransferCatalogUnit::baseQuantity(std::string_view typed) const {
    if (!matchDecimal(typed, {.integerDigits = 14, .fractionDigits = 6})) {
        throw FormatException("Exact positive quantity6 required");
    }
    const BigInteger scaled = Quantity(typed).units() * factor_.units();
    const BigInteger million(1'000'000);
    if (scaled.is_zero() || scaled % million != 0) {
        throw FormatException("Transfer conversion must fit exactly six decimal places");
    }
    BigInteger units = scaled / million;
    if (units >= boost::multiprecision::pow(BigInteger(10), 20)) {
        throw FormatException("Transfer base quantity exceeds backend bounds");
    }
    return Quantity::fromUnits(std::move(units));
}

TransferCatalogBatch::TransferCatalogBatch(const Json& answer, std::string_view scope, const std::string& pharmacyId,
                                           const std::string& productId)
    : FrozenRecord(answer) {
    requireOwnership(answer, scope, pharmacyId, productId);
    const Json* noBatch = findMember(answer, "no_batch_number");
    if (noBatch != nullptr && !noBatch->is_null() && !noBatch->is_boolean()) {
        throw FormatException("Original batch identity/status required");
    }
    noBatchNumber_ = noBatch != nullptr && noBatch->is_boolean() && noBatch->get<bool>();
    if (scope == kPharmacy && !noBatchNumber_) {
        LocalBatch(answer, pharmacyId, productId);
    }
    id_ = uuidField(answer, "id");
    number_ = noBatchNumber_ ? nullableString(answer, "batch_number")
                             : std::optional<std::string>(stringField(answer, "batch_number"));
    status_ = stringField(answer, "status");
    const bool numbered = noBatchNumber_ ? !number_.has_value() : !isBlank(*number_);
    if (!numbered || !isOneOf(status_, {"ACTIVE", "RECALLED", "CLOSED"})) {
        throw FormatException("Original batch identity/status required");
    }
    if (const Json* price = findMember(answer, "official_printed_price"); price != nullptr && !price->is_null()) {
        Money(stringField(answer, "official_printed_price"));
    }
    optionalOf(answer, "created_at", responseInstantField);
}

}  // namespace tovera
