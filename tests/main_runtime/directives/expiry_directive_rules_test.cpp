/*
 * Checks the expiry rules in their two forms, a sweep that writes off whatever a lot has available
 * and a manual request for a fixed quantity. A test starts from a valid payload, usually changes
 * one thing in it, and runs the rules at one stage: validating the directive, reading its lots,
 * planning its effects or checking the final result. Planning and lot tests need their lot rows
 * stored first, while validation and result checks work on JSON alone. Refusals are compared as
 * text, and "accepted" stands for none.
 */
#include <gtest/gtest.h>

#include <vector>

#include "main_runtime/directives/directive_fixture.h"
#include "main_runtime/directives/expiry_directive_rules.h"
#include "main_runtime/sales/tax_fixtures.h"
#include "protocol/directives/directive_recovery.h"
#include "support/refusal.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

// The lot both payload builders name by default. A test that plans against it must store it first.
const std::string kLot = testUuid(1401);

class ExpiryRulesTest : public DirectiveTest {
protected:
    // One date fills the effective, original and eligibility members, so a changed expiry still
    // gives a consistent payload. Eligibility on the expiry day itself is valid; only an earlier
    // day is refused.
    static Json sweepPayload(const std::string& expiry = "2025-03-01", const std::string& lotId = kLot) {
        return Json{{"inventory_lot_id", lotId},
                    {"branch_batch_stock_id", kStock},
                    {"manufacturing_batch_id", kBatch},
                    {"effective_expiry_date", expiry},
                    {"expiry_precision", "DAY"},
                    {"original_expiry_value", expiry},
                    {"eligibility_date", expiry},
                    {"prior_intent_id", nullptr},
                    {"prior_write_off_id", nullptr},
                    {"trigger_movement_id", nullptr}};
    }
    // A sweep payload with two more members. The key is built from the same lot and date as the
    // rest, because validation refuses a key that differs from them.
    static Json manualPayload(const std::string& quantity, const std::string& lotId = kLot) {
        Json payload = sweepPayload("2025-03-01", lotId);
        payload["base_unit_quantity"] = quantity;
        payload["expiry_key"] = "EXPIRY:" + lotId + ":2025-03-01";
        return payload;
    }
    static std::string validation(const ExpiryDirectiveRules& rules, const Json& payload,
                                  const Json& requester = kUser) {
        // The recovery is built inside the lambda, so a refusal from parsing the directive is
        // reported like one from validate. The text carries no error type in front, unlike what
        // refusalOf gives.
        return formatRefusal([&] {
            rules.validate(RetailDirectiveRecovery(directiveText(rules.kind(), payload, requester), scope()));
        });
    }

    // The flag selects the form: false for the sweep, true for the manual request with its fixed
    // quantity.
    ExpiryDirectiveRules sweep_{false};
    ExpiryDirectiveRules manual_{true};
};

