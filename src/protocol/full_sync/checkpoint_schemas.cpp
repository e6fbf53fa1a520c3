/*
 * Checks checkpoint records against a table of dataset schemas. validate takes a record through
 * its field names, key, values, scope and forbidden names, in that order, and throws at the first
 * fault. recordKey turns the key fields into one comparable text, and equivalentRecord compares
 * two records while treating timestamps as moments. Loading checks only the version and the number
 * of datasets; the inside of a schema is checked when it is used, and a malformed field list
 * raises TypeError then.
 */
#include "protocol/full_sync/checkpoint_schemas.h"

#include <charconv>
#include <optional>
#include <utility>

#include "protocol/full_sync/checkpoint_readers.h"
#include "protocol/core/members.h"
#include "protocol/core/exact_values.h"
#include "protocol/sync/main_store_scope.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

constexpr std::string_view kTimestampType = "timestamp with time zone";

const Json& fieldsOf(const Json& datasetSchema) {
    const Json* fields = findMember(datasetSchema, "fields");
    if (fields == nullptr || !fields->is_object()) {
        throw TypeError("Checkpoint dataset fields must be an object");
    }
    return *fields;
}

const Json& fieldSchemaOf(const Json& fieldSchema) {
    if (!fieldSchema.is_object()) {
        throw TypeError("Checkpoint field schema must be an object");
    }
    return fieldSchema;
}

const std::string& typeOf(const Json& fieldSchema) {
    const Json* type = findMember(fieldSchemaOf(fieldSchema), "type");
    if (type == nullptr || !type->is_string()) {
        throw TypeError("Checkpoint field type must be a text");
    }
    return type->get_ref<const std::string&>();
}


bool isIntegerWithin(const Json& value, std::int64_t lowest, std::int64_t highest) {
    if (value.is_number_unsigned()) {
        // Only the upper bound is compared: both ranges in use start below zero, where an unsigned
        // value cannot lie. highest must not be negative, or the cast would turn it into a huge
        // limit.
        return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(highest);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        return number >= lowest && number <= highest;
    }
    return false;
}

struct FixedNumeric {
    int precision = 0;
    int scale = 0;
};

// "numeric(p,s)" with decimal p and s.
std::optional<FixedNumeric> fixedNumeric(std::string_view type) {
    constexpr std::string_view kOpen = "numeric(";
    if (!type.starts_with(kOpen) || !type.ends_with(")")) {
        return std::nullopt;
    }
    // For "numeric(12,2)" this leaves "12,2", so precision 12 and scale 2. The length cannot
    // underflow, since a type that passes both tests above has at least nine characters.
    const std::string_view inner = type.substr(kOpen.size(), type.size() - kOpen.size() - 1);
    const std::size_t comma = inner.find(',');
    if (comma == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view precision = inner.substr(0, comma);
    const std::string_view scale = inner.substr(comma + 1);
    if (!isAsciiDigits(precision) || !isAsciiDigits(scale)) {
        return std::nullopt;
    }
    FixedNumeric numeric;
    const auto readInt = [](std::string_view digits, int& into) {
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), into);
        // Digits that do not fit an int fail here and give none instead of a wrapped number.
        return error == std::errc() && end == digits.data() + digits.size();
    };
    if (!readInt(precision, numeric.precision) || !readInt(scale, numeric.scale)) {
        return std::nullopt;
    }
    return numeric;
}

bool isPlainNumeric(std::string_view text) {
    return text.size() <= 256 && matchDecimal(text, {.minus = true}).has_value();
}

// Two hex digits make one byte, so an odd count is refused: "0aff" stands for two bytes, while
// "0af" fails.
bool isByteaHex(std::string_view text) { return text.size() % 2 == 0 && isLowerHex(text); }

[[noreturn]] void refuse(std::string message) { throw FormatException(std::move(message)); }

