#include <gtest/gtest.h>

#include <vector>

#include "main_runtime/directives/directive_fixture.h"
#include "main_runtime/sales/tax_fixtures.h"
#include "protocol/core/members.h"
#include "protocol/directives/directive_recovery.h"
#include "support/refusal.h"

namespace tovera::test {
namespace {

const std::string kLotA = testUuid(1301);
const std::string kLotB = testUuid(1302);
const std::string kLotC = testUuid(1303);

class RecallRulesTest : public DirectiveTest {
protected:
    static Json payload() {
        return Json{{"recall_id", testUuid(1310)},
                    {"human_request_id", testUuid(1311)},
                    {"manufacturing_batch_id", kBatch},
                    {"reason", "Contaminated"},
                    {"source_reference", nullptr}};
    }
    static std::string validation(const Json& recallPayload, const Json& requester = kUser) {
        return formatRefusal([&] {
            RecallDirectiveRules().validate(
                RetailDirectiveRecovery(directiveText("RECALL", recallPayload, requester), scope()));
        });
    }
    static Json localResult() {
        return Json{{"manifest", payload()}, {"requested_by_user_id", kUser}};
    }

    RecallDirectiveRules rules_;
};

TEST_F(RecallRulesTest, QuarantinesWhatIsAvailableOnEveryLotInLotIdOrder) {
    addLot(kLotC, "10.000000", "2.000000");                  // 8 available
    addLot(kLotA, "5.000000", "2.000000", "3.000000");       // nothing available
    addLot(kLotB, "4.500000", "0.000000", "1.000000");       // 3.5 available
    const DirectivePlan plan = planOf(rules_, payload());

    ASSERT_EQ(plan.effects.size(), 2u);
    EXPECT_EQ(plan.outcome, "APPLIED");
    EXPECT_EQ(plan.effects[0].at("inventory_lot_id"), kLotB);
    EXPECT_EQ(plan.effects[0].at("base_unit_quantity"), "3.500000");
    EXPECT_EQ(plan.effects[1].at("inventory_lot_id"), kLotC);
    EXPECT_EQ(plan.effects[1].at("base_unit_quantity"), "8.000000");
    const Json& effect = plan.effects[1];
    EXPECT_EQ(effect.at("line_id"), identityOf(kLotC).at("line_id"));
    EXPECT_EQ(effect.at("movement_correlation_id"), payload().at("recall_id"));
    EXPECT_EQ(effect.at("manufacturing_batch_id"), kBatch);
    EXPECT_EQ(effect.at("branch_batch_stock_id"), kStock);
    EXPECT_EQ(effect.at("occurred_at"), "2025-03-01T10:00:00Z");
    EXPECT_EQ(effect.at("unit_cost_snapshot"), "1.5000");
    EXPECT_EQ(effect.at("reason"), "Contaminated");
    std::vector<std::string> keys;
    for (const auto& [key, value] : effect.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"line_id", "movement_id", "inventory_lot_id", "branch_batch_stock_id",
                                              "manufacturing_batch_id", "movement_correlation_id",
                                              "base_unit_quantity", "occurred_at", "movement_type", "from_bucket",
                                              "to_bucket", "unit_cost_snapshot", "reason"}));
    EXPECT_EQ(plan.document.at("branch_id"), scope().branchId());
}

TEST_F(RecallRulesTest, ABatchWithNothingAvailableHasNoStockEffect) {
    addLot(kLotA, "5.000000", "5.000000");
    const DirectivePlan plan = planOf(rules_, payload());
    EXPECT_TRUE(plan.effects.empty());
    EXPECT_EQ(plan.outcome, "NO_STOCK_EFFECT");
    EXPECT_EQ(plan.document.at("recall_id"), payload().at("recall_id"));
    EXPECT_EQ(plan.document.at("branch_id"), scope().branchId());
}

