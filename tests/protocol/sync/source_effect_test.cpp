/*
 * Checks that SourceEffectPayload accepts one exact set of fields for an outgoing transfer
 * movement and derives a signed stock change from it. The payload() builder supplies a valid
 * object, and each refusal case changes one field before constructing the reader again. A
 * successfully built object can afterwards be compared with a supplied hash through requireHash,
 * which uses the canonical form of the payload.
 */
#include "protocol/sync/source_effect.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "protocol/core/wire_json.h"
#include "protocol/stock_fixtures.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::fixtureUuid;
using test::formatRefusal;

// Describes stock leaving from ON_HOLD to OUTSIDE. The quantity has one decimal, so tests can tell
// the normalised amount from the original text.
Json payload() {
    return Json{{"id", fixtureUuid(1)},
                {"inventory_lot_id", fixtureUuid(2)},
                {"quantity", "1.5"},
                {"occurred_at", "2025-03-01T10:00:00Z"},
                {"business_date", "2025-03-01"},
                {"business_day_opening_id", fixtureUuid(3)},
                {"receipt_id", fixtureUuid(4)},
                {"transfer_id", fixtureUuid(5)},
                {"movement_type", "TRANSFER_OUT"},
                {"from_bucket", "ON_HOLD"},
                {"to_bucket", "OUTSIDE"}};
}

TEST(SourceEffectPayload, ReadsTheMovementAndItsDelta) {
    const SourceEffectPayload effect(payload());
    EXPECT_EQ(effect.id(), fixtureUuid(1));
    EXPECT_EQ(effect.lotId(), fixtureUuid(2));
    EXPECT_EQ(effect.receiptId(), fixtureUuid(4));
    EXPECT_EQ(effect.transferId(), fixtureUuid(5));
    EXPECT_EQ(effect.date(), "2025-03-01");
    EXPECT_EQ(effect.openingId(), fixtureUuid(3));
    EXPECT_EQ(effect.quantity().toWire(), "1.500000");
    // The quantity itself stays positive and the direction appears only in the delta: 1.5 moved to
    // OUTSIDE gives -1.500000.
    EXPECT_EQ(effect.physicalDelta().toWire(), "-1.500000");
    EXPECT_EQ(effect.occurredAt().text(), "2025-03-01T10:00:00Z");
    // toJson() gives back the original fields and order, with "1.5" rather than the padded
    // "1.500000". Writing the normalised amount here would change the JSON.
    EXPECT_EQ(effect.toJson().dump(), payload().dump());
}

TEST(SourceEffectPayload, NullOpeningMeansNone) {
    Json object = payload();
    // Null is a valid value for the opening, but the key must still be present; the first refusal
    // case below erases it and fails.
    object["business_day_opening_id"] = nullptr;
    EXPECT_FALSE(SourceEffectPayload(object).openingId().has_value());
}

TEST(SourceEffectPayload, RefusesEachFaultWithItsMessage) {
    // Several values are only just out of range: 2025 is not a leap year, so 29 February does not
    // exist, and 1.0000001 has seven decimals where six are allowed. The number 2 is refused
    // although "2" would be well formed, because quantities travel as strings.
    const test::NamedMutation cases[] = {
        {"opening key missing", [](Json& p) { p.erase("business_day_opening_id"); },
         "Receipt fields differ from endpoint schema"},
        {"extra key", [](Json& p) { p["note"] = "x"; }, "Receipt fields differ from endpoint schema"},
        {"id", [](Json& p) { p["id"] = "x"; }, "Expected UUID id"},
        {"transfer id", [](Json& p) { p["transfer_id"] = 1; }, "Expected string transfer_id"},
        {"opening id", [](Json& p) { p["business_day_opening_id"] = "x"; }, "Expected UUID business_day_opening_id"},
        {"date", [](Json& p) { p["business_date"] = "2025-02-29"; }, "Invalid calendar date"},
        {"zero quantity", [](Json& p) { p["quantity"] = "0"; }, "Positive receipt quantity required"},
        {"number quantity", [](Json& p) { p["quantity"] = 2; }, "Expected string quantity"},
        {"quantity scale", [](Json& p) { p["quantity"] = "1.0000001"; }, "Exact receipt quantity6 required"},
        {"instant", [](Json& p) { p["occurred_at"] = "2025-03-01"; }, "Expected zoned protocol instant"},
        {"from available", [](Json& p) { p["from_bucket"] = "AVAILABLE"; },
         "Original source transfer-out buckets required"},
        {"movement type", [](Json& p) { p["movement_type"] = "TRANSFER_IN"; },
         "Original source transfer-out buckets required"},
    };
    for (const auto& c : cases) {
        Json object = payload();
        c.mutate(object);
        // The braces matter: with parentheses this statement would declare a new variable named
        // object instead of constructing a payload from the existing one.
        EXPECT_EQ(formatRefusal([&] { SourceEffectPayload{object}; }), c.expected) << c.fault;
    }
}

TEST(SourceEffectPayload, RequireHashTakesTheCanonicalHashOnly) {
    const SourceEffectPayload effect(payload());
    EXPECT_EQ(formatRefusal([&] { effect.requireHash(WireJson::canonicalHash(payload())); }), "accepted");
    // A bundle hash of the same payload is well formed yet refused, so the two hash functions are
    // not interchangeable. "ABC" below fails earlier, on its form.
    EXPECT_EQ(formatRefusal([&] { effect.requireHash(WireJson::bundleHash(payload())); }),
              "Source-effect canonical payload hash differs");
    EXPECT_EQ(formatRefusal([&] { effect.requireHash("ABC"); }), "Invalid supplied SHA-256");
}

}  // namespace
}  // namespace tovera
