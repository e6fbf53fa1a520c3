/*
 * Loads a JSON asset of dataset schemas into CheckpointSchemas and checks which records it
 * accepts, how it keys them and when it calls two records equal. asset() builds the schemas,
 * schemas() loads them once for the tests that share them, and order() supplies a record that
 * passes, which the cases then break. validation() turns the outcome into text through
 * formatRefusal, so a case names the exact refusal or "accepted". Where a record carries two
 * faults, the expected message shows which check runs first.
 */
#include "protocol/full_sync/checkpoint_schemas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/core/wire_json.h"
#include "protocol/sync/main_store_scope.h"
#include "support/refusal.h"
#include "support/sample_ids.h"

namespace tovera {
namespace {

using test::formatRefusal;
using namespace test::sample;

const MainStoreScope kScope(kPharmacy, kBranch, kTerminal);

Json field(const char* type) { return Json{{"type", type}}; }

// The default key is a JSON list holding the one name id, because a braced list of strings becomes
// an array. A bare string passed as key stays a string, which is how odd.key gets its malformed
// key.
Json dataset(Json fields, Json key = {"id"}) { return Json{{"fields", std::move(fields)}, {"key", std::move(key)}}; }

// Covers the column types under test in one dataset. legacyOptional lets legacy_note be absent but
// not null, while nullable lets voided_at be present with null.
const Json kOrderFields{
    {"id", field("uuid")},
    {"pharmacy_id", field("uuid")},
    {"customer_id", field("uuid")},
    {"sequence", field("bigint")},
    {"total", field("numeric(19,4)")},
    {"amount", field("numeric")},
    {"lines", field("integer")},
    {"priority", field("smallint")},
    {"paid", field("boolean")},
    {"extra", field("jsonb")},
    {"created_at", field("timestamp with time zone")},
    {"business_day", field("date")},
    {"receipt", field("bytea")},
    {"opens_at", field("time without time zone")},
    {"note", field("text")},
    {"code", field("character varying(20)")},
    {"legacy_note", {{"type", "text"}, {"legacyOptional", true}}},
    {"voided_at", {{"type", "timestamp with time zone"}, {"nullable", true}}},
};

// The named datasets, filled up with trivial ones to `total` entries.
Json asset(std::size_t total = CheckpointSchemas::kDatasetCount) {
    // The three odd datasets load without complaint and fail only when a record is put through
    // them: an unknown SQL type, a field schema that is a string instead of an object, and a key
    // that is a string instead of a list.
    Json schemas{
        {"pos.orders", dataset(kOrderFields)},
        {"pos.order_lines",
         dataset({{"order_id", field("uuid")}, {"line_id", field("uuid")}, {"updated_at", field("timestamp with time zone")}},
                 {"order_id", "line_id"})},
        {"identity.pharmacies", dataset({{"id", field("uuid")}, {"name", field("text")}})},
        {"identity.branches", dataset({{"id", field("uuid")}, {"pharmacy_id", field("uuid")}})},
        {"identity.terminals", dataset({{"id", field("uuid")}, {"branch_id", field("uuid")}})},
        {"inventory.branch_batch_stocks", dataset({{"id", field("uuid")}, {"branch_id", field("uuid")}})},
        {"odd.types", dataset({{"id", field("uuid")}, {"value", field("money")}})},
        {"odd.field_schema", dataset({{"id", field("uuid")}, {"value", "text"}})},
        {"odd.key", dataset({{"id", field("uuid")}}, "id")},
    };
    // Nine datasets are named above, so asset(12) adds filler.9, filler.10 and filler.11. A total
    // below nine adds nothing and still leaves nine.
    for (std::size_t i = schemas.size(); i < total; ++i) {
        schemas["filler." + std::to_string(i)] = dataset({{"id", field("uuid")}});
    }
    // The version is the text "1"; the number 1 is refused, as the numeric version case shows.
    return Json{{"schemaVersion", "1"}, {"schemas", std::move(schemas)}};
}

// The function-local static is built on first use and then shared. It is const, so no test can
// change what another one sees.
const CheckpointSchemas& schemas() {
    static const CheckpointSchemas loaded = CheckpointSchemas::load(WireJson::javascript(asset()));
    return loaded;
}

// Values sit at the edge of their types: sequence is 2^63-1, total has 15 digits before the point
// and 4 after for numeric(19,4), lines is 2^31-1 and priority is -2^15. code is longer than its
// declared 20 characters and still passes, so the length in the type is not enforced. legacy_note
// is left out on purpose.
Json order() {
    return Json{
        {"id", "6F9A4C1E-3B2D-4E8F-A1C7-5D0B9E2F4A63"},
        {"pharmacy_id", kPharmacy},
        {"customer_id", kOther},
        {"sequence", "9223372036854775807"},
        {"total", "999999999999999.9999"},
        {"amount", "-12.000000001"},
        {"lines", 2147483647},
        {"priority", -32768},
        {"paid", false},
        {"extra", {{"list", {1, "two", nullptr}}}},
        {"created_at", "2024-05-01 10:00:00.25+02"},
        {"business_day", "2024-02-29"},
        {"receipt", ""},
        {"opens_at", "23:59:59.123456"},
        {"note", ""},
        {"code", "any text at all, longer than twenty"},
        {"voided_at", nullptr},
    };
}

std::string validation(const std::string& dataset, const Json& record) {
    return formatRefusal([&] { schemas().validate(dataset, record, kScope); });
}

TEST(CheckpointSchemas, LoadsExactlyTheExpectedNumberOfDatasets) {
    EXPECT_EQ(formatRefusal([] { CheckpointSchemas::load(WireJson::javascript(asset())); }), "accepted");
    struct Case {
        const char* name;
        Json asset;
        std::string message;
    };
    Json numericVersion = asset();
    numericVersion["schemaVersion"] = 1;
    Json noSchemas = asset();
    noSchemas.erase("schemas");
    // The dataset count must match exactly, so one fewer and one more are both refused, with the
    // same message as a wrong version.
    const std::vector<Case> cases{
        {"one fewer", asset(CheckpointSchemas::kDatasetCount - 1), "Unsupported local checkpoint decoder snapshot"},
        {"one more", asset(CheckpointSchemas::kDatasetCount + 1), "Unsupported local checkpoint decoder snapshot"},
        {"numeric version", numericVersion, "Unsupported local checkpoint decoder snapshot"},
        {"no schemas", noSchemas, "Expected object schemas"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatRefusal([&] { CheckpointSchemas::load(WireJson::javascript(c.asset)); }), c.message) << c.name;
    }
    EXPECT_EQ(formatRefusal([] { CheckpointSchemas::load("[]"); }), "Expected checkpoint object");
    // The second argument of load replaces the expected count, here 12 to match the twelve
    // datasets built.
    EXPECT_EQ(formatRefusal([] { CheckpointSchemas::load(WireJson::javascript(asset(12)), 12); }), "accepted");
}

TEST(CheckpointSchemas, AcceptsEveryTypeAtItsBounds) {
    EXPECT_EQ(validation("pos.orders", order()), "accepted");
    // Fills in what order() leaves absent, empty or null. The instant uses the T and Z form here,
    // while created_at keeps the form with a space and a short offset; both are accepted.
    Json withLegacy = order();
    withLegacy["legacy_note"] = "old";
    withLegacy["receipt"] = "00ff";
    withLegacy["voided_at"] = "2024-05-01T08:00:00Z";
    EXPECT_EQ(validation("pos.orders", withLegacy), "accepted");
}

TEST(CheckpointSchemas, RefusesRecordsWithOtherFieldsBeforeAnyValue) {
    Json extra = order();
    // A total of 5 alone would give "Expected decimal text total". Getting the field message
    // instead proves that the set of names is compared before a value is looked at.
    extra["surprise"] = 1;
    extra["total"] = 5;
    EXPECT_EQ(validation("pos.orders", extra), "Unsupported checkpoint record fields");
    Json missing = order();
    missing.erase("note");
    EXPECT_EQ(validation("pos.orders", missing), "Unsupported checkpoint record fields");
    Json legacyNull = order();
    // Absent and null differ for a legacyOptional field: order() passes without legacy_note, but a
    // null one counts as missing.
    legacyNull["legacy_note"] = nullptr;
    EXPECT_EQ(validation("pos.orders", legacyNull), "Missing legacy_note");
}

TEST(CheckpointSchemas, ChecksEachValueAgainstItsType) {
    struct Case {
        const char* field;
        Json value;
        std::string message;
    };
    // Many values lie one step past a bound: 9223372036854775808 is 2^63, and 1000000000000000 has
    // 16 digits before the point where numeric(19,4) leaves room for 15. The number 1.0 is refused
    // for lines because JSON holds it as a float, though it equals an integer. 2024-02-30 has the
    // right shape but names no day, hence a message other than that of 2024-2-01.
    const std::vector<Case> cases{
        {"note", nullptr, "Missing note"},
        {"customer_id", "customer", "Expected UUID id"},
        {"customer_id", 5, "Expected string id"},
        {"sequence", 5, "Expected exact int64 sequence"},
        {"sequence", "-1", "Expected canonical nonnegative int64 text"},
        {"sequence", "9223372036854775808", "Protocol integer out of range"},
        {"total", 5, "Expected decimal text total"},
        {"total", "1.23456", "Excess decimal scale"},
        {"total", "1000000000000000", "Excess decimal precision"},
        {"total", "1e3", "Expected decimal text"},
        {"amount", std::string(257, '1'), "Invalid exact numeric"},
        {"amount", "+1", "Invalid exact numeric"},
        {"amount", 1, "Expected decimal text amount"},
        {"lines", 2147483648LL, "Invalid integer lines"},
        {"lines", "1", "Invalid integer lines"},
        {"lines", 1.0, "Invalid integer lines"},
        {"priority", 32768, "Invalid integer priority"},
        {"priority", -32769, "Invalid integer priority"},
        {"paid", "false", "Invalid boolean paid"},
        {"extra", {{"price", 1.5}}, "Unsafe JSON value; protocol decimals and int64 must be strings"},
        {"created_at", 5, "Expected string created_at"},
        {"created_at", "2024-05-01", "Expected zoned protocol instant"},
        {"business_day", "2024-02-30", "Invalid calendar date"},
        {"business_day", "2024-2-01", "Invalid date"},
        {"business_day", "0000-01-01", "Invalid calendar instant"},
        {"receipt", "ABCD", "Invalid binary hex"},
        {"receipt", "abc", "Invalid binary hex"},
        {"opens_at", "24:00:00", "Invalid raw time"},
        {"opens_at", "12:00", "Invalid raw time"},
        {"opens_at", "12:00:00.1234567", "Invalid raw time"},
        {"note", 5, "Expected string note"},
        {"code", false, "Expected string code"},
    };
    for (const Case& c : cases) {
        // Each case starts from a new passing record, so one fault cannot hide behind an earlier
        // one.
        Json record = order();
        record[c.field] = c.value;
        EXPECT_EQ(validation("pos.orders", record), c.message) << c.field << " = " << c.value.dump();
    }
    // The type name money is not questioned at load. The value is first required to be a string,
    // so the text "1" reaches the unsupported type while the number 1 is stopped before it.
    EXPECT_EQ(validation("odd.types", {{"id", kOther}, {"value", "1"}}), "Unsupported SQL scalar money");
    EXPECT_EQ(validation("odd.types", {{"id", kOther}, {"value", 1}}), "Expected string value");
}

TEST(CheckpointSchemas, KeepsRecordsToThisMainsScope) {
    std::string upperPharmacy = kPharmacy;
    for (char& c : upperPharmacy) {
        // The cast to unsigned char is needed because std::toupper is undefined for a negative
        // char value.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    struct Case {
        const char* dataset;
        Json record;
        std::string message;
    };
    Json upperOrder = order();
    upperOrder["pharmacy_id"] = upperPharmacy;
    // Scope ids are compared as exact text, so the same pharmacy in upper case is foreign,
    // although the record's own id may be upper case. The pharmacy and branch datasets also have
    // their id matched to the scope. A terminal is held only to its branch, so another terminal of
    // kBranch is accepted.
    const std::vector<Case> cases{
        {"pos.orders", upperOrder, "Foreign pharmacy record"},
        {"identity.pharmacies", {{"id", kPharmacy}, {"name", "Main"}}, "accepted"},
        {"identity.pharmacies", {{"id", kOther}, {"name", "Main"}}, "Foreign pharmacy configuration"},
        {"identity.branches", {{"id", kBranch}, {"pharmacy_id", kPharmacy}}, "accepted"},
        {"identity.branches", {{"id", kOther}, {"pharmacy_id", kPharmacy}}, "Foreign branch configuration"},
        {"identity.branches", {{"id", kBranch}, {"pharmacy_id", kOther}}, "Foreign pharmacy record"},
        {"identity.terminals", {{"id", kOther}, {"branch_id", kBranch}}, "accepted"},
        {"identity.terminals", {{"id", kTerminal}, {"branch_id", kOther}}, "Foreign branch record"},
        {"inventory.branch_batch_stocks", {{"id", kOther}, {"branch_id", kOther}}, "Foreign branch record"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(validation(c.dataset, c.record), c.message) << c.dataset << " " << c.record.dump();
    }
}

TEST(CheckpointSchemas, RefusesCredentialFieldsAtAnyDepthLast) {
    Json nested = order();
    // The forbidden name token lies inside an object, in a list, in another object, so the search
    // has to go through both kinds of nesting.
    nested["extra"] = Json::parse(R"({"list":[{"inner":{"token":"secret"}}]})");
    EXPECT_EQ(validation("pos.orders", nested), "Forbidden credential/provider snapshot");
    Json alsoForeign = nested;
    // With both faults present the scope refusal wins, so the credential search comes after the
    // scope check.
    alsoForeign["pharmacy_id"] = kOther;
    EXPECT_EQ(validation("pos.orders", alsoForeign), "Foreign pharmacy record");
    Json similar = order();
    // Near matches pass: tokens is one letter longer than the refused token, and Password and
    // password_hashes are accepted as well.
    similar["extra"] = Json::parse(R"({"tokens":1,"Password":[{"password_hashes":2}]})");
    EXPECT_EQ(validation("pos.orders", similar), "accepted");
}

TEST(CheckpointSchemas, KeysRecordsByTheirLowerCaseIdentityFields) {
    // The key is JSON text listing the key fields in the order the dataset declares them, each in
    // lower case. updated_at is not part of it, so two versions of a line share one key.
    const Json line{{"order_id", "AB0C1D2E-3F4A-4B5C-8D6E-7F8091A2B3C4"},
                    {"line_id", "0d4e7b2a-9c1f-4a6e-8b3d-2f5c7a9e1b04"},
                    {"updated_at", "2024-05-01T08:00:00Z"}};
    EXPECT_EQ(schemas().recordKey("pos.order_lines", line),
              R"(["ab0c1d2e-3f4a-4b5c-8d6e-7f8091a2b3c4","0d4e7b2a-9c1f-4a6e-8b3d-2f5c7a9e1b04"])");
    Json badKey = line;
    badKey["line_id"] = "line";
    EXPECT_EQ(formatRefusal([&] { schemas().recordKey("pos.order_lines", badKey); }), "Expected UUID line_id");
    // For a key field validate names the column, just as recordKey does. A bad customer_id, which
    // is outside the key of pos.orders, is reported as "Expected UUID id".
    EXPECT_EQ(validation("pos.order_lines", badKey), "Expected UUID line_id");
}

TEST(CheckpointSchemas, ComparesRecordsByInstantAndCanonicalText) {
    // 10:00 at +02:00 is 08:00 UTC, so both instants are the same moment. Neither the spelling of
    // the instant nor the order of the fields makes records differ.
    const Json a{{"order_id", kOther}, {"line_id", kBranch}, {"updated_at", "2024-05-01T10:00:00+02:00"}};
    const Json reordered{{"updated_at", "2024-05-01 08:00:00.000000+00"}, {"line_id", kBranch}, {"order_id", kOther}};
    EXPECT_TRUE(schemas().equivalentRecord("pos.order_lines", a, reordered));

    // One microsecond is enough to make two records different, so the comparison must not round to
    // milliseconds.
    Json later = a;
    later["updated_at"] = "2024-05-01T08:00:00.000001Z";
    Json extra = a;
    extra["note"] = "x";
    // otherKey still has three fields, so comparing the number of fields alone would miss it.
    Json otherKey = a;
    otherKey.erase("line_id");
    otherKey["note"] = "x";
    Json numberForText = a;
    numberForText["line_id"] = 1;
    for (const Json& b : {later, extra, otherKey, numberForText}) {
        EXPECT_FALSE(schemas().equivalentRecord("pos.order_lines", a, b)) << b.dump();
    }
    // An instant that cannot be parsed raises a refusal instead of giving false, so a caller
    // cannot read it as a plain difference.
    Json unparsable = a;
    unparsable["updated_at"] = "soon";
    EXPECT_EQ(formatRefusal([&] { schemas().equivalentRecord("pos.order_lines", a, unparsable); }),
              "Expected zoned protocol instant");
}

// An unknown dataset has its own exception type, checked here by type and not by message, so a
// caller can catch it apart from a bad record.
TEST(CheckpointSchemas, RaisesUnsupportedDatasetForAnUnknownName) {
    EXPECT_THROW(schemas().validate("pos.unknown", order(), kScope), UnsupportedCheckpointDataset);
    EXPECT_THROW(schemas().recordKey("pos.unknown", order()), UnsupportedCheckpointDataset);
    EXPECT_THROW(schemas().equivalentRecord("pos.unknown", order(), order()), UnsupportedCheckpointDataset);
}

// The inner shape of a schema is not checked at load, so a malformed one surfaces at first use as
// a TypeError instead of a refusal of the record.
TEST(CheckpointSchemas, TrustsTheAssetShapeWithTypeErrors) {
    EXPECT_THROW(schemas().validate("odd.field_schema", {{"id", kOther}, {"value", "x"}}, kScope), TypeError);
    EXPECT_THROW(schemas().recordKey("odd.key", {{"id", kOther}}), TypeError);
}

}  // namespace
}  // namespace tovera