TEST_F(RecallRulesTest, LotsNeedOneScopedStockAndAnInitialisedItem) {
    addLot(kLotA, "5.000000");
    EXPECT_EQ(lotsRefusal(rules_, payload()), "accepted");

    Json unknownBatch = payload();
    unknownBatch["manufacturing_batch_id"] = testUuid(1399);
    EXPECT_EQ(lotsRefusal(rules_, unknownBatch), "StateError: Complete scoped Recall stock/batch metadata required");

    addReplicaRow(kCheckpoint, "inventory.branch_batch_stocks",
                  Json{{"id", testUuid(1320)}, {"pharmacy_id", scope().pharmacyId()}, {"branch_id", testUuid(1321)},
                       {"manufacturing_batch_id", kBatch}});
    EXPECT_EQ(lotsRefusal(rules_, payload()), "StateError: Complete scoped Recall stock/batch metadata required");
}

TEST_F(RecallRulesTest, AncestryProductAndInitialisationAreChecked) {
    const std::string ownBatch = testUuid(1330);
    const std::string ownProduct = testUuid(1331);
    const std::string ownStock = testUuid(1332);
    addReplicaRow(kCheckpoint, "catalog.manufacturing_batches",
                  Json{{"id", ownBatch}, {"product_id", nullptr}, {"pharmacy_product_id", ownProduct},
                       {"local_pharmacy_id", testUuid(1333)}});
    addReplicaRow(kCheckpoint, "inventory.branch_batch_stocks",
                  Json{{"id", ownStock}, {"pharmacy_id", scope().pharmacyId()}, {"branch_id", scope().branchId()},
                       {"manufacturing_batch_id", ownBatch}});
    Json ownPayload = payload();
    ownPayload["manufacturing_batch_id"] = ownBatch;
    EXPECT_EQ(lotsRefusal(rules_, ownPayload), "StateError: Recall batch ancestry differs");

    const std::string madeHere = testUuid(1334);
    const std::string madeHereProduct = testUuid(1335);
    const std::string madeHereStock = testUuid(1336);
    addReplicaRow(kCheckpoint, "catalog.manufacturing_batches",
                  Json{{"id", madeHere}, {"product_id", nullptr}, {"pharmacy_product_id", madeHereProduct},
                       {"local_pharmacy_id", scope().pharmacyId()}});
    addReplicaRow(kCheckpoint, "inventory.branch_batch_stocks",
                  Json{{"id", madeHereStock}, {"pharmacy_id", scope().pharmacyId()},
                       {"branch_id", scope().branchId()}, {"manufacturing_batch_id", madeHere}});
    Json madeHerePayload = payload();
    madeHerePayload["manufacturing_batch_id"] = madeHere;
    EXPECT_EQ(lotsRefusal(rules_, madeHerePayload), "StateError: Recall product identity unavailable");

    addReplicaRow(kCheckpoint, "catalog.pharmacy_products",
                  Json{{"id", madeHereProduct}, {"pharmacy_id", scope().pharmacyId()}, {"product_id", nullptr}});
    EXPECT_EQ(lotsRefusal(rules_, madeHerePayload), "StateError: Recall stock item is uninitialized");

}

TEST_F(RecallRulesTest, ValidatesTheHumanManifest) {
    const std::vector<NamedMutation> cases{
        {"the valid manifest", [](Json&) {}, "accepted"},
        {"a reason of 2000", [](Json& p) { p["reason"] = std::string(2000, 'r'); }, "accepted"},
        {"a reason of 2001", [](Json& p) { p["reason"] = std::string(2001, 'r'); },
         "Original Human Recall manifest required"},
        {"a blank reason", [](Json& p) { p["reason"] = " \t "; }, "Original Human Recall manifest required"},
        {"a reason that is not text", [](Json& p) { p["reason"] = 3; }, "Expected string reason"},
        {"a source reference given", [](Json& p) { p["source_reference"] = "FDA-1"; }, "accepted"},
        {"a source reference of a number", [](Json& p) { p["source_reference"] = 1; },
         "Original Human Recall manifest required"},
        {"no source reference key", [](Json& p) { p.erase("source_reference"); },
         "Receipt fields differ from endpoint schema"},
        {"an upper-case recall id", [](Json& p) { p["recall_id"] = "A0000000-0000-4000-8000-000000001310"; },
         "Canonical directive recall_id required"},
    };
    for (const NamedMutation& c : cases) {
        Json recall = payload();
        c.mutate(recall);
        EXPECT_EQ(validation(recall), c.expected) << c.fault;
    }
    EXPECT_EQ(validation(payload(), nullptr), "Original Human Recall manifest required");
}