// The value is not null, since validate deals with null first. The results of the parsers are
// dropped; they are called for what they refuse. uuidField reads a member, so the value is wrapped
// in an object that has one.
void checkScalar(const Json& value, const std::string& type, const std::string& field) {
    if (type == "uuid") {
        uuidField(Json{{"id", value}}, "id");
        return;
    }
    if (type == "bigint") {
        if (!value.is_string()) {
            refuse("Expected exact int64 " + field);
        }
        ProtocolInt64::parse(value.get_ref<const std::string&>());
        return;
    }
    if (type.starts_with("numeric")) {
        if (!value.is_string()) {
            refuse("Expected decimal text " + field);
        }
        const std::string& text = value.get_ref<const std::string&>();
        // A type with precision and scale is checked against both; bare "numeric", or a form that
        // fixedNumeric does not read, such as "numeric(10)", only has to be a plain decimal.
        if (const auto numeric = fixedNumeric(type)) {
            ExactDecimal::parseUnits(text, numeric->scale, numeric->precision);
        } else if (!isPlainNumeric(text)) {
            refuse("Invalid exact numeric");
        }
        return;
    }
    if (type == "integer" || type == "smallint") {
        const bool small = type == "smallint";
        if (!isIntegerWithin(value, small ? -32768 : -2147483648LL, small ? 32767 : 2147483647)) {
            refuse("Invalid integer " + field);
        }
        return;
    }
    if (type == "boolean") {
        if (!value.is_boolean()) {
            refuse("Invalid boolean " + field);
        }
        return;
    }
    if (type == "jsonb") {
        // A jsonb value may be of another type than text, so this branch must stay above the
        // string test below.
        WireJson::javascript(value);
        return;
    }
    if (!value.is_string()) {
        refuse("Expected string " + field);
    }
    const std::string& text = value.get_ref<const std::string&>();
    if (type == kTimestampType) {
        ProtocolInstant::parseResponse(text);
    } else if (type == "date") {
        if (!isDateShape(text)) {
            refuse("Invalid date");
        }
        // Midnight UTC is added so that the instant parser judges the date too: 2024-05-01 is
        // parsed as 2024-05-01T00:00:00Z.
        ProtocolInstant::parse(text + "T00:00:00Z");
    } else if (type == "bytea") {
        if (!isByteaHex(text)) {
            refuse("Invalid binary hex");
        }
    } else if (type == "time without time zone") {
        if (!isClockTime(text, ClockSeconds::Required, 6)) {
            refuse("Invalid raw time");
        }
    } else if (type != "text" && !type.starts_with("character")) {
        // Text and character types need no further check; a type not named above is refused, so a
        // new column type needs its own branch.
        refuse("Unsupported SQL scalar " + type);
    }
}

void checkRecordFields(const Json& fields, const Json& record) {
    // Both directions are checked: no key beyond the schema, then no schema field missing unless
    // it is marked legacyOptional. A member that is present but null counts as present here;
    // validate judges it by nullable.
    for (const auto& [key, value] : record.items()) {
        if (!fields.contains(key)) {
            refuse("Unsupported checkpoint record fields");
        }
    }
    for (const auto& [name, fieldSchema] : fields.items()) {
        if (!record.contains(name) && !memberIsTrue(fieldSchemaOf(fieldSchema), "legacyOptional")) {
            refuse("Unsupported checkpoint record fields");
        }
    }
}

bool holdsForbiddenName(const Json& value) {
    // Goes down through objects and lists, since a jsonb value can hold names that the field check
    // on the top level does not see.
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            // Credential and provider snapshot fields.
            if (isOneOf(key, {"password", "password_hash", "jwt_signing_key", "token", "request_snapshot",
                                 "response_snapshot"}) ||
                holdsForbiddenName(member)) {
                return true;
            }
        }
    } else if (value.is_array()) {
        for (const Json& item : value) {
            if (holdsForbiddenName(item)) {
                return true;
            }
        }
    }
    return false;
}

void requireScopeValue(const Json& record, std::string_view key, const std::string& expected,
                       const char* message) {
    if (!memberIs(record, key, expected)) {
        refuse(message);
    }
}

}  // namespace

CheckpointSchemas CheckpointSchemas::load(std::string_view assetText, std::size_t datasetCount) {
    return fromJson(checkpointObject(assetText), datasetCount);
}

CheckpointSchemas CheckpointSchemas::fromJson(const Json& asset, std::size_t datasetCount) {
    Json schemas = objectField(asset, "schemas");
    if (!memberIs(asset, "schemaVersion", "1") || schemas.size() != datasetCount) {
        refuse("Unsupported local checkpoint decoder snapshot");
    }
    return CheckpointSchemas(std::move(schemas));
}

const Json& CheckpointSchemas::datasetSchema(std::string_view dataset) const {
    const Json* schema = findMember(schemas_, dataset);
    if (schema == nullptr || !schema->is_object()) {
        throw UnsupportedCheckpointDataset();
    }
    return *schema;
}

