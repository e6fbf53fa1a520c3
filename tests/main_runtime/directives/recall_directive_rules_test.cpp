/*
 * Checks the recall rules, which quarantine the available stock of every lot of one manufacturing
 * batch. The first fixture takes a recall through its stages: validation of the manifest, reading
 * of lots, planning, the check of the owner's result, and the decision that a checkpoint holds the
 * recall's rows. The second fixture reads the same stored lots twice, once through the recall
 * rules and once through the catalogue, and requires the same figures, order and refusals from
 * both. Rows must be stored before lots are read or planned, while the result and checkpoint
 * checks take their JSON directly.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "main_runtime/directives/directive_fixture.h"
#include "main_runtime/sales/tax_fixtures.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/directives/directive_recovery.h"
#include "support/refusal.h"

namespace tovera::test {
namespace {

// The numbers rise, so the ids sort A, B, C. The tests of lot order depend on that.
const std::string kLotA = testUuid(1301);
const std::string kLotB = testUuid(1302);
const std::string kLotC = testUuid(1303);

// Holds the valid recall and the rules under test; the fixture for stored texts builds on it as
// well.
class RecallRulesTest : public DirectiveTest {
protected:
    // Built anew on each call, so a test may change its copy freely. The source reference may be
    // null, but its key must be there.
    static Json payload() {
        return Json{{"recall_id", testUuid(1310)},
                    {"human_request_id", testUuid(1311)},
                    {"manufacturing_batch_id", kBatch},
                    {"reason", "Contaminated"},
                    {"source_reference", nullptr}};
    }
    // Static, so it makes its own rules object instead of using the member. Parsing happens inside
    // the lambda, so its refusals are caught too.
    static std::string validation(const Json& recallPayload, const Json& requester = kUser) {
        return formatRefusal([&] {
            RecallDirectiveRules().validate(
                RetailDirectiveRecovery(directiveText("RECALL", recallPayload, requester), scope()));
        });
    }
    // The locally kept side of a recall: the manifest and the user who asked for it. Results and
    // checkpoint rows are compared with this.
    static Json localResult() {
        return Json{{"manifest", payload()}, {"requested_by_user_id", kUser}};
    }

    RecallDirectiveRules rules_;
};

// The lots are stored as C, A, B, so the expected B, C order has to come from sorting by lot id.
// Lot A has 5 - 2 - 3 = 0 available and gets no effect at all, not one of zero.
TEST_F(RecallRulesTest, QuarantinesWhatIsAvailableOnEveryLotInLotIdOrder) {
    addLot(kLotC, "10.000000", "2.000000");                  // 8 available
    addLot(kLotA, "5.000000", "2.000000", "3.000000");       // nothing available
    addLot(kLotB, "4.500000", "0.000000", "1.000000");       // 3.5 available
    const DirectivePlan plan = planOf(rules_, payload());

    // Must stop the test on failure, since the lines below index both effects.
    ASSERT_EQ(plan.effects.size(), 2u);
    EXPECT_EQ(plan.outcome, "APPLIED");
    EXPECT_EQ(plan.effects[0].at("inventory_lot_id"), kLotB);
    EXPECT_EQ(plan.effects[0].at("base_unit_quantity"), "3.500000");
    EXPECT_EQ(plan.effects[1].at("inventory_lot_id"), kLotC);
    EXPECT_EQ(plan.effects[1].at("base_unit_quantity"), "8.000000");
    const Json& effect = plan.effects[1];
    EXPECT_EQ(effect.at("line_id"), identityOf(kLotC).at("line_id"));
    // Every effect of a recall carries the recall's id as its correlation, while the line id
    // belongs to the lot.
    EXPECT_EQ(effect.at("movement_correlation_id"), payload().at("recall_id"));
    EXPECT_EQ(effect.at("manufacturing_batch_id"), kBatch);
    EXPECT_EQ(effect.at("branch_batch_stock_id"), kStock);
    EXPECT_EQ(effect.at("occurred_at"), "2025-03-01T10:00:00Z");
    EXPECT_EQ(effect.at("unit_cost_snapshot"), "1.5000");
    EXPECT_EQ(effect.at("reason"), "Contaminated");
    // The expected list is not alphabetical, so this fixes the order in which the members are
    // written as well as which ones there are. Adding or moving a member in the effect breaks it.
    std::vector<std::string> keys;
    for (const auto& [key, value] : effect.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"line_id", "movement_id", "inventory_lot_id", "branch_batch_stock_id",
                                              "manufacturing_batch_id", "movement_correlation_id",
                                              "base_unit_quantity", "occurred_at", "movement_type", "from_bucket",
                                              "to_bucket", "unit_cost_snapshot", "reason"}));
    EXPECT_EQ(plan.document.at("branch_id"), scope().branchId());
}

// Holding all 5 of 5 leaves nothing to quarantine. The plan must still name the recall and the
// branch, so that the recall is recorded here even without a movement.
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
    // No stock row exists for this batch, and that is a refusal, not an empty list of lots.
    unknownBatch["manufacturing_batch_id"] = testUuid(1399);
    EXPECT_EQ(lotsRefusal(rules_, unknownBatch), "StateError: Complete scoped Recall stock/batch metadata required");

    // A second stock row for the same batch, under another branch, is enough to refuse a payload
    // that was accepted above.
    addReplicaRow(kCheckpoint, "inventory.branch_batch_stocks",
                  Json{{"id", testUuid(1320)}, {"pharmacy_id", scope().pharmacyId()}, {"branch_id", testUuid(1321)},
                       {"manufacturing_batch_id", kBatch}});
    EXPECT_EQ(lotsRefusal(rules_, payload()), "StateError: Complete scoped Recall stock/batch metadata required");
}

// The three refusals come from successive checks: each step below supplies what the one before
// lacked and so reaches the next check.
TEST_F(RecallRulesTest, AncestryProductAndInitialisationAreChecked) {
    const std::string ownBatch = testUuid(1330);
    const std::string ownProduct = testUuid(1331);
    const std::string ownStock = testUuid(1332);
    // This batch is local to another pharmacy, so it fails on ancestry even though its stock row
    // is in scope.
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
    // Now the batch is local to this pharmacy, which passes the ancestry check. Its product has no
    // row yet, so the product check refuses.
    addReplicaRow(kCheckpoint, "catalog.manufacturing_batches",
                  Json{{"id", madeHere}, {"product_id", nullptr}, {"pharmacy_product_id", madeHereProduct},
                       {"local_pharmacy_id", scope().pharmacyId()}});
    addReplicaRow(kCheckpoint, "inventory.branch_batch_stocks",
                  Json{{"id", madeHereStock}, {"pharmacy_id", scope().pharmacyId()},
                       {"branch_id", scope().branchId()}, {"manufacturing_batch_id", madeHere}});
    Json madeHerePayload = payload();
    madeHerePayload["manufacturing_batch_id"] = madeHere;
    EXPECT_EQ(lotsRefusal(rules_, madeHerePayload), "StateError: Recall product identity unavailable");

    // With the product row in place the lookup gets as far as the stock item, which this test
    // never initialises.
    addReplicaRow(kCheckpoint, "catalog.pharmacy_products",
                  Json{{"id", madeHereProduct}, {"pharmacy_id", scope().pharmacyId()}, {"product_id", nullptr}});
    EXPECT_EQ(lotsRefusal(rules_, madeHerePayload), "StateError: Recall stock item is uninitialized");

}

// A reason may have up to 2000 characters and must hold more than white space. Three kinds of
// refusal are told apart: a wrong set of keys, a member of the wrong type or form, and a manifest
// that breaks the recall's own rules.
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
    // The valid manifest fails without a requesting user, because a recall of this kind must come
    // from a person.
    EXPECT_EQ(validation(payload(), nullptr), "Original Human Recall manifest required");
}

TEST_F(RecallRulesTest, ResultNamesTheSameRootAndEffectsInOrder) {
    // The effects hold only the identities of the two lots, in order, which is enough for the
    // comparison of ids.
    const Json application{{"effects", Json::array({identityOf(kLotA), identityOf(kLotB)})}};
    const Json result{{"recall_id", payload().at("recall_id")},
                      {"human_request_id", payload().at("human_request_id")},
                      {"line_ids", Json::array({identityOf(kLotA).at("line_id"), identityOf(kLotB).at("line_id")})},
                      {"movement_ids",
                       Json::array({identityOf(kLotA).at("movement_id"), identityOf(kLotB).at("movement_id")})}};
    EXPECT_EQ(formatRefusal([&] { rules_.requireResult(result, localResult(), application); }), "accepted");
    // Only the line ids change places; the movement ids stay as they were. The same set of ids is
    // therefore not enough: each position must match its effect.
    Json reordered = result;
    reordered["line_ids"] = Json::array({identityOf(kLotB).at("line_id"), identityOf(kLotA).at("line_id")});
    EXPECT_EQ(formatRefusal([&] { rules_.requireResult(reordered, localResult(), application); }),
              "Recall owner result differs from original root/effects");
}

// The answer has three forms: false while a needed row is absent, true once the recall, its
// request and its line are all there and agree, and a refusal when a row is there but differs. A
// caller can wait on false, but a refusal means that the checkpoint contradicts the local recall.
TEST_F(RecallRulesTest, RootsAreIncorporatedOnceTheCheckpointHoldsThem) {
    Json effect = identityOf(kLotA);
    effect["inventory_lot_id"] = kLotA;
    // Written with six decimals here and as 2.5 in the checkpoint line below. The two must count
    // as equal, so quantities are compared by value and not by text.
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
    // Rows are added one kind at a time, in the order recall, request, line, to show that neither
    // of the first two steps is enough.
    DirectiveRowsByKind rows{{"inventory.batch_recalls", {root}}};
    EXPECT_FALSE(rules_.rootsIncorporated(localResult(), application, rows, scope()));
    rows["inventory.batch_recall_requests"] = {request};
    EXPECT_FALSE(rules_.rootsIncorporated(localResult(), application, rows, scope()));
    rows["inventory.batch_recall_lines"] = {line};
    EXPECT_TRUE(rules_.rootsIncorporated(localResult(), application, rows, scope()));

    // Changes a copy of the complete set, so the refusal can come only from the reason and not
    // from an absent row.
    Json otherReason = root;
    otherReason["reason"] = "Other";
    DirectiveRowsByKind differing = rows;
    differing["inventory.batch_recalls"] = {otherReason};
    EXPECT_EQ(refusalOf([&] { rules_.rootsIncorporated(localResult(), application, differing, scope()); }),
              "StateError: Checkpoint Recall root/request differs");
    // A line of 2.4 against an effect of 2.5 is a contradiction, not a partial success that would
    // give false.
    Json shortLine = line;
    shortLine["quarantined_quantity"] = "2.4";
    differing = rows;
    differing["inventory.batch_recall_lines"] = {shortLine};
    EXPECT_EQ(refusalOf([&] { rules_.rootsIncorporated(localResult(), application, differing, scope()); }),
              "StateError: Checkpoint Recall line differs");
}

// Every figure of a lot that the plan and the stock before the application read.
std::string figuresOf(const FefoLot& lot) {
    // Starts with the lot and stock ids, so two lists of these texts are equal only if they hold
    // the same lots in the same order. A lot without an expiry date reads "none", which keeps it
    // apart from one with a date.
    return lot.lotId() + " of " + lot.stockId() + ": " + lot.physical().toWire() + " " + lot.onHold().toWire() + " " +
           lot.quarantine().toWire() + " " + lot.cost().toWire() + " " + lot.expiry().value_or("none") +
           (lot.monthOnly() ? " month " : " day ") + lot.receivedAt().text() +
           (lot.sellable() ? " sellable" : " unsellable");
}

// The recall's lots are read from their rows' stored texts where the catalogue's decoding would read them
// alike; these cases are the rows where a reading of the texts could part from it.
class RecallLotsTest : public RecallRulesTest {
protected:
    // The recall of a batch of its own with one stock, over lots `install` stores in that stock.
    struct Case {
        std::string name;
        // Runs after the batch and its stock are stored and before either reading. It receives the
        // stock's id because expectCases chooses it.
        std::function<void(const std::string& stock)> install;
        // The lots' ids and quarantines, in lot id order.
        std::vector<std::string> expected;
    };

    // The figures of the lots read, acted and of their stock, and the acted lots' ids and quarantines; each
    // list a refusal in place of lots that refuse.
    struct Reading {
        std::vector<std::string> acted;
        std::vector<std::string> ofTheirStocks;
        // Kept apart from the full figures so that a case can state its expected values in short,
        // by hand.
        std::vector<std::string> quarantines;
    };
    // Runs one way of reading and turns its outcome into text, so that lots and refusals can be
    // compared alike. The figures are copied out inside the lambda because the lots live only that
    // long.
    static Reading readingOf(const std::function<DirectiveLots()>& read) {
        const auto figures = [](const std::vector<FefoLot>& lots) {
            std::vector<std::string> all;
            for (const FefoLot& lot : lots) all.push_back(figuresOf(lot));
            return all;
        };
        Reading reading;
        const std::string refusal = refusalOf([&] {
            const DirectiveLots lots = read();
            reading = {figures(lots.acted), figures(lots.ofTheirStocks), {}};
            for (const FefoLot& lot : lots.acted)
                reading.quarantines.push_back(lot.lotId() + " " + lot.quarantine().toWire());
        });
        // All three lists take the refusal, so a case that expects one puts its text in the
        // expected list and the same comparisons serve for both kinds of case.
        if (refusal != "accepted") reading = {{refusal}, {refusal}, {refusal}};
        return reading;
    }

    // Each case over a batch and stock of its own; `first` numbers their ids apart from other tests'.
    void expectCases(const std::vector<Case>& cases, int first) {
        // Case number i takes the ids first + 2i for its batch and first + 2i + 1 for its stock.
        // With first at 1430 the third case gets 1434 and 1435. A new case therefore uses up two
        // numbers, which must not run into the lot ids of the same test.
        for (std::size_t index = 0; index < cases.size(); ++index) {
            const Case& c = cases[index];
            const std::string batch = testUuid(first + 2 * static_cast<int>(index));
            const std::string stock = testUuid(first + 2 * static_cast<int>(index) + 1);
            addStock(stock, batch);
            c.install(stock);
            Json recall = payload();
            recall["manufacturing_batch_id"] = batch;
            Reading recalled;
            Reading catalogue;
            // Both readings use the same store within one call, so a difference between them can
            // come only from how the rows are read.
            withStore([&](const DirectiveStore& store) {
                recalled = readingOf([&] { return rules_.lots(store, recall); });
                catalogue = readingOf([&] {
                    DirectiveLotsGathering lots;
                    // The predicate takes every lot, as a recall acts on every lot of its stock.
                    lots.add(stockLots(store, stock), [](const FefoLot&) { return true; });
                    return std::move(lots).ordered();
                });
            });
            // Agreement comes first, then the values written by hand. The last comparison is
            // needed because two readings that were wrong in the same way would still agree.
            EXPECT_EQ(recalled.acted, catalogue.acted) << c.name << ": the acted lots as the catalogue reads them";
            EXPECT_EQ(recalled.ofTheirStocks, catalogue.ofTheirStocks) << c.name << ": the stock's lots";
            EXPECT_EQ(recalled.quarantines, c.expected) << c.name;
        }
    }

    static inline const std::string kLots = "inventory.inventory_lots";

    // A lot row of the stock with the quarantine, and its stored text.
    static Json lotRow(const std::string& lotId, const std::string& stock, const std::string& quarantine) {
        // Everything but the quarantine comes from the scoped row, so lots of one stock can be
        // told apart by that figure.
        Json lot = scopedLotRow(lotId, stock);
        lot["quarantine_projection"] = quarantine;
        return lot;
    }
    static std::string lotText(const std::string& lotId, const std::string& stock, const std::string& quarantine) {
        // Serialises the row to text so that a case can add members to it, such as a repeated key,
        // that a Json object could not hold.
        return WireJson::javascript(lotRow(lotId, stock, quarantine));
    }
    // A stock member to write into a row.
    static std::string stockMember(const std::string& stock) { return R"(,"branch_batch_stock_id":")" + stock + "\""; }
};

// Each case stores a row in which reading single members from the text could give another answer
// than decoding the row whole: repeated members, repeated ids, nested values or a projection on
// top.
TEST_F(RecallLotsTest, LotsReadFromStoredTextsAreTheCataloguesLots) {
    const auto lot = [](int n) { return testUuid(1400 + n); };
    const std::vector<Case> cases{
        {"plain rows, in lot id order whatever their record keys",
         [&](const std::string& stock) {
             // The record keys run against the lot ids: key 2 holds the first lot and key 1 the
             // second. Order by record key would give the lists the wrong way round.
             installLotText(stock + "/2", lot(1), lotText(lot(1), stock, "1.000000"));
             installLotText(stock + "/1", lot(2), lotText(lot(2), stock, "2.000000"));
         },
         {lot(1) + " 1.000000", lot(2) + " 2.000000"}},
        {"a member given twice reads its last value",
         [&](const std::string& stock) {
             // The added member follows the first, so the text gives 1.000000 and then 4.000000.
             // The later one counts.
             installLotText(stock + "/1", lot(3),
                            withMembers(lotText(lot(3), stock, "1.000000"), R"(,"quarantine_projection":"4.000000")"));
         },
         {lot(3) + " 4.000000"}},
        {"a row naming this stock, then another, is the other's",
         [&](const std::string& stock) {
             installLotText(stock + "/1", lot(4), lotText(lot(4), stock, "1.000000"));
             // The stock is named first as this one and last as the shared one. The last value
             // decides whose lot it is, so lot 5 drops out.
             installLotText(stock + "/2", lot(5), withMembers(lotText(lot(5), stock, "2.000000"), stockMember(kStock)));
         },
         {lot(4) + " 1.000000"}},
        {"a row naming another stock, then this one, is not found by it",
         [&](const std::string& stock) {
             installLotText(stock + "/1", lot(6), lotText(lot(6), stock, "1.000000"));
             // The mirror of the case above: the last value is this stock, yet the lot is still
             // left out. Together the two cases show that a lot is listed only if both the first
             // and the last value name the stock.
             installLotText(stock + "/2", lot(7), withMembers(lotText(lot(7), kStock, "2.000000"), stockMember(stock)));
         },
         {lot(6) + " 1.000000"}},
        {"a row giving its id twice is its last id's",
         [&](const std::string& stock) {
             // The text begins with the id of lot 8 and ends with that of lot 9, so the lot must
             // be reported as 9.
             installLotText(stock + "/1", lot(9),
                            withMembers(lotText(lot(8), stock, "3.000000"), R"(,"id":")" + lot(9) + "\""));
         },
         {lot(9) + " 3.000000"}},
        {"two rows of one id are two lots, in record key order",
         [&](const std::string& stock) {
             // Stored in reverse, key 2 before key 1, so the expected order cannot come from
             // insertion. With equal lot ids the record key decides, and neither row replaces the
             // other.
             installLotText(stock + "/2", lot(10), lotText(lot(10), stock, "2.000000"));
             addReplicaRow(kCheckpoint, kLots, lotRow(lot(10), stock, "1.000000"), stock + "/1");
         },
         {lot(10) + " 1.000000", lot(10) + " 2.000000"}},
        {"a lot in two stocks is the row of this one",
         [&](const std::string& stock) {
             // The row of the other stock comes first by record key. Picking a lot's row by its id
             // alone would give 1.000000 in place of 2.000000.
             installLotText(stock + "/1", lot(11), lotText(lot(11), kStock, "1.000000"));
             addReplicaRow(kCheckpoint, kLots, lotRow(lot(11), stock, "2.000000"), stock + "/2");
         },
         {lot(11) + " 2.000000"}},
        {"a row holding a number or an object is read whole",
         [&](const std::string& stock) {
             // The extra members are not figures of the lot. They matter only because they are
             // neither text nor null, and the lot must come out the same with them.
             installLotText(stock + "/1", lot(12),
                            withMembers(lotText(lot(12), stock, "1.000000"), R"(,"reorder_level":5)"));
             installLotText(stock + "/2", lot(13),
                            withMembers(lotText(lot(13), stock, "2.000000"), R"(,"source":{"kind":"RECEIPT"})"));
         },
         {lot(12) + " 1.000000", lot(13) + " 2.000000"}},
        {"a newer projection is written over a plain row",
         [&](const std::string& stock) {
             installLotText(stock + "/1", lot(14), lotText(lot(14), stock, "1.000000"));
             // The projection names the same lot and stock with a higher row version. The expected
             // 5.000000 shows that its figures replace the 1.000000 of the installed row, so
             // reading the stored text alone is not enough.
             Json projection = lotRow(lot(14), stock, "5.000000");
             projection["row_version"] = "2";
             putDocument("INVENTORY_LOT", lot(14), projection);
         },
         {lot(14) + " 5.000000"}},
    };
    // Nine cases use 1430 to 1447, clear of the lot ids 1401 to 1414.
    expectCases(cases, 1430);
}

// A failure of any row is the one the catalogue's reading meets first: a row the strict reading refuses
// before the stock's own rows are read, a lot's unreadable figure after them.
TEST_F(RecallLotsTest, TheCataloguesRefusalsComeInItsOrder) {
    const auto lot = [](int n) { return testUuid(1450 + n); };
    // Stores a second stock row with the same id but another batch. The prefix gives it a record
    // key of its own, so it stands beside the first row.
    const auto twinStock = [this](const std::string& stock) {
        addReplicaRow(kCheckpoint, "inventory.branch_batch_stocks",
                      Json{{"id", stock},
                           {"pharmacy_id", scope().pharmacyId()},
                           {"branch_id", scope().branchId()},
                           {"manufacturing_batch_id", testUuid(1459)}},
                      "twin-" + stock);
    };
    // A trailing comma, which SQLite's reading of JSON takes and the strict one refuses at the closing brace,
    // the text's last byte.
    const auto refused = [](const std::string& lotId, const std::string& stock) {
        return withMembers(lotText(lotId, stock, "2.000000"), ",");
    };
    // The reported byte is the length of the text. Ids are all of one length, so this one message,
    // built from lot 2 and the shared stock, also fits lot 3 and any other stock.
    const std::string invalid =
        "FormatException: Invalid JSON text at byte " + std::to_string(refused(lot(2), kStock).size());
    const std::vector<Case> cases{
        {"a row the strict reading refuses",
         [&](const std::string& stock) {
             // The first row is good, yet no list with just that lot is expected: one refused row
             // fails the whole reading.
             installLotText(stock + "/1", lot(1), lotText(lot(1), stock, "1.000000"));
             installLotText(stock + "/2", lot(2), refused(lot(2), stock));
         },
         {invalid}},
        {"a stock of two rows and a row the strict reading refuses",
         [&](const std::string& stock) {
             // Both faults are present and the invalid text is the one reported. The next case has
             // the double stock alone and shows that it is a refusal by itself.
             twinStock(stock);
             installLotText(stock + "/1", lot(3), refused(lot(3), stock));
         },
         {invalid}},
        {"a stock of two rows",
         [&](const std::string& stock) {
             installLotText(stock + "/1", lot(4), lotText(lot(4), stock, "1.000000"));
             twinStock(stock);
         },
         {"StateError: Installed scoped sale stock required"}},
        {"an unreadable figure",
         [&](const std::string& stock) {
             Json row = lotRow(lot(5), stock, "1.000000");
             // Valid JSON with a member that is no instant, so the strict reading lets it pass and
             // the failure comes only when the lot's figures are decoded.
             row["received_at"] = "yesterday";
             installLotText(stock + "/1", lot(5), WireJson::javascript(row));
         },
         {"FormatException: Expected zoned protocol instant"}},
        {"an id that is no text",
         [&](const std::string& stock) {
             installLotText(stock + "/1", lot(6), lotText(lot(6), stock, "1.000000"));
             Json row = lotRow(lot(7), stock, "1.000000");
             // The id is null rather than absent. The good lot beside it does not save the
             // reading.
             row["id"] = nullptr;
             addReplicaRow(kCheckpoint, kLots, row, stock + "/2");
         },
         {"FormatException: Expected string id"}},
    };
    // Five cases use 1460 to 1469, above the lot ids from 1451 and the twin's batch 1459.
    expectCases(cases, 1460);
}

// A pending lot receipt lays its rows over the installed ones: its new lot joins, and an installed row
// keeps its own figures beside the receipt's row of the same lot.
TEST_F(RecallLotsTest, APendingLotReceiptsRowsJoinAsTheCatalogueLaysThemOver) {
    const std::string installed = testUuid(1481);
    const std::string received = testUuid(1482);
    const std::string operation = testUuid(1483);
    const std::vector<Case> cases{
        {"a lot receipt pending",
         [&](const std::string& stock) {
             installLotText(stock + "/1", installed, lotText(installed, stock, "1.000000"));
             // The receipt holds both lots with a quarantine of zero. For the installed lot the
             // expected figure stays 1.000000, so the receipt's row must not overwrite it; the
             // received lot has no installed row and appears with the receipt's zero.
             holdPendingLotReceipt(operation, {{installed, lotText(installed, stock, "0.000000")},
                                               {received, lotText(received, stock, "0.000000")}});
         },
         {installed + " 1.000000", received + " 0.000000"}},
    };
    // The single case takes 1490 for its batch and 1491 for its stock, past the ids 1481 to 1483
    // used above.
    expectCases(cases, 1490);
}

}  // namespace
}  // namespace tovera::test
