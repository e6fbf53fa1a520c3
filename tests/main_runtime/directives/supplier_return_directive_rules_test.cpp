/*
 * Checks how a supplier return directive is validated, matched to installed lots and turned into a
 * plan. A payload built by returnPayload() and line() goes either to validation(), which needs no
 * store, or to lots() and planOf(), which read the rows a test has installed beforehand. lots()
 * yields the lots the return acts on and the lots of their stocks; the plan holds an outcome, a
 * document and the effects. Several tests install lot rows as raw text, because a member repeated
 * inside a row cannot be expressed with a Json object.
 */
#include <gtest/gtest.h>

#include <vector>

#include "main_runtime/directives/directive_fixture.h"
#include "main_runtime/directives/supplier_return_directive_rules.h"
#include "main_runtime/sales/lot_reader.h"
#include "main_runtime/sales/tax_fixtures.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/wire_json.h"
#include "protocol/directives/directive_recovery.h"
#include "support/refusal.h"

namespace tovera::test {
namespace {

const std::string kLotA = testUuid(1501);
const std::string kLotB = testUuid(1502);
const std::string kOtherStock = testUuid(1503);
const std::string kOtherBatch = testUuid(1504);

// Quantity and cost are passed as the text a sender would write, without padding; the plan gives
// them back at a fixed scale, "1.5" as "1.500000" and a cost of "3" as "3.0000".
Json line(const std::string& lotId, const std::string& quantity, const std::string& cost = "2.5") {
    return Json{{"inventory_lot_id", lotId},
                {"base_unit_quantity", quantity},
                {"unit_cost_snapshot", cost},
                {"reason", "Damaged"}};
}

// The lines are taken as given, so a test can also pass an empty array or an element that is not
// an object.
Json returnPayload(Json lines) {
    return Json{{"supplier_id", testUuid(1510)}, {"return_number", "SR-7"}, {"notes", nullptr}, {"lines", lines}};
}

class SupplierReturnRulesTest : public DirectiveTest {
protected:
    std::string validation(const Json& payload) {
        // The directive is decoded inside the lambda as well, so a refusal raised while building
        // the recovery is reported in the same way as one raised by validate().
        return formatRefusal([&] {
            rules_.validate(RetailDirectiveRecovery(directiveText("SUPPLIER_RETURN", payload), scope()));
        });
    }