// Available stock is the lot's quantity less its hold: 10 - 2 leaves 8. A sweep takes all 8, and a
// manual request may take up to 8. A request for 8.000001 is declined whole, not cut down to 8.
TEST_F(ExpiryRulesTest, WritesOffWhatIsAvailableOrDeclinesAManualRequestAboveIt) {
    struct Case {
        const char* name;
        bool manual;
        std::string hold;
        // Empty for a sweep, whose payload has no quantity member.
        std::string requested;
        std::string outcome;
        std::string written;  // the effect's quantity, or the declined document's available quantity
    };
    const std::vector<Case> cases{
        {"a sweep of the available stock", false, "2.000000", "", "APPLIED", "8.000000"},
        {"a sweep of nothing available", false, "10.000000", "", "NO_STOCK_EFFECT", ""},
        {"a manual request of exactly the available stock", true, "2.000000", "8", "APPLIED", "8.000000"},
        {"a manual request just above it", true, "2.000000", "8.000001", "DECLINED_BEFORE_COMMIT", "8.000000"},
        {"a manual request with nothing available", true, "10.000000", "1", "DECLINED_BEFORE_COMMIT",
         "0.000000"},
    };
    int lots = 0;
    for (const Case& c : cases) {
        // A new id for each case, 1430 to 1434, keeps the stock of one case out of the next.
        const std::string lotId = testUuid(1430 + lots++);
        addLot(lotId, "10.000000", c.hold);
        const ExpiryDirectiveRules& rules = c.manual ? manual_ : sweep_;
        const DirectivePlan plan =
            planOf(rules, c.manual ? manualPayload(c.requested, lotId) : sweepPayload("2025-03-01", lotId));
        EXPECT_EQ(plan.outcome, c.outcome) << c.name;
        // Checked for every outcome: a plan without effects still records the date on which it was
        // decided.
        EXPECT_EQ(plan.document.at("execution_eligibility_date"), "2025-03-01") << c.name;
        if (c.outcome == "APPLIED") {
            // Must stop the test on failure, since front() on an empty vector is undefined.
            ASSERT_EQ(plan.effects.size(), 1u) << c.name;
            const Json& effect = plan.effects.front();
            EXPECT_EQ(effect.at("base_unit_quantity"), c.written) << c.name;
            EXPECT_EQ(effect.at("movement_type"), "EXPIRY_OUT") << c.name;
            // An expiry effect is correlated by its own line id, where a recall's effects share
            // the id of the recall.
            EXPECT_EQ(effect.at("movement_correlation_id"), identityOf(lotId).at("line_id")) << c.name;
            EXPECT_EQ(effect.at("original_expiry_value"), "2025-03-01") << c.name;
        } else {
            EXPECT_TRUE(plan.effects.empty()) << c.name;
        }
        // The declined document reports what was available, so the case with the whole lot on hold
        // expects 0.000000 rather than a missing member.
        if (c.outcome == "DECLINED_BEFORE_COMMIT") {
            EXPECT_EQ(plan.document.at("decline_reason"), "INSUFFICIENT_AVAILABLE") << c.name;
            EXPECT_EQ(plan.document.at("available_quantity"), c.written) << c.name;
        }
    }
    addLot(kLot, "10.000000");
    // The sweep's key ends in the directive's id, while the manual key holds only the lot and the
    // date.
    EXPECT_EQ(planOf(sweep_, sweepPayload()).document.at("expiry_key"),
              "EXPIRY:" + kLot + ":2025-03-01:EPISODE:" + kDirective);
    EXPECT_EQ(planOf(manual_, manualPayload("1")).document.at("expiry_key"), "EXPIRY:" + kLot + ":2025-03-01");
}

TEST_F(ExpiryRulesTest, ExpiryIsTestedByCalendarDateWhileTheDocumentCarriesTheBusinessDate) {
    // The two zeros leave the whole lot available, so only the date can decide the outcome.
    addLot(kLot, "10.000000", "0.000000", "0.000000", "2025-03-02");
    // The default instant falls on 1 March, a day before this lot expires.
    EXPECT_EQ(refusalOf([&] { planOf(sweep_, sweepPayload("2025-03-02")); }),
              "StateError: Expiry lot is not expired at its execution instant");
    // 01:30 in Cairo on the 2nd, before the 06:00 start of the business day of the 2nd.
    const DirectivePlan plan = planOf(sweep_, sweepPayload("2025-03-02"), "2025-03-01T23:30:00Z");
    EXPECT_EQ(plan.outcome, "APPLIED");
    EXPECT_EQ(plan.document.at("execution_eligibility_date"), "2025-03-01");
}

TEST_F(ExpiryRulesTest, LotsMustMatchTheirImmutableExpiryMetadata) {
    addLot(kLot, "10.000000");
    EXPECT_EQ(lotsRefusal(sweep_, sweepPayload()), "accepted");
    // The dates still agree here; the original text alone is enough to refuse the lot.
    Json otherOriginal = sweepPayload();
    otherOriginal["original_expiry_value"] = "03/2025";
    EXPECT_EQ(lotsRefusal(sweep_, otherOriginal), "StateError: Expiry lot scope or immutable expiry metadata differs");
    Json otherStock = sweepPayload();
    otherStock["branch_batch_stock_id"] = testUuid(1402);
    EXPECT_EQ(lotsRefusal(sweep_, otherStock), "StateError: Expiry lot scope or immutable expiry metadata differs");
    const std::string undated = testUuid(1403);
    Json lot = SeededMainDatabase::lot(undated, kStock, "2025-03-01", "1.000000");
    lot["effective_expiry_date"] = nullptr;
    lot["expiry_precision"] = "NONE";
    lot["original_expiry_value"] = nullptr;
    addReplicaRow(kCheckpoint, "inventory.inventory_lots", lot);
    // This payload also names the wrong stock, yet the missing expiry date is what gets reported,
    // so that check comes before the comparison of scope and metadata.
    Json undatedPayload = otherStock;
    undatedPayload["inventory_lot_id"] = undated;
    EXPECT_EQ(lotsRefusal(sweep_, undatedPayload),
              "StateError: Stock with no expiry date cannot be written off as expired.");
}

