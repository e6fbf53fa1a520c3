/*
 * Checks CountAdjustment in two stages: constructing it from a JSON payload judges the payload's
 * shape alone, and commit() compares it with the stock held in local storage before writing. The
 * builders at the top produce a consistent count against an expected quantity of 5, and the tests
 * change one part at a time. Commit tests run on a fixture that seeds a checkpoint whose lot also
 * holds 5, so the payload and storage agree unless a test moves one of them. Outcomes are compared
 * as text: the refusal message, or "accepted" or "committed".
 */
#include "main_runtime/counts/count_adjustment.h"

#include <gtest/gtest.h>

#include "main_runtime/counts/count_fixtures.h"
#include "main_runtime/sample_commands.h"
#include "main_runtime/write/main_transaction.h"
#include "main_runtime/write_path_fixture.h"
#include "protocol/core/failures.h"
#include "protocol/core/wire_json.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;
using test::NamedMutation;
using test::testUuid;

// The builders and the seeded rows share these ids, so a payload finds its stock and lot by them.
// kNewLot has no seeded row; it stands for a lot that the count itself creates.
const std::string kCheckpoint = testUuid(670000);
const std::string kCount = testUuid(670001);
const std::string kStock = testUuid(670002);
const std::string kBatch = testUuid(670003);
const std::string kCentral = testUuid(670004);
const std::string kProduct = testUuid(670005);
const std::string kLot = testUuid(670006);
const std::string kNewLot = testUuid(670007);
const std::string kLine = testUuid(670008);

// Each n gives its own allocation and movement ids. The two ranges start 1000 apart, so a long run
// must not make them meet: n from 10 to 1009 uses 671010 to 672009 for ids and 672010 to 673009
// for movements. Only kNewLot sets is_new_lot; a test that uses another fresh lot has to set the
// flag itself.
Json allocation(int n, const std::string& direction, const std::string& quantity, const std::string& lot = kLot) {
    return {{"id", testUuid(671000 + n)},
            {"stock_count_line_id", kLine},
            {"movement_id", testUuid(672000 + n)},
            {"branch_batch_stock_id", kStock},
            {"inventory_lot_id", lot},
            {"direction", direction},
            {"is_new_lot", lot == kNewLot},
            {"allocated_base_quantity", quantity},
            {"unit_acquisition_cost", "1.5"},
            {"effective_expiry_date", "2030-01-31"},
            {"expiry_precision", "DAY"},
            {"original_expiry_value", "2030-01-31"}};
}

// Expected 5 on the stock's one lot, counted `counted`.
Json payload(const std::string& counted, Json allocations) {
    // Subtracting in units keeps the variance exact and signed: counted "3" gives -2 and "7" gives
    // 2. The allocations passed in must add up to that amount in the matching direction, since
    // nothing here adjusts them.
    const Quantity variance = Quantity::fromUnits(Quantity(counted).units() - Quantity("5").units());
    return {{"count_id", kCount},
            {"lines", Json::array({{{"id", kLine},
                                    {"branch_batch_stock_id", kStock},
                                    {"expected_base_quantity_snapshot", "5.000000"},
                                    {"counted_base_quantity", counted},
                                    {"variance_base_quantity", variance.toWire()},
                                    {"line_status", counted == "0" ? "COUNTED_ZERO" : "COUNTED_POSITIVE"}}})},
            {"allocations", std::move(allocations)}};
}

TEST(CountAdjustmentTest, ChecksThePayloadsShape) {
    // Counting 3 against 5 leaves a variance of -2, which the two OUT allocations cover as 1.5 +
    // 0.5. Having two of them lets the faults below repeat a movement or break the sum.
    const Json valid = payload("3", Json::array({allocation(1, "OUT", "1.5"), allocation(2, "OUT", "0.5")}));
    EXPECT_EQ(formatRefusal([&] { CountAdjustment{valid}; }), "accepted");
    // Each entry breaks one rule and names the message expected for it. For "sum", 1.5 + 0.4 makes
    // 1.9 where 2 is needed; for "orphan", the added allocation points at a line id that the
    // payload doesn't contain.
    const std::vector<NamedMutation> faults = {
        {"no arrays", [](Json& p) { p.erase("allocations"); }, "Invalid Count adjustment arrays"},
        {"repeated line", [](Json& p) { p["lines"].push_back(p["lines"][0]); }, "Duplicate Count adjustment line"},
        {"variance", [](Json& p) { p["lines"][0]["variance_base_quantity"] = "-1"; }, "Count target and exact variance differ"},
        {"status", [](Json& p) { p["lines"][0]["line_status"] = "COUNTED_ZERO"; }, "Count target and exact variance differ"},
        {"direction", [](Json& p) { p["allocations"][0]["direction"] = "IN"; }, "Count allocation lineage/direction differs"},
        {"new lot out", [](Json& p) { p["allocations"][0]["is_new_lot"] = true; }, "Count allocation lineage/direction differs"},
        {"same movement", [](Json& p) { p["allocations"][1]["movement_id"] = p["allocations"][0]["movement_id"]; },
         "Count allocation lineage/direction differs"},
        {"cost", [](Json& p) { p["allocations"][0]["unit_acquisition_cost"] = "-1"; }, "Invalid Count allocation amount/cost"},
        {"sum", [](Json& p) { p["allocations"][1]["allocated_base_quantity"] = "0.4"; },
         "Count allocations do not replace exact target"},
        {"orphan", [](Json& p) { p["allocations"].push_back(allocation(3, "OUT", "1")), p["allocations"][2]["stock_count_line_id"] = testUuid(1); },
         "Count has orphan allocations"},
        {"expiry", [](Json& p) { p["allocations"][0]["expiry_precision"] = "NONE"; }, "Stock with no expiry has no date"},
    };
    for (const NamedMutation& fault : faults) {
        // A fresh copy for each fault keeps one mutation from leaking into the next.
        Json changed = valid;
        fault.mutate(changed);
        EXPECT_EQ(formatRefusal([&] { CountAdjustment{changed}; }), fault.expected) << fault.fault;
    }
    // 1005 counted against 5 needs exactly 1000 allocations of 1, so the payload at the size limit
    // is also consistent in its sum.
    Json most = payload("1005", Json::array());
    for (int n = 0; n < 1000; ++n) most["allocations"].push_back(allocation(10 + n, "IN", "1"));
    EXPECT_EQ(formatRefusal([&] { CountAdjustment{most}; }), "accepted");
    // The 1001st allocation also breaks the sum, yet the array message is expected, so the size
    // has to be checked before the totals.
    most["allocations"].push_back(allocation(5000, "IN", "1"));
    EXPECT_EQ(formatRefusal([&] { CountAdjustment{most}; }), "Invalid Count adjustment arrays");
}

