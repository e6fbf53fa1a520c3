// The branch's lots near expiry and their shown-marks, over a Main's installed lots.
#include "main_runtime/waste/near_expiry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/directives/directive_fixture.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

// For this day the window runs from 2025-03-11 to 2025-05-10, both included.
constexpr const char* kToday = "2025-03-10";

class MainNearExpiryTest : public DirectiveTest {
protected:
    void SetUp() override {
        DirectiveTest::SetUp();
        // Gives the product a name under both its pharmacy and its central id. Lots of kStock are
        // listed as Calmol 500 through it, while a product without such a row has an empty name.
        addReplicaRow(kCheckpoint, "catalog.product_names",
                      Json{{"pharmacy_product_id", kPharmacyProduct}, {"central_product_id", kProduct},
                           {"name_en", "Calmol 500"}, {"name_ar", "كالمول"}});
    }

    // A lot of the stock (or of `stockId`) with its physical and held quantities.
    Json lot(int n, const Json& expiry, const std::string& precision = "DAY", const std::string& physical = "5.000000",
             const std::string& hold = "0.000000", const std::string& stockId = kStock) {
        // The date passed here is replaced below. The id is testUuid(2000 + n), so n must differ
        // between the lots of a test and stay below 101, where the ids of the extra stocks and
        // batches begin.
        Json row = SeededMainDatabase::lot(testUuid(2000 + n), stockId, "2025-01-01", physical);
        row["pharmacy_id"] = scope().pharmacyId();
        row["branch_id"] = scope().branchId();
        row["effective_expiry_date"] = expiry;
        // The original value is written as precisely as it is known: 2025-03-01 with MONTH becomes
        // 2025-03, a DAY date stays whole, and a lot without an expiry gets null.
        row["original_expiry_value"] = !expiry.is_string()   ? Json(nullptr)
                                       : precision == "MONTH" ? Json(expiry.get<std::string>().substr(0, 7))
                                                              : expiry;
        row["expiry_precision"] = precision;
        row["on_hold_projection"] = hold;
        addReplicaRow(kCheckpoint, "inventory.inventory_lots", row);
        // The baseline repeats the lot's physical quantity, so the available amount follows from
        // the two arguments: 2.5 physical less 1 on hold leaves 1.5.
        inJob([&](StorageTransaction& transaction) {
            transaction.connection()
                .prepare("INSERT INTO stock_baselines(lot_id,quantity) VALUES(?,?)")
                .bindText(1, row.at("id").get<std::string>())
                .bindText(2, physical)
                .run();
        });
        return row;
    }

    std::vector<NearExpiryLot> load(const std::string& today = kToday) {
        // A new object is made for each call, so nothing can be carried over from an earlier load
        // except through storage.
        return runTask(MainNearExpiry(*storage_).load(today));
    }
};

TEST_F(MainNearExpiryTest, TheWindowRunsFromTomorrowToTheSameDayTwoMonthsOn) {
    lot(1, "2025-03-10");                  // sells until today: not near
    lot(2, "2025-03-09");                  // past
    lot(3, "2025-05-10");                  // exactly two months on
    lot(4, "2025-05-11");                  // a day later
    lot(5, "2025-03-01", "MONTH");         // this month, known to the month only
    lot(6, "2025-02-01", "MONTH");         // last month
    lot(7, nullptr, "NONE");               // no expiry
    lot(8, "2025-03-20", "DAY", "5.000000", "5.000000");  // nothing available
    lot(9, "2025-03-11", "DAY", "2.500000", "1.000000");

    const std::vector<NearExpiryLot> lots = load();
    std::vector<std::string> ids;
    for (const NearExpiryLot& each : lots) ids.push_back(each.lotId());
    // Ordered by the last day of sale and not by insertion: 11 March, 31 March, 10 May. The lot
    // known only to the month counts until the month's last day, which is why 2025-03-01 is still
    // ahead of 10 March.
    EXPECT_EQ(ids, (std::vector<std::string>{testUuid(2009), testUuid(2005), testUuid(2003)}));
    ASSERT_EQ(lots.size(), 3u);
    EXPECT_EQ(lots[0].expiresOn(), "2025-03-11");
    EXPECT_EQ(lots[0].daysLeft(), 1);
    EXPECT_EQ(lots[0].available(), "1.500000");
    EXPECT_EQ(lots[0].name(), "Calmol 500");
    EXPECT_EQ(lots[0].nameAr(), "كالمول");
    EXPECT_EQ(lots[0].batch(), "B-1");
    EXPECT_FALSE(lots[0].monthOnly());
    EXPECT_EQ(lots[1].expiresOn(), "2025-03-31");
    EXPECT_EQ(lots[1].daysLeft(), 21);
    EXPECT_TRUE(lots[1].monthOnly());
    // From 10 March: 21 days to the end of March, 30 in April and 10 in May make 61.
    EXPECT_EQ(lots[2].daysLeft(), 61);

    // On the 31st of December the window ends on the 28th of February.
    lot(10, "2026-02-28");
    lot(11, "2026-03-01");
    ids.clear();
    for (const NearExpiryLot& each : load("2025-12-31")) ids.push_back(each.lotId());
    EXPECT_EQ(ids, (std::vector<std::string>{testUuid(2010)}));
}