// Each case changes a fresh valid payload, so the expected text belongs to that one change. A
// prior intent needs its trigger movement in a sweep, and a manual request refuses the two even
// together.
TEST_F(ExpiryRulesTest, ValidatesTheEpisodeAndTheFixedManualRequest) {
    const std::vector<NamedMutation> sweepCases{
        {"the valid sweep", [](Json&) {}, "accepted"},
        {"no expiry", [](Json& p) { p["expiry_precision"] = "NONE"; },
         "Stock with no expiry date cannot be written off as expired."},
        {"eligible before expiry", [](Json& p) { p["eligibility_date"] = "2025-02-28"; },
         "Original expiry episode manifest required"},
        {"a prior intent without its trigger", [](Json& p) { p["prior_intent_id"] = testUuid(1410); },
         "Original expiry episode manifest required"},
        {"an impossible date", [](Json& p) { p["eligibility_date"] = "2025-02-30"; }, "Invalid calendar date"},
        {"a further key", [](Json& p) { p["base_unit_quantity"] = "1"; },
         "Receipt fields differ from endpoint schema"},
    };
    for (const NamedMutation& c : sweepCases) {
        Json payload = sweepPayload();
        c.mutate(payload);
        EXPECT_EQ(validation(sweep_, payload), c.expected) << c.fault;
    }
    // Quantities must be above zero with at most six decimals: 1.0000001 has seven and is refused,
    // not rounded.
    const std::vector<NamedMutation> manualCases{
        {"the valid request", [](Json&) {}, "accepted"},
        {"a zero quantity", [](Json& p) { p["base_unit_quantity"] = "0"; }, "Original fixed manual expiry required"},
        {"seven decimals", [](Json& p) { p["base_unit_quantity"] = "1.0000001"; },
         "Original fixed manual expiry required"},
        {"another key", [](Json& p) { p["expiry_key"] = "EXPIRY:" + kLot + ":2025-03-02"; },
         "Original fixed manual expiry required"},
        {"a prior intent with its trigger",
         [](Json& p) {
             p["prior_intent_id"] = testUuid(1410);
             p["trigger_movement_id"] = testUuid(1411);
         },
         "Original fixed manual expiry required"},
    };
    for (const NamedMutation& c : manualCases) {
        Json payload = manualPayload("5");
        c.mutate(payload);
        EXPECT_EQ(validation(manual_, payload), c.expected) << c.fault;
    }
    // A null requester is refused because a manual request needs the user who made it.
    EXPECT_EQ(validation(manual_, manualPayload("5"), nullptr), "Original fixed manual expiry required");
}

// The write-off and movement ids must be those of the application's effects. The manifest's "5"
// and the result's "5.000000" are accepted together.
TEST_F(ExpiryRulesTest, AManualResultCarriesBothQuantitiesAsText) {
    const Json effect{{"line_id", testUuid(1420)}, {"movement_id", testUuid(1421)}};
    const Json application{{"outcome", "APPLIED"},
                           {"document", Json{{"expiry_key", "EXPIRY:key"}}},
                           {"effects", Json::array({effect})}};
    const Json local{{"manifest", manualPayload("5")}};
    Json result{{"expiry_key", "EXPIRY:key"},
                {"write_off_ids", Json::array({testUuid(1420)})},
                {"movement_ids", Json::array({testUuid(1421)})},
                {"requested_quantity", "5.000000"},
                {"available_quantity", "9.000000"}};
    EXPECT_EQ(formatRefusal([&] { manual_.requireResult(result, local, application); }), "accepted");
    result.erase("available_quantity");
    EXPECT_EQ(formatRefusal([&] { manual_.requireResult(result, local, application); }),
              "Expiry owner result differs from original key/effects");
    // The same result, still without its available quantity, passes for a sweep: only the manual
    // form requires that member.
    EXPECT_EQ(formatRefusal([&] { sweep_.requireResult(result, local, application); }), "accepted");
}

}  // namespace
}  // namespace tovera::test