class CountAdjustmentCommitTest : public test::WritePathTest {
protected:
    void SetUp() override {
        WritePathTest::SetUp();
        installCheckpoint(kCheckpoint, WireJson::javascript(test::sealedManifest(scope(), kCheckpoint, testUuid(670010),
                                                                               testUuid(670011), 0, "0")));
        const MainStoreScope s = scope();
        // These rows form a chain: the stock names its batch, the batch a central product, the
        // pharmacy product that same central product, and the initialization the pharmacy product.
        // Removing the last link makes a commit fail, as a later test shows.
        addReplicaRow(kCheckpoint, "inventory.branch_batch_stocks",
                      {{"id", kStock}, {"pharmacy_id", s.pharmacyId()}, {"branch_id", s.branchId()},
                       {"manufacturing_batch_id", kBatch}});
        addReplicaRow(kCheckpoint, "catalog.manufacturing_batches",
                      {{"id", kBatch}, {"catalog_scope", "CENTRAL"}, {"product_id", kCentral}});
        addReplicaRow(kCheckpoint, "catalog.pharmacy_products",
                      {{"id", kProduct}, {"product_id", kCentral}, {"pharmacy_id", s.pharmacyId()}});
        addReplicaRow(kCheckpoint, "inventory.item_initializations",
                      {{"id", testUuid(670009)}, {"pharmacy_product_id", kProduct}, {"pharmacy_id", s.pharmacyId()},
                       {"branch_id", s.branchId()}});
        // With 1 of the 5 on hold, 4 can be deducted. The cost is "1.5000" here and "1.5" in the
        // allocations, so commits succeed only if costs are compared by value and not as text.
        addReplicaRow(kCheckpoint, "inventory.inventory_lots",
                      {{"id", kLot}, {"branch_batch_stock_id", kStock}, {"effective_expiry_date", "2030-01-31"},
                       {"expiry_precision", "DAY"}, {"original_expiry_value", "2030-01-31"},
                       {"unit_acquisition_cost", "1.5000"}, {"on_hold_projection", "1.000000"},
                       {"quarantine_projection", "0.000000"}, {"received_at", "2025-01-10T08:00:00Z"}});
        // Must equal the expected quantity that payload() writes, or commits would be refused for
        // a changed snapshot.
        exec("INSERT INTO stock_baselines VALUES('" + kLot + "','5.000000')");
    }

    // The state error of the commit, or "committed".
    std::string commit(const Json& body) {
        // Built outside the try, so a malformed payload isn't reported as a state error from the
        // commit.
        const CountAdjustment adjustment(body);
        try {
            test::inCommandApplication(*storage_, [&](const MainTransaction& transaction) {
                adjustment.commit(transaction, *storage_, testUuid(679999));
            });
        } catch (const StateError& failure) {
            return failure.message();
        }
        return "committed";
    }
};

TEST_F(CountAdjustmentCommitTest, WritesOneEffectAndLotDocumentPerAllocation) {
    // The variance of 2 is split between the existing lot and a new one, so both kinds of
    // allocation go through one commit.
    ASSERT_EQ(commit(payload("7", Json::array({allocation(1, "IN", "1"), allocation(2, "IN", "1", kNewLot)}))),
              "committed");
    EXPECT_EQ(count("SELECT count(*) FROM local_effects WHERE delta='1.000000'"), 2);
    EXPECT_EQ(scalar("SELECT json_extract(raw_json,'$.count_id')||'|'||json_extract(raw_json,'$.command_id')||'|'||"
                     "json_extract(raw_json,'$.movement_id') FROM local_documents WHERE kind='COUNT_ALLOCATION_LOT' "
                     "AND id='" + kNewLot + "'"),
              kCount + "|" + testUuid(679999) + "|" + testUuid(672002));
    // The lot now holds 6: the same snapshot no longer matches.
    EXPECT_EQ(commit(payload("5", Json::array())), "Local Count snapshot changed");
}

