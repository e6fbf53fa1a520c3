/*
 * Checks the products, packaging units and batches of a pharmacy's own catalogue, both as requests
 * and as answers. A request constructor throws on a body that breaks the rules, so none can be
 * built from it. An answer constructor takes only a record that carries the caller's pharmacy and,
 * for packaging and batches, the caller's product. LocalPackaging runs its answer through
 * LocalPackagingRequest, which keeps one set of unit rules for both directions. LocalBatch keeps
 * just the fields it has read, while the other types also hold the whole record.
 */
#include "protocol/catalogue/local_catalogue.h"

#include <string_view>

#include "protocol/core/members.h"
#include "protocol/core/failures.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

// A text that is not blank; "Expected string <key>" or "Empty <key>" otherwise.
std::string nonEmptyText(const Json& object, std::string_view key) {
    std::string text = stringField(object, key);
    if (isBlank(text)) {
        throw FormatException("Empty " + std::string(key));
    }
    return text;
}

// A value that is present and not null is returned as it stands, without a type test, so the text
// "true" does not equal the boolean true.
Json stockFlag(const Json& product, std::string_view key) {
    const Json* value = findMember(product, key);
    return value == nullptr || value->is_null() ? Json(true) : *value;
}

// The only keys a product request may carry. A new field has to be added here before a caller can
// send it, because the constructor throws on any other key instead of dropping it.
constexpr std::string_view kRequestKeys[] = {
    "local_name",  "local_name_ar",           "local_category",
    "local_description", "local_manufacturer_name", "local_code",
    "local_has_batch_numbers", "local_has_expiry",
};

bool isRequestKey(std::string_view key) {
    return isOneOf(key, kRequestKeys);
}

}  // namespace

// The three tests take a pointer so that the result of findMember can be passed straight in; a
// missing member arrives as a null pointer.
bool isLocalCategory(const Json* value) {
    return isOneOf(value, {"MEDICINE", "MEDICAL_DEVICE", "MEDICAL_SUPPLY", "SKINCARE", "VITAMIN", "OTHER"});
}

bool isLocalProductStatus(const Json* value) { return isOneOf(value, {"ACTIVE", "HIDDEN", "DISCONTINUED"}); }

bool isLocalBatchStatus(const Json* value) { return isOneOf(value, {"ACTIVE", "RECALLED", "CLOSED"}); }

LocalProductRequest::LocalProductRequest(const Json& fields) : FrozenRecord(fields) {
    const Json request = toJson();
    for (const auto& [key, value] : request.items()) {
        if (!isRequestKey(key)) {
            throw FormatException("Unsupported local catalogue field");
        }
    }
    nonEmptyText(request, "local_name");
    for (const std::string_view flag : {"local_has_batch_numbers", "local_has_expiry"}) {
        // A flag may be left out, but once present it must be a boolean.
        if (findMember(request, flag) != nullptr && !isBooleanMember(request, flag)) {
            throw FormatException(std::string(flag) + " must be yes or no");
        }
    }
    if (!isLocalCategory(findMember(request, "local_category"))) {
        throw FormatException("Invalid local category");
    }
    // These reads serve as checks; the values themselves stay in the frozen record. No blank test
    // is made on the two, unlike local_code and local_name_ar below.
    nullableString(request, "local_description");
    nullableString(request, "local_manufacturer_name");
    if (const std::optional<std::string> code = nullableString(request, "local_code"); code && isBlank(*code)) {
        throw FormatException("Empty local_code");
    }
    if (!isAbsentOrNull(request, "local_name_ar")) {
        nonEmptyText(request, "local_name_ar");
    }
}

LocalProduct::LocalProduct(const Json& answer, const std::string& pharmacyId)
    : FrozenRecord(answer), fields_(read(answer, pharmacyId)) {}

LocalProduct::Fields LocalProduct::read(const Json& answer, const std::string& pharmacyId) {
    std::string id = uuidField(answer, "id");
    const Json* pharmacy = findMember(answer, "pharmacy_id");
    // The order of the tests matters: get_ref throws on a value that is not a string, so is_string
    // has to come first and stop the chain.
    const bool own = pharmacy != nullptr && pharmacy->is_string() &&
                     isUuidText(pharmacy->get_ref<const std::string&>()) &&
                     pharmacy->get_ref<const std::string&>() == pharmacyId &&
                     memberIs(answer, "catalog_scope", "PHARMACY") &&
                     presenceOf(answer, "product_id") == Presence::null &&
                     isLocalCategory(findMember(answer, "local_category")) &&
                     isLocalProductStatus(findMember(answer, "status"));
    if (!own) {
        throw FormatException("Foreign or unsupported local product");
    }
    std::string name = nonEmptyText(answer, "local_name");
    std::optional<std::string> description = nullableString(answer, "local_description");
    std::optional<std::string> nameAr = optionalNonBlankText(answer, "local_name_ar");
    return Fields{std::move(id), std::move(name), std::move(description), std::move(nameAr)};
}

