/*
 * Tests the rules for a retail directive application, the record of what a directive did to stock,
 * and the order in which they are checked. The table in applicationCases holds an edit, an
 * expected message and a directive kind per row; the first test applies each edit to a fresh valid
 * recall and constructs RetailDirectiveApplication from it. Later rows combine two faults to fix
 * which check speaks first. The remaining tests cover key order, which affects the bundle hash,
 * and the field helpers for instants, hashes, UUIDs and scope.
 */
#include "protocol/directives/retail_directive_application.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "protocol/core/wire_json.h"
#include "protocol/directives/directive_fields.h"
#include "protocol/directives/directive_fixtures.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

// One row of the table. The edit starts from a valid recall application whatever the kind, so a
// row for another kind must also adapt the effect if it is to be accepted.
struct ApplicationCase {
    const char* fault;
    std::function<void(Json&)> mutate;
    const char* expected;  // a refusal message, or "accepted"
    // Passed beside the JSON and not inside it, so a row can change the kind without touching the
    // application. Rows that omit it test a recall.
    const char* kind = "RECALL";
};

// Returns a reference into the effects array. Appending an effect may move the elements, so fetch
// it again after a push_back instead of keeping it.
Json& firstEffect(Json& application) { return application["effects"][0]; }

// Turns the recall effect into one that suits both expiry kinds: movement type and target bucket
// change together, because they are checked as a set with the kind.
Json expiryEffect() {
    Json effect = test::recallEffect();
    effect["movement_type"] = "EXPIRY_OUT";
    effect["to_bucket"] = "OUTSIDE";
    // Removes the key altogether, so the expiry rows also show that an effect may lack a reason,
    // not just hold null.
    effect.erase("reason");
    // The three expiry fields agree: 06/2024 at MONTH precision stands for the last day of June.
    effect["effective_expiry_date"] = "2024-06-30";
    effect["expiry_precision"] = "MONTH";
    effect["original_expiry_value"] = "06/2024";
    return effect;
}

// Switches the application from a recorded day to an initial baseline. The three assignments
// belong together: a baseline beside a recorded day is refused, and so is a missing day without a
// baseline.
void withBaseline(Json& application) {
    application["business_date"] = nullptr;
    application["business_day_opening_id"] = nullptr;
    application["initial_baseline"] = test::initialBaseline();
}

