/*
 * Turns manual rows or CSV into a checked source that holds its wire text, a content hash and its
 * kind. Each factory checks its input first, then hashes and serialises it, and toJson parses the
 * held text again. The hash covers the content alone, not the object around it: the array of
 * normalised rows for MANUAL, the raw CSV for both CSV forms.
 */
#include "protocol/counts/count_initialization_source.h"

#include <algorithm>
#include <array>

#include "protocol/core/business_days.h"
#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/sha256.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

// Counted in bytes, 10 * 1024 * 1024, before any JSON escaping.
constexpr std::size_t kCsvLimit = 10485760;
constexpr std::size_t kManualRowLimit = 50000;
// Counted in UTF-16 code units, so a character outside the basic plane takes two: 32 such
// characters fit, 33 do not.
constexpr std::size_t kBatchNumberLimit = 64;

// Every key a manual row may carry, in the order the source writes them.
constexpr std::array<std::string_view, 11> kManualKeys = {
    "pharmacy_product_id",   "opening_base_quantity", "manufacturing_batch_id", "inventory_lot_id",
    "unit_acquisition_cost", "box_selling_price",     "effective_expiry_date",  "expiry_precision",
    "original_expiry_value", "row",                   "batch_number"};

// Called for the throw; the id read is dropped.
void requireUuidMember(const Json& row, std::string_view key) { uuidField(row, key); }

void requireNullableUuid(const Json& row, std::string_view key) {
    if (!isAbsentOrNull(row, key)) requireUuidMember(row, key);
}

// Absent, null and zero pass; text that is present must parse as Money.
void requireNonNegativeMoney(const Json& row, std::string_view key) {
    if (isAbsentOrNull(row, key)) return;
    if (Money(stringField(row, key)).units() < 0) throw FormatException("Negative initialization money");
}

// Absent, null and "" count alike; a number or any other type counts as filled.
bool emptyOrMissing(const Json& row, std::string_view key) {
    const Json& value = memberOrNull(row, key);
    return value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty());
}

void checkManualRow(const Json& row) {
    if (!row.is_object()) throw FormatException("Unsupported initialization input field");
    // Unknown keys are refused here because normalisedRow copies only the known ones: a misspelt
    // key would otherwise vanish without a word.
    for (const auto& [key, value] : row.items()) {
        if (std::find(kManualKeys.begin(), kManualKeys.end(), key) == kManualKeys.end()) {
            throw FormatException("Unsupported initialization input field");
        }
    }
    requireUuidMember(row, "pharmacy_product_id");
    if (Quantity(stringField(row, "opening_base_quantity")).units() < 0) {
        throw FormatException("Negative opening quantity");
    }
    requireNullableUuid(row, "manufacturing_batch_id");
    requireNullableUuid(row, "inventory_lot_id");
    // No number is fine, but one that is given must be text, not blank, and within the limit.
    if (const Json& number = memberOrNull(row, "batch_number"); !number.is_null()) {
        if (!number.is_string() || isBlank(number.get_ref<const std::string&>()) ||
            utf16Length(number.get_ref<const std::string&>()) > kBatchNumberLimit) {
            throw FormatException("Invalid new batch number");
        }
    }
    requireNonNegativeMoney(row, "unit_acquisition_cost");
    requireNonNegativeMoney(row, "box_selling_price");
    // Must come before the precision check below, which knows only DAY and MONTH and would refuse
    // NONE. The return skips that check once both date fields are found empty.
    if (memberIs(row, "expiry_precision", "NONE")) {
        if (!emptyOrMissing(row, "effective_expiry_date") || !emptyOrMissing(row, "original_expiry_value")) {
            throw FormatException("Stock with no expiry has no date");
        }
        return;
    }
    // The parsed date is dropped: the row keeps the text it came with.
    if (!isAbsentOrNull(row, "effective_expiry_date")) calendarDate(stringField(row, "effective_expiry_date"));
    if (const Json& precision = memberOrNull(row, "expiry_precision");
        !precision.is_null() && !isOneOf(&precision, {"DAY", "MONTH"})) {
        throw FormatException("Unknown expiry precision");
    }
}

// The row's own keys in the fixed order: a null stays null, an absent key stays absent.
Json normalisedRow(const Json& row) {
    Json normal = Json::object();
    // Walking the fixed list and not the row gives two rows that differ only in key order the same
    // text, and so the same hash.
    for (const std::string_view key : kManualKeys) {
        if (const Json* value = findMember(row, key)) normal[std::string(key)] = *value;
    }
    return normal;
}

}  // namespace

CountInitializationSource::CountInitializationSource(std::string sourceText, std::string contentHash,
                                                     std::string kind)
    : sourceText_(std::move(sourceText)), contentHash_(std::move(contentHash)), kind_(std::move(kind)) {}

CountInitializationSource CountInitializationSource::manual(const std::vector<Json>& rows) {
    if (rows.empty() || rows.size() > kManualRowLimit) {
        throw FormatException("Manual initialization needs one to 50000 rows");
    }
    // Every row is checked before the first is copied, so one bad row refuses the whole source.
    for (const Json& row : rows) checkManualRow(row);
    Json normalised = Json::array();
    for (const Json& row : rows) normalised.push_back(normalisedRow(row));
    // Hashed before the rows are moved into the source below; afterwards the array would no longer
    // hold them.
    const std::string hash = sha256Hex(WireJson::javascript(normalised));
    Json source = Json::object();
    source["source_kind"] = "MANUAL";
    source["rows"] = std::move(normalised);
    return CountInitializationSource(WireJson::javascript(source), hash, "MANUAL");
}

CountInitializationSource CountInitializationSource::csvText(std::string_view text) {
    if (text.empty() || text.size() > kCsvLimit) throw FormatException("Invalid CSV text size");
    const Json source = {{"source_kind", "CSV"}, {"csv", text}};
    // The hash is of the text itself, so the same CSV given as text or as bytes has one content
    // hash although the wire texts differ.
    return CountInitializationSource(WireJson::javascript(source), sha256Hex(text), "CSV");
}

CountInitializationSource CountInitializationSource::csvBytes(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty() || bytes.size() > kCsvLimit) throw FormatException("Invalid CSV byte size");
    const std::string text(bytes.begin(), bytes.end());
    // The bytes go out as a list of numbers, "a,b" as [97,44,98], so the JSON writer never sees
    // them as text and cannot refuse malformed UTF-8. csvText leaves that refusal to the writer.
    if (!isValidUtf8(text)) throw FormatException("Malformed UTF-8 text");
    const Json source = {{"source_kind", "CSV"}, {"csv", bytes}};
    return CountInitializationSource(WireJson::javascript(source), sha256Hex(text), "CSV");
}

Json CountInitializationSource::toJson() const { return syncObject(sourceText_); }

}  // namespace tovera