TEST_F(CountAdjustmentCommitTest, ALotDocumentIsTheCountsMembersThenTheAllocations) {
    struct Shape {
        const char* name;
        std::function<void(Json&)> mutate;
    };
    // The count's members come first unless the allocation names one of them or an index key.
    const std::vector<Shape> shapes = {
        {"plain", [](Json&) {}},
        {"its own count id", [](Json& a) { a["count_id"] = testUuid(674100); }},
        {"an index key", [](Json& a) { a["7"] = "seven"; }},
    };
    int n = 0;
    for (const Shape& shape : shapes) {
        // A new lot for each shape leaves kLot at 5, so the same snapshot holds for every commit,
        // and avoids the refusal for a new lot that already has stock.
        const std::string lot = testUuid(674000 + ++n);
        Json counted = allocation(10 + n, "IN", "1", lot);
        counted["is_new_lot"] = true;
        shape.mutate(counted);
        ASSERT_EQ(commit(payload("6", Json::array({counted}))), "committed") << shape.name;
        Json expected = {{"pharmacy_id", scope().pharmacyId()}, {"branch_id", scope().branchId()},
                         {"count_id", kCount}, {"command_id", testUuid(679999)}};
        // Assigning by key lets the allocation win over the count's members: in the second shape
        // count_id becomes 674100's id instead of kCount. The stored text is compared whole, so
        // member order matters as well as values.
        for (const auto& [key, value] : counted.items()) expected[key] = value;
        EXPECT_EQ(scalar("SELECT raw_json FROM local_documents WHERE kind='COUNT_ALLOCATION_LOT' AND id='" + lot + "'"),
                  WireJson::javascript(expected))
            << shape.name;
    }
}

TEST_F(CountAdjustmentCommitTest, RefusesWhatTheMainsStockNoLongerAllowsAndWritesNothing) {
    struct Case {
        const char* name;
        Json body;
        std::function<void()> arrange;
        const char* expected;
    };
    Json otherCost = allocation(1, "OUT", "1");
    otherCost["unit_acquisition_cost"] = "1.51";
    // What a case arranges stays in storage for those after it, so the deletion of the
    // initialization comes last, where it can't affect another case.
    const std::vector<Case> cases = {
        // 5 on hand, 1 on hold: two deductions of 2.5 are checked together.
        {"two deductions", payload("0", Json::array({allocation(1, "OUT", "2.5"), allocation(2, "OUT", "2.5")})), {},
         "Count deduction exceeds currently available stock"},
        {"cost", payload("4", Json::array({otherCost})), {}, "Count lot provenance changed"},
        {"new lot with stock", payload("6", Json::array({allocation(1, "IN", "1", kNewLot)})),
         [this] { exec("INSERT INTO stock_baselines VALUES('" + kNewLot + "','1.000000')"); },
         "New Count lot already has stock"},
        {"never initialized", payload("5", Json::array()),
         [this] { exec("DELETE FROM local_replica_rows WHERE kind='inventory.item_initializations'"); },
         "Count item requires existing initialization evidence"},
    };
    for (const Case& c : cases) {
        // Cases that need no preparation carry an empty function, and calling one would throw.
        if (c.arrange) c.arrange();
        EXPECT_EQ(commit(c.body), c.expected) << c.name;
    }
    // Checked once after all the cases, so a write left behind by any of the refused commits would
    // show up here.
    EXPECT_EQ(count("SELECT count(*) FROM local_effects"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM local_documents WHERE kind='COUNT_ALLOCATION_LOT'"), 0);
}

TEST_F(CountAdjustmentCommitTest, ADeductionLeavesWhatLocalHoldsAndQuarantinesKeep) {
    // 5 on hand and 1 on hold in the checkpoint; since then a transfer held 2 more here and a recall quarantined 1.
    test::inCommandApplication(*storage_, [](const MainTransaction& transaction) {
        // Available stock is now 5 - 1 - 2 - 1 = 1. The quantity on hand stays 5, so the payload's
        // snapshot still matches and only the deduction limit is tested.
        transaction.addBucketEffect(Quantity("2"), testUuid(673001), kLot, Quantity("1"));
    });
    EXPECT_EQ(commit(payload("3", Json::array({allocation(1, "OUT", "2")}))),
              "Count deduction exceeds currently available stock");
    // Takes exactly the 1 that is left, showing that the limit itself is allowed and that the
    // refused attempt before it used nothing up.
    EXPECT_EQ(commit(payload("4", Json::array({allocation(1, "OUT", "1")}))), "committed");
}

}  // namespace
}  // namespace tovera