// Decimal rows probe both sides of the limits. A quantity has up to 14 integer and 6 fraction
// digits and must exceed zero: 99999999999999.999999 passes, while 100000000000000 has 15 digits
// and fails. A cost may be zero or null, but 16 integer digits or 5 fraction digits are too many.
const std::vector<ApplicationCase>& applicationCases() {
    // The offset rows name the same instant in different zones: midnight on 2 May at +14:00 and
    // 20:00 on 30 April at -14:00 are both 10:00 UTC on 1 May. Time order therefore can't be what
    // refuses +14:30 or -14:01; the offset is.
    static const std::vector<ApplicationCase> cases{
        {"the valid recall", [](Json&) {}, "accepted"},
        {"extra top key", [](Json& a) { a["extra"] = 1; }, "Receipt fields differ from endpoint schema"},
        {"missing document", [](Json& a) { a.erase("document"); }, "Receipt fields differ from endpoint schema"},
        {"unknown kind", [](Json&) {}, "Unsupported directive kind", "TRANSFER"},
        {"upper-case directive", [](Json& a) { a["directive_id"] = "E0000000-0000-4000-8000-000000000005"; },
         "Canonical directive directive_id required"},
        {"boundary not a UUID", [](Json& a) { a["boundary_id"] = "boundary"; }, "Expected UUID boundary_id"},
        {"intent of another directive", [](Json& a) { a["intent_id"] = test::kBoundaryId; },
         "Directive and intent differ"},
        {"upper-case payload hash", [](Json& a) { a["payload_hash"] = std::string(64, 'A'); },
         "Invalid supplied SHA-256"},
        {"negative attempt", [](Json& a) { a["expected_retry_count"] = -1; }, "Invalid Full Sync attempt"},
        {"offset +14:00", [](Json& a) { a["applied_at"] = "2024-05-02T00:00:00+14:00"; }, "accepted"},
        {"offset -14:00", [](Json& a) { a["applied_at"] = "2024-04-30T20:00:00-14:00"; }, "accepted"},
        {"offset +14:30", [](Json& a) { a["applied_at"] = "2024-05-02T00:30:00+14:30"; },
         "Directive offset exceeds fourteen hours"},
        {"offset -14:01", [](Json& a) { a["applied_at"] = "2024-04-30T19:59:00-14:01"; },
         "Directive offset exceeds fourteen hours"},
        {"offset +15:00", [](Json& a) { a["applied_at"] = "2024-05-02T01:00:00+15:00"; },
         "Directive offset exceeds fourteen hours"},
        {"instant without zone", [](Json& a) { a["applied_at"] = "2024-05-01T10:00:00"; },
         "Expected zoned protocol instant"},
        {"document null", [](Json& a) { a["document"] = nullptr; }, "Expected object document"},
        {"unknown outcome", [](Json& a) { a["outcome"] = "DONE"; }, "Directive outcome does not belong to its owner"},
        {"declined recall", [](Json& a) { a["outcome"] = "DECLINED_BEFORE_COMMIT"; },
         "Directive outcome does not belong to its owner"},
        {"declined sweep", [](Json& a) { a["outcome"] = "DECLINED_BEFORE_COMMIT"; },
         "Directive outcome does not belong to its owner", "EXPIRY_SWEEP"},
        {"manual expiry without stock effect", [](Json& a) { a["outcome"] = "NO_STOCK_EFFECT"; },
         "Directive outcome does not belong to its owner", "EXPIRY_MANUAL"},
        {"supplier return without stock effect", [](Json& a) { a["outcome"] = "NO_STOCK_EFFECT"; },
         "Directive outcome does not belong to its owner", "SUPPLIER_RETURN"},
        {"recall without stock effect",
         [](Json& a) {
             // The outcome and the list have to change together, since NO_STOCK_EFFECT with an
             // effect left in place is a mismatch. Expiry by hand and supplier returns don't have
             // this outcome at all.
             a["outcome"] = "NO_STOCK_EFFECT";
             a["effects"] = Json::array();
         },
         "accepted"},
        {"day as a number", [](Json& a) { a["business_date"] = 20240501; }, "Expected nullable string business_date"},
        {"day null, opening set", [](Json& a) { a["business_date"] = nullptr; },
         "Recorded day or explicit initial baseline required"},
        {"no day, no baseline",
         [](Json& a) {
             // Without the initial_baseline key, clearing the day and the opening leaves nothing
             // to place the application in time.
             a["business_date"] = nullptr;
             a["business_day_opening_id"] = nullptr;
         },
         "Recorded day or explicit initial baseline required"},
        {"day and baseline", [](Json& a) { a["initial_baseline"] = test::initialBaseline(); },
         "Recorded day or explicit initial baseline required"},
        {"day that does not exist", [](Json& a) { a["business_date"] = "2023-02-29"; }, "Invalid calendar date"},
        {"upper-case opening",
         [](Json& a) { a["business_day_opening_id"] = "70000000-0000-4000-8000-00000000000A"; },
         "Canonical directive business_day_opening_id required"},
        {"initial baseline", withBaseline, "accepted"},
        {"baseline null",
         [](Json& a) {
             // The key stays present with a null value, and the message changes to the one for a
             // wrong type: the key's presence selects the baseline form, and its value is checked
             // after that.
             withBaseline(a);
             a["initial_baseline"] = nullptr;
         },
         "Expected object initial_baseline"},
        {"baseline extra key",
         [](Json& a) {
             // The baseline has an exact key set of its own, separate from the one at the top
             // level.
             withBaseline(a);
             a["initial_baseline"]["extra"] = true;
         },
         "Receipt fields differ from endpoint schema"},
        {"baseline hash short",
         [](Json& a) {
             withBaseline(a);
             a["initial_baseline"]["checkpoint_hash"] = "abc";
         },
         "Invalid supplied SHA-256"},
        {"baseline installed at the application, in another offset",
         [](Json& a) {
             // 12:00 at +02:00 is 10:00 UTC, the moment of the application. Equality is allowed,
             // and instants are compared rather than their texts.
             withBaseline(a);
             a["initial_baseline"]["installed_at"] = "2024-05-01T12:00:00+02:00";
         },
         "accepted"},
        {"baseline installed a microsecond later",
         [](Json& a) {
             // One microsecond past the application is enough for a refusal, so comparing in
             // milliseconds or seconds would let this row through.
             withBaseline(a);
             a["initial_baseline"]["installed_at"] = "2024-05-01T10:00:00.000001Z";
         },
         "Initial baseline follows application"},
        {"applied without effects", [](Json& a) { a["effects"] = Json::array(); }, "Directive outcome/effects mismatch"},
        {"effects not a list", [](Json& a) { a["effects"] = Json::object(); }, "Directive outcome/effects mismatch"},
        {"declined with an effect", [](Json& a) { a["outcome"] = "DECLINED_BEFORE_COMMIT"; },
         "Directive outcome/effects mismatch", "SUPPLIER_RETURN"},
        {"1000 effects",
         [](Json& a) {
             // Counting starts at 2 because the fixture already holds effect 1: 999 are added to
             // make 1000, the largest list accepted. The number also gives each effect its own
             // identities.
             for (int n = 2; n <= 1000; ++n) a["effects"].push_back(test::recallEffect(n));
         },
         "accepted"},
        {"1001 effects",
         [](Json& a) {
             // One more than the limit, refused with the same message as an empty list.
             for (int n = 2; n <= 1001; ++n) a["effects"].push_back(test::recallEffect(n));
         },
         "Directive outcome/effects mismatch"},
        {"effect not an object", [](Json& a) { a["effects"][0] = "effect"; }, "Invalid directive effect"},
        {"effect extra key", [](Json& a) { firstEffect(a)["note"] = "x"; },
         "Receipt fields differ from endpoint schema"},
        {"effect without movement", [](Json& a) { firstEffect(a).erase("movement_id"); },
         "Receipt fields differ from endpoint schema"},
        {"upper-case batch",
         [](Json& a) { firstEffect(a)["manufacturing_batch_id"] = "50000000-0000-4000-8000-00000000000F"; },
         "Canonical directive manufacturing_batch_id required"},
        {"line equals another effect's movement",
         [](Json& a) {
             // Line and movement IDs share one set of identities, so a clash between the two kinds
             // counts as a duplicate, even across effects.
             Json second = test::recallEffect(2);
             second["line_id"] = firstEffect(a)["movement_id"];
             a["effects"].push_back(second);
         },
         "Duplicate directive effect identity"},
        {"movement repeated",
         [](Json& a) {
             // The plain case of the same rule: two effects can't record the same movement.
             Json second = test::recallEffect(2);
             second["movement_id"] = firstEffect(a)["movement_id"];
             a["effects"].push_back(second);
         },
         "Duplicate directive effect identity"},
        {"quantity as a number", [](Json& a) { firstEffect(a)["base_unit_quantity"] = 2; },
         "Expected string base_unit_quantity"},
        {"quantity of one millionth", [](Json& a) { firstEffect(a)["base_unit_quantity"] = "0.000001"; }, "accepted"},
        {"quantity of 14 and 6 digits",
         [](Json& a) { firstEffect(a)["base_unit_quantity"] = "99999999999999.999999"; }, "accepted"},
        {"quantity 0", [](Json& a) { firstEffect(a)["base_unit_quantity"] = "0"; },
         "Positive bounded directive quantity required"},
        {"quantity 0.000", [](Json& a) { firstEffect(a)["base_unit_quantity"] = "0.000"; },
         "Positive bounded directive quantity required"},
        {"quantity with a leading zero", [](Json& a) { firstEffect(a)["base_unit_quantity"] = "01"; },
         "Positive bounded directive quantity required"},
        {"quantity ending in a point", [](Json& a) { firstEffect(a)["base_unit_quantity"] = "1."; },
         "Positive bounded directive quantity required"},
        {"quantity of 7 fraction digits", [](Json& a) { firstEffect(a)["base_unit_quantity"] = "1.0000001"; },
         "Positive bounded directive quantity required"},
        {"quantity of 15 integer digits",
         [](Json& a) { firstEffect(a)["base_unit_quantity"] = "100000000000000"; },
         "Positive bounded directive quantity required"},
        {"effect at the application, in another offset",
         [](Json& a) { firstEffect(a)["occurred_at"] = "2024-05-01T12:00:00+02:00"; }, "accepted"},
        {"effect a microsecond later",
         [](Json& a) { firstEffect(a)["occurred_at"] = "2024-05-01T10:00:00.000001Z"; },
         "Directive effect follows application"},
        {"effect time missing", [](Json& a) { firstEffect(a)["occurred_at"] = nullptr; },
         "Expected string occurred_at"},
        {"second effect later than the first",
         [](Json& a) {
             // The first effect is in order, so this fails only if later effects are compared with
             // the application time too.
             Json second = test::recallEffect(2);
             second["occurred_at"] = "2024-05-01T10:00:00.000001Z";
             a["effects"].push_back(second);
         },
         "Directive effect follows application"},
        {"effects sharing their time",
         [](Json& a) {
             // Equal times are fine between effects; no strictly rising sequence is demanded.
             for (int n = 2; n <= 3; ++n) a["effects"].push_back(test::recallEffect(n));
         },
         "accepted"},
        {"effect keys in reverse order",
         [](Json& a) {
             // Refers into the effect that is about to be replaced, so the reversed copy has to be
             // complete before the assignment below.
             const Json::object_t& members = firstEffect(a).get_ref<const Json::object_t&>();
             Json reversed = Json::object();
             // Json keeps insertion order, so adding the members from last to first really
             // reverses them. An effect's keys are accepted in that order as well.
             for (auto member = members.rbegin(); member != members.rend(); ++member) {
                 reversed[member->first] = member->second;
             }
             firstEffect(a) = reversed;
         },
         "accepted"},
        {"effect with an optional key in place of a required one",
         [](Json& a) {
             // One key goes and another comes, leaving the number of keys unchanged. Comparing
             // counts would miss this; the required names have to be looked up.
             firstEffect(a).erase("to_bucket");
             firstEffect(a)["expiry_precision"] = "DAY";
         },
         "Receipt fields differ from endpoint schema"},
        {"recall into the wrong bucket", [](Json& a) { firstEffect(a)["to_bucket"] = "OUTSIDE"; },
         "Directive movement/buckets differ"},
        {"recall movement on an expiry", [](Json&) {}, "Directive movement/buckets differ", "EXPIRY_SWEEP"},
        {"cost 0", [](Json& a) { firstEffect(a)["unit_cost_snapshot"] = "0"; }, "accepted"},
        {"cost null", [](Json& a) { firstEffect(a)["unit_cost_snapshot"] = nullptr; }, "accepted"},
        {"cost of 5 fraction digits", [](Json& a) { firstEffect(a)["unit_cost_snapshot"] = "1.12345"; },
         "Exact bounded cost required"},
        {"cost of 16 integer digits", [](Json& a) { firstEffect(a)["unit_cost_snapshot"] = "1000000000000000"; },
         "Exact bounded cost required"},
        {"cost as a number", [](Json& a) { firstEffect(a)["unit_cost_snapshot"] = 3; },
         "Expected string unit_cost_snapshot"},
        {"reason of 2000", [](Json& a) { firstEffect(a)["reason"] = std::string(2000, 'r'); }, "accepted"},
        {"reason of 2001", [](Json& a) { firstEffect(a)["reason"] = std::string(2001, 'r'); }, "Invalid effect reason"},
        {"empty reason", [](Json& a) { firstEffect(a)["reason"] = ""; }, "Invalid effect reason"},
        {"reason as a list", [](Json& a) { firstEffect(a)["reason"] = Json::array(); }, "Expected string reason"},
        {"expiry date that does not exist", [](Json& a) { firstEffect(a)["effective_expiry_date"] = "2024-13-01"; },
         "Invalid calendar date"},
        {"original expiry of 33", [](Json& a) { firstEffect(a)["original_expiry_value"] = std::string(33, '1'); },
         "Invalid original expiry"},
        {"expiry precision NONE", [](Json& a) { firstEffect(a)["expiry_precision"] = "NONE"; },
         "Invalid expiry precision"},
        {"expiry sweep", [](Json& a) { a["effects"][0] = expiryEffect(); }, "accepted", "EXPIRY_SWEEP"},
        {"manual expiry", [](Json& a) { a["effects"][0] = expiryEffect(); }, "accepted", "EXPIRY_MANUAL"},
        // Several faults: the earlier step names the failure.
        {"extra key on an unknown kind", [](Json& a) { a["extra"] = 1; }, "Receipt fields differ from endpoint schema",
         "TRANSFER"},
        {"other intent and a malformed boundary",
         [](Json& a) {
             // The intent is a valid UUID that differs from the directive, yet the boundary's
             // format is reported, so the UUID fields are read before the two are compared.
             a["intent_id"] = test::kBoundaryId;
             a["boundary_id"] = "boundary";
         },
         "Expected UUID boundary_id"},
        {"other intent and a malformed hash",
         [](Json& a) {
             // The comparison of directive and intent in turn comes before the payload hash.
             a["intent_id"] = test::kBoundaryId;
             a["payload_hash"] = "x";
         },
         "Directive and intent differ"},
        {"malformed hash and attempt",
         [](Json& a) {
             // The hash precedes the attempt, which is wrong here for being a string.
             a["payload_hash"] = "x";
             a["expected_retry_count"] = "1";
         },
         "Invalid supplied SHA-256"},
        {"attempt and application time",
         [](Json& a) {
             // 2147483648 is one above the largest signed 32-bit integer. It is refused as an
             // attempt before the unreadable time is looked at.
             a["expected_retry_count"] = 2147483648LL;
             a["applied_at"] = "now";
         },
         "Invalid Full Sync attempt"},
        {"attempt as a float", [](Json& a) { a["expected_retry_count"] = 1.0; },
         "Unsafe JSON value; protocol decimals and int64 must be strings"},
        {"application time and document",
         [](Json& a) {
             // 01:00 at +15:00 is again 10:00 UTC, so the offset is the sole fault in the time,
             // and it is reported ahead of the null document.
             a["applied_at"] = "2024-05-02T01:00:00+15:00";
             a["document"] = nullptr;
         },
         "Directive offset exceeds fourteen hours"},
        {"document and outcome",
         [](Json& a) {
             // A list is not an object either, and the document's type is settled before the
             // outcome is read.
             a["document"] = Json::array();
             a["outcome"] = "DONE";
         },
         "Expected object document"},
        {"outcome and day",
         [](Json& a) {
             // The day is null while its opening remains set, which is a fault too, but the
             // outcome is judged against the kind first.
             a["outcome"] = "DECLINED_BEFORE_COMMIT";
             a["business_date"] = nullptr;
         },
         "Directive outcome does not belong to its owner"},
        {"baseline and effects",
         [](Json& a) {
             // A baseline one second late is reported before the empty effects list, so the
             // baseline is finished before effects are counted.
             withBaseline(a);
             a["initial_baseline"]["installed_at"] = "2024-05-01T10:00:01Z";
             a["effects"] = Json::array();
         },
         "Initial baseline follows application"},
        {"effects mismatch and a bad effect",
         [](Json& a) {
             // The list must fit the outcome before a single effect is opened; otherwise the zero
             // quantity would be named.
             a["outcome"] = "NO_STOCK_EFFECT";
             firstEffect(a)["base_unit_quantity"] = "0";
         },
         "Directive outcome/effects mismatch"},
        {"malformed lot and upper-case movement",
         [](Json& a) {
             // Inside an effect the IDs are read in a fixed order, and the lot comes before the
             // movement.
             firstEffect(a)["inventory_lot_id"] = "lot";
             firstEffect(a)["movement_id"] = "20000000-0000-4000-8000-10000000000A";
         },
         "Expected UUID inventory_lot_id"},
        {"upper-case movement and malformed correlation",
         [](Json& a) {
             // Continues that order: the movement comes before its correlation.
             firstEffect(a)["movement_id"] = "20000000-0000-4000-8000-10000000000A";
             firstEffect(a)["movement_correlation_id"] = "c";
         },
         "Canonical directive movement_id required"},
        {"line equal to its own movement", [](Json& a) { firstEffect(a)["line_id"] = firstEffect(a)["movement_id"]; },
         "Duplicate directive effect identity"},
        {"duplicate identity and a bad quantity",
         [](Json& a) {
             // Identities are compared before quantities, so the repeated line ID hides the zero.
             Json second = test::recallEffect(2);
             second["line_id"] = firstEffect(a)["line_id"];
             second["base_unit_quantity"] = "0";
             a["effects"].push_back(second);
         },
         "Duplicate directive effect identity"},
        {"bad quantity and a later effect",
         [](Json& a) {
             // The trailing point is reported first: an effect's quantity is checked before its
             // time.
             firstEffect(a)["base_unit_quantity"] = "1.";
             firstEffect(a)["occurred_at"] = "2024-05-01T10:00:01Z";
         },
         "Positive bounded directive quantity required"},
        {"later effect and wrong bucket",
         [](Json& a) {
             // The time in turn comes before the movement type and the buckets.
             firstEffect(a)["occurred_at"] = "2024-05-01T10:00:01Z";
             firstEffect(a)["from_bucket"] = "QUARANTINE";
         },
         "Directive effect follows application"},
        {"wrong movement and a bad cost",
         [](Json& a) {
             // Movement and buckets are settled before the cost, whose leading zero is a fault as
             // well.
             firstEffect(a)["movement_type"] = "EXPIRY_OUT";
             firstEffect(a)["unit_cost_snapshot"] = "01";
         },
         "Directive movement/buckets differ"},
        {"cost with a leading zero", [](Json& a) { firstEffect(a)["unit_cost_snapshot"] = "01.5"; },
         "Exact bounded cost required"},
        {"bad cost and an empty reason",
         [](Json& a) {
             // The cost comes before the reason, the last pair in this chain of checks.
             firstEffect(a)["unit_cost_snapshot"] = "1.";
             firstEffect(a)["reason"] = "";
         },
         "Exact bounded cost required"},
        {"reason of 2000 in two-unit characters",
         [](Json& a) {
             // 1000 characters of four bytes each are 4000 bytes but 2000 UTF-16 units, just at
             // the limit. A limit in bytes would refuse this text.
             std::string reason;
             for (int i = 0; i < 1000; ++i) reason += "\xF0\x9F\x92\x8A";
             firstEffect(a)["reason"] = reason;
         },
         "accepted"},
        {"original expiry of 17 two-unit characters",
         [](Json& a) {
             // 17 characters give 34 code units, more than the 33 plain digits refused above,
             // though 17 would be well within the limit if characters were counted.
             std::string value;
             for (int i = 0; i < 17; ++i) value += "\xF0\x9F\x92\x8A";
             firstEffect(a)["original_expiry_value"] = value;
         },
         "Invalid original expiry"},
        {"empty original expiry", [](Json& a) { firstEffect(a)["original_expiry_value"] = ""; },
         "Invalid original expiry"},
        {"expiry precision as a number", [](Json& a) { firstEffect(a)["expiry_precision"] = 1; },
         "Invalid expiry precision"},
        {"optional effect keys null",
         [](Json& a) {
             // These five keys may be null as well as absent. That doesn't extend to required
             // ones: a null occurred_at is refused.
             for (const char* key : {"unit_cost_snapshot", "reason", "effective_expiry_date", "original_expiry_value",
                                     "expiry_precision"}) {
                 firstEffect(a)[key] = nullptr;
             }
         },
         "accepted"},
        {"supplier return",
         [](Json& a) {
             // Type, source and target all change, because each kind has its own combination. Here
             // the stock leaves from quarantine; the recall's own buckets would not fit.
             firstEffect(a)["movement_type"] = "SUPPLIER_RETURN_OUT";
             firstEffect(a)["from_bucket"] = "QUARANTINE";
             firstEffect(a)["to_bucket"] = "OUTSIDE";
         },
         "accepted", "SUPPLIER_RETURN"},
    };
    return cases;
}