TEST_F(RecallRulesTest, ResultNamesTheSameRootAndEffectsInOrder) {
    const Json application{{"effects", Json::array({identityOf(kLotA), identityOf(kLotB)})}};
    const Json result{{"recall_id", payload().at("recall_id")},
                      {"human_request_id", payload().at("human_request_id")},
                      {"line_ids", Json::array({identityOf(kLotA).at("line_id"), identityOf(kLotB).at("line_id")})},
                      {"movement_ids",
                       Json::array({identityOf(kLotA).at("movement_id"), identityOf(kLotB).at("movement_id")})}};
    EXPECT_EQ(formatRefusal([&] { rules_.requireResult(result, localResult(), application); }), "accepted");
    Json reordered = result;
    reordered["line_ids"] = Json::array({identityOf(kLotB).at("line_id"), identityOf(kLotA).at("line_id")});
    EXPECT_EQ(formatRefusal([&] { rules_.requireResult(reordered, localResult(), application); }),
              "Recall owner result differs from original root/effects");
}

TEST_F(RecallRulesTest, RootsAreIncorporatedOnceTheCheckpointHoldsThem) {
    Json effect = identityOf(kLotA);
    effect["inventory_lot_id"] = kLotA;
    effect["base_unit_quantity"] = "2.500000";
    const Json application{{"effects", Json::array({effect})}};
    const Json root{{"id", payload().at("recall_id")},     {"pharmacy_id", scope().pharmacyId()},
                    {"manufacturing_batch_id", kBatch},      {"status", "ACTIVE"},
                    {"issuance_kind", "HUMAN"},              {"reason", "Contaminated"},
                    {"source_reference", nullptr},           {"issued_by_user_id", kUser}};
    const Json request{{"request_id", payload().at("human_request_id")}, {"pharmacy_id", scope().pharmacyId()},
                       {"batch_recall_id", payload().at("recall_id")},  {"issued_by_user_id", kUser},
                       {"request_hash", std::string(64, 'e')}};
    const Json line{{"id", effect.at("line_id")},
                    {"batch_recall_id", payload().at("recall_id")},
                    {"branch_id", scope().branchId()},
                    {"inventory_lot_id", kLotA},
                    {"quarantine_movement_id", effect.at("movement_id")},
                    {"terminal_apply_status", "APPLIED"},
                    {"quarantined_quantity", "2.5"}};
    DirectiveRowsByKind rows{{"inventory.batch_recalls", {root}}};
    EXPECT_FALSE(rules_.rootsIncorporated(localResult(), application, rows, scope()));
    rows["inventory.batch_recall_requests"] = {request};
    EXPECT_FALSE(rules_.rootsIncorporated(localResult(), application, rows, scope()));
    rows["inventory.batch_recall_lines"] = {line};
    EXPECT_TRUE(rules_.rootsIncorporated(localResult(), application, rows, scope()));

    Json otherReason = root;
    otherReason["reason"] = "Other";
    DirectiveRowsByKind differing = rows;
    differing["inventory.batch_recalls"] = {otherReason};
    EXPECT_EQ(refusalOf([&] { rules_.rootsIncorporated(localResult(), application, differing, scope()); }),
              "StateError: Checkpoint Recall root/request differs");
    Json shortLine = line;
    shortLine["quarantined_quantity"] = "2.4";
    differing = rows;
    differing["inventory.batch_recall_lines"] = {shortLine};
    EXPECT_EQ(refusalOf([&] { rules_.rootsIncorporated(localResult(), application, differing, scope()); }),
              "StateError: Checkpoint Recall line differs");
}

}  // namespace
}  // namespace tovera::test