    SupplierReturnDirectiveRules rules_;
};

TEST_F(SupplierReturnRulesTest, LinesOfOneLotAreCheckedTogetherAgainstItsQuarantine) {
    addLot(kLotA, "10.000000", "0.000000", "6.000000");
    // Either line alone fits the quarantine of 6, but together they ask for 3 + 4 = 7, so a check
    // line by line would wrongly let this return through.
    const DirectivePlan plan = planOf(rules_, returnPayload(Json::array({line(kLotA, "3"), line(kLotA, "4")})));
    EXPECT_EQ(plan.outcome, "DECLINED_BEFORE_COMMIT");
    EXPECT_TRUE(plan.effects.empty());
    EXPECT_EQ(plan.document.at("shortage_inventory_lot_id"), kLotA);
    EXPECT_EQ(plan.document.at("available_quarantine_quantity"), "6.000000");
    // A declined return creates no header and confirms nothing, so both members are present but
    // null, while the shortage members name the lot and what it had available.
    EXPECT_TRUE(plan.document.at("supplier_return_id").is_null());
    EXPECT_TRUE(plan.document.at("confirmed_at").is_null());

    const DirectiveRowsByKind none;
    const Json declined{{"outcome", "DECLINED_BEFORE_COMMIT"}, {"document", plan.document}, {"effects", Json::array()}};
    // With no effects there are no rows to look for, so a declined result counts as incorporated
    // even against an empty set of rows.
    EXPECT_TRUE(rules_.rootsIncorporated(Json::object(), declined, none, scope()));
}

TEST_F(SupplierReturnRulesTest, AnAppliedReturnHasOneEffectPerLineUnderOneHeader) {
    addStock(kOtherStock, kOtherBatch);
    addLot(kLotB, "10.000000", "0.000000", "5.000000", "2025-03-01", kOtherStock);
    addLot(kLotA, "10.000000", "0.000000", "6.000000");
    // The two lines of kLotA ask for 2 + 4 = 6, exactly its quarantine: a return may empty the
    // quarantine, and only more than that is a shortage.
    const Json payload = returnPayload(Json::array({line(kLotB, "1.5", "3"), line(kLotA, "2"), line(kLotA, "4")}));
    std::vector<std::string> lotOrder;
    withStore([&](const DirectiveStore& store) {
        for (const FefoLot& lot : rules_.lots(store, payload).acted) lotOrder.push_back(lot.lotId());
    });
    // A lot named by two lines is listed once, and the list does not follow the lines, which name
    // kLotB first.
    EXPECT_EQ(lotOrder, (std::vector<std::string>{kLotA, kLotB}));

    const DirectivePlan plan = planOf(rules_, payload);
    ASSERT_EQ(plan.outcome, "APPLIED");
    ASSERT_EQ(plan.effects.size(), 3u);
    // The header's line id serves as the supplier return id and also as the correlation id of the
    // movements, which ties the three effects to one return.
    const Json returnId = identityOf("header").at("line_id");
    EXPECT_EQ(plan.document.at("supplier_return_id"), returnId);
    EXPECT_EQ(plan.document.at("confirmed_at"), "2025-03-01T10:00:00Z");
    // Unlike the lots, the effects keep the order of the lines, so the first one belongs to kLotB
    // and carries that lot's own stock and batch.
    EXPECT_EQ(plan.effects[0].at("branch_batch_stock_id"), kOtherStock);
    EXPECT_EQ(plan.effects[0].at("manufacturing_batch_id"), kOtherBatch);
    EXPECT_EQ(plan.effects[0].at("base_unit_quantity"), "1.500000");
    EXPECT_EQ(plan.effects[0].at("unit_cost_snapshot"), "3.0000");
    EXPECT_EQ(plan.effects[1].at("manufacturing_batch_id"), kBatch);
    // Line identities count from zero: "line/2" is the third line, and the two lines of kLotA stay
    // separate effects.
    EXPECT_EQ(plan.effects[2].at("line_id"), identityOf("line/2").at("line_id"));
    for (const Json& effect : plan.effects) {
        EXPECT_EQ(effect.at("movement_correlation_id"), returnId);
        EXPECT_EQ(effect.at("from_bucket"), "QUARANTINE");
        EXPECT_EQ(effect.at("movement_type"), "SUPPLIER_RETURN_OUT");
    }
}

TEST_F(SupplierReturnRulesTest, LotsMustBeInstalledOnThisBranch) {
    addLot(kLotA, "10.000000");
    EXPECT_EQ(lotsRefusal(rules_, returnPayload(Json::array({line(kLotB, "1")}))),
              "StateError: Supplier return lot is not installed on this Main");
    // The stock belongs to the same pharmacy but to another branch, so a check of the pharmacy
    // alone would not catch it.
    addReplicaRow(kCheckpoint, "inventory.branch_batch_stocks",
                  Json{{"id", kOtherStock}, {"pharmacy_id", scope().pharmacyId()}, {"branch_id", testUuid(1520)},
                       {"manufacturing_batch_id", kBatch}});
    addLot(kLotB, "10.000000", "0.000000", "0.000000", "2025-03-01", kOtherStock);
    // One lot outside the branch refuses the whole return, even though the line of kLotA would be
    // fine by itself.
    EXPECT_EQ(lotsRefusal(rules_, returnPayload(Json::array({line(kLotA, "1"), line(kLotB, "1")}))),
              "StateError: Supplier return stock is outside this branch");
    // A missing lot is refused before any found lot's stock is checked.
    EXPECT_EQ(lotsRefusal(rules_, returnPayload(Json::array({line(kLotB, "1"), line(testUuid(1599), "1")}))),
              "StateError: Supplier return lot is not installed on this Main");
}

// The lots' stocks are checked in the catalogue's order of the lots (record key), whatever the
// lines' or the ids' order, and a lot is only its own id's exact text; the same while a lot
// receipt is pending, when the lots are read through the catalogue.
TEST_F(SupplierReturnRulesTest, NamedLotsAreFoundExactlyAndTheirStocksCheckedInTheCataloguesOrder) {
    const std::string outsideStock = kOtherStock;
    const std::string unbatchedStock = testUuid(1533);
    // The two ids differ only in the case of their letters. The upper-case one is installed and
    // the lower-case one is named, so a comparison that ignores case would find a lot here where
    // none may be found.
    const std::string lowerId = "abcdef00-0000-4000-8000-000000001535";
    const std::string upperId = "ABCDEF00-0000-4000-8000-000000001535";
    addReplicaRow(kCheckpoint, "inventory.branch_batch_stocks",
                  Json{{"id", outsideStock}, {"pharmacy_id", scope().pharmacyId()}, {"branch_id", testUuid(1520)},
                       {"manufacturing_batch_id", kBatch}});
    // This stock lies in the right branch, so a refusal caused by it could not be the "outside
    // this branch" one; that text therefore shows which stock was checked first.
    addReplicaRow(kCheckpoint, "inventory.branch_batch_stocks",
                  Json{{"id", unbatchedStock}, {"pharmacy_id", scope().pharmacyId()}, {"branch_id", scope().branchId()},
                       {"manufacturing_batch_id", testUuid(1534)}});
    // The record keys run against the ids: "k1" holds the lot 1532 and "k2" the lot 1531, which
    // the payload names first. Only the order of the record keys reaches the outside stock first.
    addReplicaRow(kCheckpoint, "inventory.inventory_lots", scopedLotRow(testUuid(1532), outsideStock), "k1");
    addReplicaRow(kCheckpoint, "inventory.inventory_lots", scopedLotRow(testUuid(1531), unbatchedStock), "k2");
    addReplicaRow(kCheckpoint, "inventory.inventory_lots", scopedLotRow(upperId, kStock), "k3");

    const Json bothStocks = returnPayload(Json::array({line(testUuid(1531), "1"), line(testUuid(1532), "1")}));
    const Json otherCase = returnPayload(Json::array({line(lowerId, "1")}));
    const auto refusals = [&] {
        return std::vector<std::string>{lotsRefusal(rules_, bothStocks), lotsRefusal(rules_, otherCase)};
    };
    const std::vector<std::string> expected{"StateError: Supplier return stock is outside this branch",
                                            "StateError: Supplier return lot is not installed on this Main"};
    EXPECT_EQ(refusals(), expected) << "installed lots only";

    inJob([&](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        // The receipt inserted below carries this operation's id. Its lot, 1537, is named by no
        // line, so the expected refusals stay the same and just the way the lots are read changes.
        db.prepare("INSERT INTO local_outbox(operation_id,local_sequence,envelope) VALUES(?,'7','{}')")
            .bindText(1, testUuid(1536))
            .run();
        db.prepare("INSERT INTO local_receipt_metadata(kind,id,raw_json,operation_id) "
                   "VALUES('inventory.inventory_lots',?,?,?)")
            .bindText(1, testUuid(1537))
            .bindText(2, WireJson::javascript(scopedLotRow(testUuid(1537), kStock)))
            .bindText(3, testUuid(1536))
            .run();
    });
    EXPECT_EQ(refusals(), expected) << "a lot receipt pending";
}

// The lots are built from their rows' stored texts: a member the text repeats reads as decoding
// the whole row reads it (the last value), as the sale lots read the same row.
TEST_F(SupplierReturnRulesTest, ARepeatedMemberOfALotRowReadsAsTheRowsDecodingReadsIt) {
    std::string text = WireJson::javascript(scopedLotRow(kLotA, kStock));
    // Inserting before the closing brace makes this the last quarantine_projection of the text,
    // after the one that scopedLotRow wrote.
    text.insert(text.size() - 1, R"(,"quarantine_projection":"4.000000")");
    installLotText("k-repeated", kLotA, text);
    // Joins the figures of a lot into one text, so a single comparison covers them all and a
    // failure shows both lots in full.
    const auto figures = [](const FefoLot& lot) {
        return lot.lotId() + " " + lot.physical().toWire() + " " + lot.onHold().toWire() + " " +
               lot.quarantine().toWire() + " " + lot.cost().toWire() + " " + lot.expiry().value_or("none") + " " +
               lot.receivedAt().text();
    };
    const Json payload = returnPayload(Json::array({line(kLotA, "3")}));
    withStore([&](const DirectiveStore& store) {
        const std::vector<FefoLot> acted = rules_.lots(store, payload).acted;
        // The sale lots are read in the same transaction as the return's lots, so both readers see
        // the same rows.
        const std::vector<FefoLot> sold =
            MainSaleLots(store.storage).loadFrom(store.transaction, MainSaleLots::rows(store.transaction), kStock);
        // The sizes are asserted before front() is called, which is undefined on an empty vector.
        ASSERT_EQ(acted.size(), 1u);
        ASSERT_EQ(sold.size(), 1u);
        EXPECT_EQ(acted.front().quarantine().toWire(), "4.000000");
        EXPECT_EQ(figures(acted.front()), figures(sold.front()));
    });
    // The line takes 3 out of the 4 given by the repeated member's last value, so the plan rests
    // on that value too.
    EXPECT_EQ(planOf(rules_, payload).outcome, "APPLIED");
}

// A lot row naming its stock twice is chosen by SQLite's first value and decoded with the last: it is
// refused, not taken for a lot of the other stock, whose stock-before would then leave out its own lot.
TEST_F(SupplierReturnRulesTest, ALotRowNamingItsStockTwiceIsRefused) {
    addStock(kOtherStock, kOtherBatch);
    addLot(kLotA, "10.000000", "0.000000", "6.000000");
    addLot(kLotB, "10.000000", "0.000000", "5.000000", "2025-03-01", kOtherStock);
    const std::string twice = testUuid(1540);
    Json lot = scopedLotRow(twice, kStock);
    // The quarantine of 4 covers the line's quantity of 1, so the refusal below cannot be a matter
    // of shortage.
    lot["quarantine_projection"] = "4.000000";
    // The text now names kStock first and kOtherStock last.
    installLotText("k-twice", twice,
                   withMembers(WireJson::javascript(lot), R"(,"branch_batch_stock_id":")" + kOtherStock + R"(")"));
    const Json payload = returnPayload(Json::array({line(twice, "1")}));
    withStore([&](const DirectiveStore& store) {
        const DirectiveLots lots = rules_.lots(store, payload);
        // lots() itself does not throw: it leaves the row out, and with no lot acted on there are
        // no stocks whose lots to list, though both stocks have one. The refusal comes when the
        // plan is made.
        EXPECT_TRUE(lots.acted.empty());
        EXPECT_TRUE(lots.ofTheirStocks.empty());
    });
    EXPECT_EQ(refusalOf<StateError>([&] { planOf(rules_, payload); }), "Supplier return lot is not installed on this Main");
}

// Such a row beside named lots of both the stocks it names, itself named by none: it is no lot of
// the stock it names last, though the return's lots are all the lots of their stocks.
TEST_F(SupplierReturnRulesTest, AnUnnamedLotRowNamingItsStockTwiceIsNoLotOfItsLastStock) {
    addStock(kOtherStock, kOtherBatch);
    addLot(kLotA, "10.000000", "0.000000", "6.000000");
    addLot(kLotB, "10.000000", "0.000000", "5.000000", "2025-03-01", kOtherStock);
    const std::string twice = testUuid(1541);
    installLotText("k-twice", twice,
                   withMembers(WireJson::javascript(scopedLotRow(twice, kStock)),
                               R"(,"branch_batch_stock_id":")" + kOtherStock + R"(")"));
    // Pairs the stock with the lot, so a lot filed under the wrong stock shows up as well as a
    // surplus one.
    const auto lotsOf = [](const std::vector<FefoLot>& lots) {
        std::vector<std::string> found;
        for (const FefoLot& lot : lots) found.push_back(lot.stockId() + " " + lot.lotId());
        return found;
    };
    const std::vector<std::string> named{kStock + " " + kLotA, kOtherStock + " " + kLotB};
    const Json payload = returnPayload(Json::array({line(kLotA, "1"), line(kLotB, "1")}));
    withStore([&](const DirectiveStore& store) {
        const DirectiveLots lots = rules_.lots(store, payload);
        // Were the odd row taken by its last value, it would appear here as a second lot of
        // kOtherStock.
        EXPECT_EQ(lotsOf(lots.ofTheirStocks), named);
        EXPECT_EQ(lotsOf(lots.acted), named);
    });
    // An unreadable row that the return does not name leaves the return itself free to go ahead.
    EXPECT_EQ(planOf(rules_, payload).outcome, "APPLIED");
}

TEST_F(SupplierReturnRulesTest, ValidatesTheHeaderAndEveryLine) {
    EXPECT_EQ(validation(returnPayload(Json::array({line(kLotA, "1")}))), "accepted");
    // A return holds 1 to 1000 lines: 1000 pass, while 1001 and none are refused with the header's
    // text. The same lot may fill all the lines, since quantities are compared with stock when
    // planning and not here.
    EXPECT_EQ(validation(returnPayload(Json(std::vector<Json>(1000, line(kLotA, "1"))))), "accepted");
    EXPECT_EQ(validation(returnPayload(Json(std::vector<Json>(1001, line(kLotA, "1"))))),
              "Original Human supplier return required");
    EXPECT_EQ(validation(returnPayload(Json::array())), "Original Human supplier return required");
    // The refused texts are a cost with five decimals, a quantity of zero and a quantity with a
    // leading zero; a whole-number cost passes. An id in upper case is refused for its form before
    // it is matched to any lot.
    const std::vector<std::pair<Json, std::string>> lines{
        {line(kLotA, "1", "1.23456"), "Exact supplier return line required"},
        {line(kLotA, "0"), "Exact supplier return line required"},
        {line(kLotA, "01"), "Exact supplier return line required"},
        {line(kLotA, "1", "12"), "accepted"},
        {Json("a line"), "Supplier return line object required"},
        {line("A0000000-0000-4000-8000-000000001501", "1"), "Canonical directive inventory_lot_id required"},
    };
    for (const auto& [given, expected] : lines) {
        EXPECT_EQ(validation(returnPayload(Json::array({given}))), expected) << given.dump();
    }
}

}  // namespace
}  // namespace tovera::test