// The first failing check supplies the message, so the two-fault rows break if checks are swapped.
// A float attempt gets the general message on unsafe JSON values here, not the attempt's own
// message as in a delivery record.
TEST(RetailDirectiveApplication, ChecksEveryRuleInOrder) {
    for (const ApplicationCase& c : applicationCases()) {
        // A fresh application per row, since the edits change it in place and would otherwise pile
        // up.
        Json application = test::recallApplication();
        c.mutate(application);
        EXPECT_EQ(formatRefusal([&] { RetailDirectiveApplication(application, c.kind); }), c.expected) << c.fault;
    }
}

// Covers what the table can't show: that an accepted record gives back its fields, and their
// order, as they came in.
TEST(RetailDirectiveApplication, KeepsTheGivenOrder) {
    Json application = test::recallApplication();
    const RetailDirectiveApplication record(application, "RECALL");
    EXPECT_EQ(record.outcome(), "APPLIED");
    EXPECT_EQ(record.appliedAt().text(), test::kAppliedAt);
    EXPECT_EQ(record.kind(), "RECALL");
    // Compares rendered text, so a changed key order shows up as a difference.
    EXPECT_EQ(WireJson::javascript(record.toJson()), WireJson::javascript(application));

    // Puts intent_id in front by inserting it first.
    Json reordered = Json::object();
    reordered["intent_id"] = application["intent_id"];
    // The loop reaches intent_id again, but assigning to an existing key replaces the value and
    // keeps its place, so it stays first.
    for (const auto& [key, value] : application.items()) {
        reordered[key] = value;
    }
    const RetailDirectiveApplication moved(reordered, "RECALL");
    EXPECT_EQ(moved.toJson().begin().key(), "intent_id");
    // The canonical text is the same for both orders, while the bundle hash below differs. A
    // record that sorted its keys in toJson would therefore change the hash of the same data.
    EXPECT_EQ(WireJson::canonical(moved.toJson()), WireJson::canonical(record.toJson()));
    EXPECT_NE(WireJson::bundleHash(moved.toJson()), WireJson::bundleHash(record.toJson()));
}