TEST_F(MainNearExpiryTest, ANewerProjectionMovesALotIntoOrOutOfTheWindow) {
    // Lot 1 starts outside the window and is moved in, lot 2 starts inside and is moved out, and
    // lot 3 has no projection and must stay as installed.
    Json movedIn = lot(1, "2026-01-31");
    Json movedOut = lot(2, "2025-04-01");
    lot(3, "2025-04-02");
    movedIn["effective_expiry_date"] = movedIn["original_expiry_value"] = "2025-03-20";
    movedOut["effective_expiry_date"] = movedOut["original_expiry_value"] = "2026-04-01";
    inJob([&](StorageTransaction& transaction) {
        const LocalDocuments documents(transaction.connection());
        // The loop goes through pointers so that the version is set on the rows themselves. The
        // installed rows stay in place, and version 2 is what lets the projected document win over
        // them.
        for (Json* projected : {&movedIn, &movedOut}) {
            (*projected)["row_version"] = "2";
            documents.put("INVENTORY_LOT", projected->at("id").get<std::string>(), WireJson::javascript(*projected));
        }
    });
    std::vector<std::string> listed;
    for (const NearExpiryLot& each : load()) listed.push_back(each.lotId() + " " + each.expiresOn());
    EXPECT_EQ(listed, (std::vector<std::string>{testUuid(2001) + " 2025-03-20", testUuid(2003) + " 2025-04-02"}));
}

TEST_F(MainNearExpiryTest, LotsOfOneDateGoByNameTheUnnamedFirstAndOtherBranchesNeverShow) {
    const std::string unnamedBatch = testUuid(2101);
    const std::string unnamedStock = testUuid(2102);
    // This batch has no number, and its product 2103 has no names row. The lot must still be
    // listed, with an empty name and no batch.
    addReplicaRow(kCheckpoint, "catalog.manufacturing_batches",
                  Json{{"id", unnamedBatch}, {"product_id", testUuid(2103)}, {"pharmacy_product_id", nullptr},
                       {"local_pharmacy_id", nullptr}, {"batch_number", nullptr}});
    addReplicaRow(kCheckpoint, "inventory.branch_batch_stocks",
                  Json{{"id", unnamedStock}, {"pharmacy_id", scope().pharmacyId()}, {"branch_id", scope().branchId()},
                       {"manufacturing_batch_id", unnamedBatch}, {"row_version", "1"}});
    const std::string foreignStock = testUuid(2104);
    addReplicaRow(kCheckpoint, "inventory.branch_batch_stocks",
                  Json{{"id", foreignStock}, {"pharmacy_id", scope().pharmacyId()}, {"branch_id", testUuid(2105)},
                       {"manufacturing_batch_id", kBatch}, {"row_version", "1"}});
    lot(1, "2025-04-01");
    lot(2, "2025-04-01", "DAY", "5.000000", "0.000000", unnamedStock);
    // The lot row itself carries this branch's id; only its stock belongs to another one, so it is
    // the stock that keeps it out. With its earlier date it would otherwise stand first.
    lot(3, "2025-03-20", "DAY", "5.000000", "0.000000", foreignStock);

    const std::vector<NearExpiryLot> lots = load();
    ASSERT_EQ(lots.size(), 2u);
    // Lot 2 comes before lot 1 although it was added later: the dates are equal, and the empty
    // name sorts ahead of Calmol 500.
    EXPECT_EQ(lots[0].lotId(), testUuid(2002));
    EXPECT_EQ(lots[0].name(), "");
    EXPECT_EQ(lots[0].batch(), std::nullopt);
    EXPECT_EQ(lots[1].lotId(), testUuid(2001));
}

TEST_F(MainNearExpiryTest, AMarkIsWrittenOnceAndANewSellUntilDateNeedsAnother) {
    Json first = lot(1, "2025-04-01");
    lot(2, "2025-04-02");
    MainNearExpiry near(*storage_);
    const std::vector<NearExpiryLot> lots = load();
    ASSERT_EQ(runTask(near.notShown(lots)).size(), 2u);
    // Marked twice on purpose: the second call must neither fail nor add a document, which the
    // query below confirms by finding a single row.
    runTask(near.markShown({lots[0]}));
    runTask(near.markShown({lots[0]}));
    std::vector<NearExpiryLot> fresh = runTask(near.notShown(lots));
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0].lotId(), testUuid(2002));
    inJob([&](StorageTransaction& transaction) {
        auto rows = transaction.connection().prepare(
            "SELECT id,raw_json FROM local_documents WHERE kind='NEAR_EXPIRY_SHOWN'");
        ASSERT_TRUE(rows.step());
        // The sell-until date is part of the document's id. A mark therefore counts for one lot
        // and one date, and 2025-04-05 will not match it.
        EXPECT_EQ(rows.text(0), testUuid(2001) + ":2025-04-01");
        EXPECT_EQ(rows.text(1), R"({"expiry":"2025-04-01"})");
        EXPECT_FALSE(rows.step());
        // The old row is removed before the corrected one is added, so that the lot is not
        // installed twice with two dates. The mark stays where it is.
        transaction.connection()
            .prepare("DELETE FROM local_replica_rows WHERE kind='inventory.inventory_lots' AND raw_json LIKE ?")
            .bindText(1, "%" + testUuid(2001) + "%")
            .run();
    });
    // The lot's expiry is corrected: its reminder is new again.
    first["effective_expiry_date"] = "2025-04-05";
    first["original_expiry_value"] = "2025-04-05";
    addReplicaRow(kCheckpoint, "inventory.inventory_lots", first);
    // Loaded again because the earlier list still holds the old date. Lot 2 was not marked and
    // comes first with 2 April, so the corrected lot is the second.
    fresh = runTask(near.notShown(load()));
    ASSERT_EQ(fresh.size(), 2u);
    EXPECT_EQ(fresh[1].expiresOn(), "2025-04-05");
}

}  // namespace
}  // namespace tovera::test
