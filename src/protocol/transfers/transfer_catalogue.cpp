/*
 * Checks catalogue answers for products, packaging units and batches, then turns them into typed
 * records for a stock transfer. Each constructor hands the answer to FrozenRecord and then fills
 * its fields through a static read(), so a failed check throws before an object exists. The
 * caller's scope, CENTRAL or PHARMACY, decides which members must be present and which must be
 * null; other scopes are refused. Units and batches pass requireOwnership first, while products
 * are checked inside their own read(). Once built, a unit converts typed amounts to base units
 * with integer arithmetic on millionths.
 */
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
    // The two scopes mirror each other: a central answer carries product_id and leaves both
    // pharmacy members null or absent, while a local one carries pharmacy_product_id and
    // local_pharmacy_id and leaves product_id null or absent. An answer that fills both sides is
    // therefore refused in either scope. catalog_scope must agree as well, so matching ids alone
    // do not suffice.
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
    : FrozenRecord(answer), fields_(read(answer, scope, pharmacyId)) {}

TransferCatalogProduct::Fields TransferCatalogProduct::read(const Json& answer, std::string_view scope,
                                                            const std::string& pharmacyId) {
    std::string id = uuidField(answer, "id");
    std::string name;
    std::string centralName;
    if (scope == kPharmacy) {
        // Built for the checks in its constructor; the object itself is dropped at once. A local
        // product has no separate central name, so centralName repeats local_name.
        LocalProduct(answer, pharmacyId);
        name = stringField(answer, "local_name");
        centralName = name;
    } else if (scope == kCentral) {
        centralName = stringField(answer, "canonical_name");
        // The pharmacy's own label wins for a central product and canonical_name stands in when
        // there is none. centralName keeps the canonical name either way.
        name = optionalNonBlankText(answer, "local_name").value_or(centralName);
        if (!isOneOf(findMember(answer, "status"), {"ACTIVE", "DISCONTINUED", "UNDER_REVIEW"})) {
            throw FormatException("Unsupported central product status");
        }
    } else {
        throw FormatException("Known transfer product scope required");
    }
    if (isBlank(name)) {
        throw FormatException("Product name required");
    }
    std::optional<std::string> nameAr = optionalNonBlankText(answer, "local_name_ar");
    // The fallback to name_ar is for central products; a local product without local_name_ar has
    // no Arabic name, and nameIn() then gives the plain name.
    if (!nameAr && scope == kCentral) {
        nameAr = optionalNonBlankText(answer, "name_ar");
    }
    std::string status = stringField(answer, "status");
    // The parsed instants are not kept. These calls reject an answer whose timestamps are given
    // but do not parse.
    optionalOf(answer, "created_at", responseInstantField);
    optionalOf(answer, "updated_at", responseInstantField);
    return Fields{std::string(scope), std::move(id),          std::move(name),
                  std::move(status),  std::move(centralName), std::move(nameAr)};
}

TransferCatalogUnit::TransferCatalogUnit(const Json& answer, std::string_view scope, const std::string& pharmacyId,
                                         const std::string& productId)
    : FrozenRecord(answer), fields_(read(answer, scope, pharmacyId, productId)) {}

TransferCatalogUnit::Fields TransferCatalogUnit::read(const Json& answer, std::string_view scope,
                                                      const std::string& pharmacyId, const std::string& productId) {
    // Ownership comes before the other checks, so an answer for another product or pharmacy is
    // reported as foreign and not as badly formed.
    requireOwnership(answer, scope, pharmacyId, productId);
    if (scope == kPharmacy) {
        LocalPackaging(answer, pharmacyId, productId);
    }
    std::string id = uuidField(answer, "id");
    std::string name = stringField(answer, "display_name");
    std::string code = stringField(answer, "unit_code");
    if (isBlank(name) || isBlank(code) || !isBooleanMember(answer, "is_base_unit") ||
        !isBooleanMember(answer, "is_sellable")) {
        throw FormatException("Packaging labels/flags required");
    }
    Quantity factor(stringField(answer, "base_unit_factor"));
    // Zero must be refused here because baseQuantity() multiplies by the factor, and a zero factor
    // would turn each typed amount into nothing.
    if (factor.units().sign() <= 0) {
        throw FormatException("Positive packaging factor required");
    }
    optionalOf(answer, "created_at", responseInstantField);
    const bool baseUnit = memberIsTrue(answer, "is_base_unit");
    return Fields{std::move(id), std::move(name), std::move(code), std::move(factor), baseUnit};
}