TEST(DirectiveFields, InstantOffsetsAndHashes) {
    // The text comes back as given, half second and offset included, and is not converted to UTC.
    // -13:59 lies one minute inside the limit, and +14:01 below one minute outside.
    EXPECT_EQ(directiveInstant("2024-05-01T10:00:00.5-13:59").text(), "2024-05-01T10:00:00.5-13:59");
    EXPECT_EQ(formatRefusal([] { directiveInstant("2024-05-01T10:00:00+14:01"); }),
              "Directive offset exceeds fourteen hours");
    // The helpers take the object and a key and return the checked text; the key's name goes into
    // the type and format messages.
    EXPECT_EQ(directiveHash(Json{{"h", test::kPayloadHash}}, "h"), test::kPayloadHash);
    EXPECT_EQ(formatRefusal([] { directiveHash(Json{{"h", 5}}, "h"); }), "Expected string h");
    EXPECT_EQ(formatRefusal([] { directiveUuid(Json{{"id", "x"}}, "id"); }), "Expected UUID id");
}

// Checks the scope helper alone, on the pharmacy, the branch and the main terminal, using a
// delivery whose scope matches.
TEST(DirectiveFields, ScopeIsTheMainsOwnInItsOrder) {
    const Json own = test::delivery();
    EXPECT_EQ(formatRefusal([&] { directiveScopeCheck(own, test::directiveScope()); }), "accepted");
    // The value is a std::string so that rows can mix the shared ID constants with a literal.
    struct Case {
        const char* key;
        std::string value;
        const char* expected;
    };
    // The first three values are IDs of another role, well-formed but not the expected ones, so
    // they fail as foreign. The upper-case one is refused for its spelling, with a different
    // message.
    const Case cases[] = {
        {"pharmacy_id", test::kBranchId, "Foreign directive scope"},
        {"branch_id", test::kTerminalId, "Foreign directive scope"},
        {"main_terminal_id", test::kSessionId, "Foreign directive scope"},
        {"main_terminal_id", "C0000000-0000-4000-8000-000000000003", "Canonical directive main_terminal_id required"},
    };
    for (const Case& c : cases) {
        // Copies the matching delivery, so that one key at a time is wrong.
        Json other = own;
        other[c.key] = c.value;
        EXPECT_EQ(formatRefusal([&] { directiveScopeCheck(other, test::directiveScope()); }), c.expected) << c.key;
    }
}

}  // namespace
}  // namespace tovera