bool CheckpointSchemas::names(std::string_view dataset) const {
    const Json* schema = findMember(schemas_, dataset);
    // The same test as in datasetSchema without the throw, so true means that datasetSchema
    // accepts the name.
    return schema != nullptr && schema->is_object();
}

void CheckpointSchemas::validate(std::string_view dataset, const Json& record, const MainStoreScope& scope) const {
    const Json& fields = fieldsOf(datasetSchema(dataset));
    checkRecordFields(fields, record);
    // The key text is dropped; the call is there to refuse a record whose key fields do not read
    // as ids.
    recordKey(dataset, record);
    for (const auto& [name, fieldSchema] : fields.items()) {
        const Json* value = findMember(record, name);
        if (value == nullptr) {
            continue;
        }
        if (value->is_null()) {
            if (!memberIsTrue(fieldSchemaOf(fieldSchema), "nullable")) {
                refuse("Missing " + name);
            }
            continue;
        }
        checkScalar(*value, typeOf(fieldSchema), name);
    }
    // After checkRecordFields the member can be absent only where the dataset does not declare it
    // or marks it legacyOptional.
    if (record.contains("pharmacy_id")) {
        requireScopeValue(record, "pharmacy_id", scope.pharmacyId(), "Foreign pharmacy record");
    }
    // A pharmacy and a branch are matched by their own id, while the four datasets below must name
    // the branch in branch_id. Other datasets get the pharmacy check alone.
    if (dataset == "identity.pharmacies") {
        requireScopeValue(record, "id", scope.pharmacyId(), "Foreign pharmacy configuration");
    } else if (dataset == "identity.branches") {
        requireScopeValue(record, "id", scope.branchId(), "Foreign branch configuration");
    } else if (isOneOf(dataset, {"identity.terminals", "inventory.branch_batch_stocks",
                                    "inventory.retail_directive_intents", "pos.branch_payment_policy"})) {
        requireScopeValue(record, "branch_id", scope.branchId(), "Foreign branch record");
    }
    if (holdsForbiddenName(record)) {
        refuse("Forbidden credential/provider snapshot");
    }
}

std::string CheckpointSchemas::recordKey(std::string_view dataset, const Json& record) const {
    const Json* keyFields = findMember(datasetSchema(dataset), "key");
    if (keyFields == nullptr || !keyFields->is_array()) {
        throw TypeError("Checkpoint dataset key must be a list of texts");
    }
    // The parts follow the order of the schema's key list and are lower-cased, so ids that differ
    // only in case give the same key. Reordering that list would change the text of keys made of
    // several fields.
    Json key = Json::array();
    for (const Json& name : *keyFields) {
        if (!name.is_string()) {
            throw TypeError("Checkpoint dataset key must be a list of texts");
        }
        key.push_back(lowerAscii(uuidField(record, name.get_ref<const std::string&>())));
    }
    return WireJson::javascript(key);
}

bool CheckpointSchemas::equivalentRecord(std::string_view dataset, const Json& a, const Json& b) const {
    const Json& fields = fieldsOf(datasetSchema(dataset));
    // Equal sizes, and each key of a found in b, mean the same set of keys without a second pass
    // over b.
    if (a.size() != b.size()) {
        return false;
    }
    for (const auto& [key, value] : a.items()) {
        if (!b.contains(key)) {
            return false;
        }
    }
    // Copies are needed because equal timestamps are erased from them, which leaves the rest for
    // the canonical comparison at the end. Two spellings of one moment are therefore equal, where
    // a text comparison would tell them apart.
    Json left = a;
    Json right = b;
    for (const auto& [name, fieldSchema] : fields.items()) {
        if (typeOf(fieldSchema) != kTimestampType) {
            continue;
        }
        const Json* leftValue = findMember(left, name);
        const Json* rightValue = findMember(right, name);
        // Such a pair stays in both copies and is compared as plain JSON, so null against a
        // timestamp is a difference.
        if (leftValue == nullptr || rightValue == nullptr || !leftValue->is_string() || !rightValue->is_string()) {
            continue;
        }
        const auto leftAt = ProtocolInstant::parseResponse(leftValue->get_ref<const std::string&>());
        const auto rightAt = ProtocolInstant::parseResponse(rightValue->get_ref<const std::string&>());
        if (leftAt.microseconds() != rightAt.microseconds()) {
            return false;
        }
        left.erase(name);
        right.erase(name);
    }
    return WireJson::canonical(left) == WireJson::canonical(right);
}

}  // namespace tovera