LocalPackagingRequest::LocalPackagingRequest(const std::string& unitCode, const std::string& displayName,
                                             const std::string& factor, bool isBaseUnit, bool isSellable)
    : FrozenRecord([&] {
          if (isBlank(unitCode) || isBlank(displayName) || !matchDecimal(factor, {.fractionDigits = 6})) {
              throw FormatException("Exact packaging metadata required");
          }
          // The text is matched before it is parsed. Units are millionths: "2.5" is 2,500,000
          // units, and a base unit needs exactly 1,000,000, so "1" and "1.000" are the same factor
          // here.
          const Quantity quantity(factor);
          if (quantity.units().is_zero() || (isBaseUnit && quantity.units() != BigInteger(1'000'000))) {
              throw FormatException("Base factor must be one and all factors positive");
          }
          Json request = Json::object();
          request["unit_code"] = unitCode;
          request["display_name"] = displayName;
          // The factor is written from the parsed quantity, not copied from the caller's text.
          request["base_unit_factor"] = quantity.toWire();
          request["is_base_unit"] = isBaseUnit;
          request["is_sellable"] = isSellable;
          return request;
      }()) {}

LocalPackaging::LocalPackaging(const Json& answer, const std::string& pharmacyId, const std::string& productId)
    : FrozenRecord(answer), id_(uuidField(answer, "id")) {
    // The unit must name both this pharmacy and this product. The two boolean tests are also what
    // allows the get<bool>() calls further down.
    const bool own = isAbsentOrNull(answer, "product_id") && memberIs(answer, "pharmacy_product_id", productId) &&
                     memberIs(answer, "local_pharmacy_id", pharmacyId) &&
                     memberIs(answer, "catalog_scope", "PHARMACY") && isBooleanMember(answer, "is_base_unit") &&
                     isBooleanMember(answer, "is_sellable");
    if (!own) {
        throw FormatException("Foreign or unsupported packaging response");
    }
    const std::string unitCode = stringField(answer, "unit_code");
    const std::string displayName = stringField(answer, "display_name");
    const std::string factor = stringField(answer, "base_unit_factor");
    // A temporary, built so that its constructor applies the request rules to the answer, and then
    // dropped. An answer marked as base unit with factor "12" therefore throws.
    LocalPackagingRequest(unitCode, displayName, factor, answer.at("is_base_unit").get<bool>(),
                          answer.at("is_sellable").get<bool>());
    optionalOf(answer, "created_at", responseInstantField);
}

LocalBatch::LocalBatch(const Json& answer, const std::string& pharmacyId, const std::string& productId)
    : fields_(read(answer, pharmacyId, productId)) {}

LocalBatch::Fields LocalBatch::read(const Json& answer, const std::string& pharmacyId, const std::string& productId) {
    WireJson::javascript(answer);
    std::string id = uuidField(answer, "id");
    std::optional<std::string> batchNumber;
    // The flag and the number must agree: with the flag true a batch number is refused, and
    // otherwise one is required as text. An empty batchNumber in the result therefore means that
    // the service marked the batch as having none.
    if (memberIsTrue(answer, "no_batch_number")) {
        batchNumber = nullableString(answer, "batch_number");
        if (batchNumber) {
            throw FormatException("A \"no batch\" batch has no batch number");
        }
    } else {
        batchNumber = stringField(answer, "batch_number");
    }
    const bool own = uuidField(answer, "local_pharmacy_id") == pharmacyId &&
                     uuidField(answer, "pharmacy_product_id") == productId &&
                     memberIs(answer, "catalog_scope", "PHARMACY") &&
                     presenceOf(answer, "product_id") == Presence::null &&
                     isLocalBatchStatus(findMember(answer, "status"));
    if (!own) {
        throw FormatException("Foreign or central manufacturing batch");
    }
    // Stays empty when the answer has no price, which keeps "no price" apart from a price of zero.
    // A price that is given must be text and match the decimal form before Money reads it.
    std::optional<Money> price;
    if (!isAbsentOrNull(answer, "official_printed_price")) {
        const std::string text = stringField(answer, "official_printed_price");
        if (!matchDecimal(text, {.fractionDigits = 4})) {
            throw FormatException("Invalid exact catalogue price");
        }
        price = Money(text);
    }
    return Fields{std::move(id), std::move(batchNumber), std::move(price)};
}

// A product without local_has_expiry matches one where it is null or true, and differs from one
// where it is false.
bool sameStockSettings(const Json& left, const Json& right) {
    return stockFlag(left, "local_has_batch_numbers") == stockFlag(right, "local_has_batch_numbers") &&
           stockFlag(left, "local_has_expiry") == stockFlag(right, "local_has_expiry");
}

}  // namespace tovera