// Multiplies two integers counted in millionths and divides one million back out. With a factor of
// 10, "2.5" gives 2,500,000 * 10,000,000 = 25,000,000,000,000, and after the division 25,000,000,
// which is 25.000000 base units. Throws FormatException when the text, the exactness or the size
// does not fit.
Quantity TransferCatalogUnit::baseQuantity(std::string_view typed) const {
    if (!matchDecimal(typed, {.integerDigits = 14, .fractionDigits = 6})) {
        throw FormatException("Exact positive quantity6 required");
    }
    const BigInteger scaled = Quantity(typed).units() * fields_.factor.units();
    const BigInteger million(1'000'000);
    // A remainder means the result needs more than six decimals, and it is refused, not rounded:
    // 0.000001 of a unit with factor 0.5 gives 1 * 500,000, which one million does not divide. The
    // zero test is separate because zero leaves no remainder.
    if (scaled.is_zero() || scaled % million != 0) {
        throw FormatException("Transfer conversion must fit exactly six decimal places");
    }
    BigInteger units = scaled / million;
    // The bound is on millionths: 10^20 of them are 10^14 base units, so at most 14 integer digits
    // remain beside the six decimals. The typed text has the same limit, but the factor can push
    // the product past it.
    if (units >= boost::multiprecision::pow(BigInteger(10), 20)) {
        throw FormatException("Transfer base quantity exceeds backend bounds");
    }
    return Quantity::fromUnits(std::move(units));
}

TransferCatalogBatch::TransferCatalogBatch(const Json& answer, std::string_view scope, const std::string& pharmacyId,
                                           const std::string& productId)
    : FrozenRecord(answer), fields_(read(answer, scope, pharmacyId, productId)) {}

TransferCatalogBatch::Fields TransferCatalogBatch::read(const Json& answer, std::string_view scope,
                                                        const std::string& pharmacyId, const std::string& productId) {
    requireOwnership(answer, scope, pharmacyId, productId);
    const Json* noBatch = findMember(answer, "no_batch_number");
    // Absent and null both count as "has a batch number" below; text such as "true" is refused and
    // not read as a flag.
    if (noBatch != nullptr && !noBatch->is_null() && !noBatch->is_boolean()) {
        throw FormatException("Original batch identity/status required");
    }
    const bool noBatchNumber = noBatch != nullptr && noBatch->is_boolean() && noBatch->get<bool>();
    // LocalBatch is applied just to numbered local batches. One flagged as having no number relies
    // on requireOwnership and the checks below.
    if (scope == kPharmacy && !noBatchNumber) {
        LocalBatch(answer, pharmacyId, productId);
    }
    std::string id = uuidField(answer, "id");
    std::optional<std::string> number = noBatchNumber ? nullableString(answer, "batch_number")
                                                      : std::optional<std::string>(stringField(answer, "batch_number"));
    std::string status = stringField(answer, "status");
    // The flag and the number must agree: a flagged batch must have a null or absent number, and
    // an unflagged one must have a non-blank number. In the unflagged case stringField has already
    // supplied a value, so the dereference is defined.
    const bool numbered = noBatchNumber ? !number.has_value() : !isBlank(*number);
    if (!numbered || !isOneOf(status, {"ACTIVE", "RECALLED", "CLOSED"})) {
        throw FormatException("Original batch identity/status required");
    }
    if (const Json* price = findMember(answer, "official_printed_price"); price != nullptr && !price->is_null()) {
        // The amount is parsed as a check and then dropped; the record exposes no price.
        Money(stringField(answer, "official_printed_price"));
    }
    optionalOf(answer, "created_at", responseInstantField);
    return Fields{std::move(id), std::move(status), std::move(number), noBatchNumber};
}

}  // namespace tovera
