/*
 * Checks the expiry report for a fixed day against a seeded Main database and, without a database,
 * how given lots are grouped by status and by Monday week. The fixture replaces the seeded lots
 * with ones placed on both sides of each date limit, then installs them. Tests may lay newer
 * projections or pending receipts over the installed rows before they run the report. Lots are
 * expected in order of expiry date, which is why several checks pick them by position.
 */
#include "main_runtime/reports/main_expiration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/sale_catalogue.h"
#include "main_runtime/sales/sale_lot_rows.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "support/pending_receipt.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

// 2025-03-02 is a Sunday: the report runs from 2025-01-31, "soon" ends on
// 2025-04-02 and the horizon on 2025-05-02.
const std::string kToday = "2025-03-02";
const std::string kNoUnitStock = countedId(0xa, 3);
const std::string kNoUnitBatch = countedId(0xe, 3);

std::string lotId(unsigned long long n) { return countedId(0x60, n); }

// A lot whose expiry is known only to the month. The date must be the first of the month as
// YYYY-MM-DD, because its first seven characters become the original value: "2025-03-01" gives
// "2025-03".
Json monthLot(unsigned long long n, const std::string& firstOfMonth) {
    Json row = SeededMainDatabase::lot(lotId(n), kCentralStock, firstOfMonth, "1.000000");
    row["expiry_precision"] = "MONTH";
    row["original_expiry_value"] = firstOfMonth.substr(0, 7);
    return row;
}

// The quantity is the number of units taken off the lot as expired; several write-offs may name
// the same lot and are then added up.
Json writeOff(unsigned long long n, const std::string& lot, const char* quantity) {
    return Json{{"id", countedId(0x61, n)}, {"inventory_lot_id", lot}, {"expiry_key", "k"},
                {"stock_movement_id", countedId(0x62, n)}, {"effective_business_date", "2025-02-21"},
                {"base_unit_quantity", quantity}};
}

// Gives a status as text, so a failed comparison prints a word instead of an enum value. The final
// return is reached only by a value outside the enumerators.
const char* statusName(ExpiryStatus status) {
    switch (status) {
        case ExpiryStatus::expired: return "expired";
        case ExpiryStatus::atRisk: return "atRisk";
        case ExpiryStatus::expirySoon: return "expirySoon";
    }
    return "?";
}

class MainExpirationTest : public SeededMainTest {
protected:
    void SetUp() override {
        SeededMainTest::SetUp();
        // The records have to be changed before install(), since the installed checkpoint is made
        // from them.
        seed.change([](SaleCatalogueRecords& records) {
            const auto central = [](unsigned long long n, const char* expiry, const char* quantity) {
                return SeededMainDatabase::lot(lotId(n), kCentralStock, expiry, quantity);
            };
            // The lot starts with a date inside the window and then loses it, so only the missing
            // expiry can keep it out of the report.
            Json noExpiry = central(13, "2025-03-10", "1.000000");
            noExpiry["effective_expiry_date"] = nullptr;
            noExpiry["expiry_precision"] = "NONE";
            noExpiry["original_expiry_value"] = nullptr;
            Json own = SeededMainDatabase::lot(lotId(12), kOwnStock, "2025-04-20", "2.500000");
            own["unit_acquisition_cost"] = "2.3333";
            // Assigning replaces the seeded lots, so the counts below depend on these 14 alone.
            // Several sit right at a limit: 2025-01-31 is in and 2025-01-30 out, 2025-04-02 is at
            // risk and 2025-04-03 soon, 2025-05-02 is in and 2025-05-03 out.
            records.kinds["inventory.inventory_lots"] = {
                central(1, "2025-03-02", "5.000000"),  central(2, "2025-04-02", "1.000000"),
                central(3, "2025-04-03", "1.000000"),  central(4, "2025-05-03", "1.000000"),
                central(5, "2025-05-02", "1.000000"),  central(6, "2025-01-31", "1.000000"),
                central(7, "2025-01-30", "1.000000"),  monthLot(8, "2025-03-01"),
                monthLot(9, "2025-02-01"),             central(10, "2025-02-20", "0.000000"),
                central(11, "2025-04-10", "0.000000"), own,
                noExpiry,                              SeededMainDatabase::lot(lotId(14), kNoUnitStock, "2025-03-20",
                                                                               "12.000000")};
            // Lots 10 and 11 both have nothing on hand. Lot 10 is past its expiry and is listed
            // with the 1 + 2 = 3 units written off; lot 11 expires only on 2025-04-10, so its
            // write-off of 4 does not bring it into the report.
            records.kinds["inventory.expiry_write_offs"] = {writeOff(1, lotId(10), "1.000000"),
                                                            writeOff(2, lotId(10), "2.000000"),
                                                            writeOff(3, lotId(11), "4.000000")};
            records.kinds["inventory.purchase_receipts"] = {
                {{"id", countedId(0x63, 1)}, {"supplier_id", nullptr}, {"receipt_number", "PR-7"}}};
            // The receipt line is what ties lot 12 to its receipt and so to the number PR-7.
            records.kinds["inventory.purchase_receipt_lines"] = {
                {{"id", countedId(0x64, 1)}, {"purchase_receipt_id", countedId(0x63, 1)}, {"inventory_lot_id", lotId(12)}}};
            Json batch = SaleCatalogueRecords::centralBatch(kNoUnitBatch);
            // Points the batch at another product, one for which the report finds no base
            // packaging unit. Batch and stock are appended, so the seeded ones the other lots need
            // remain.
            batch["product_id"] = countedId(0xc, 9);
            records.kinds["catalog.manufacturing_batches"].push_back(batch);
            records.kinds["inventory.branch_batch_stocks"].push_back(
                SaleCatalogueRecords::stock(kNoUnitStock, kNoUnitBatch, "9.0000"));
        });
        install();
    }

    // A received row the installed checkpoint does not hold yet, with what the
    // receipt added to its lot when it is one.
    void addPendingReceipt(const std::string& kind, const Json& row, int sequence, const char* lotDelta = nullptr) {
        // The received row and its effect are written in one job and share the operation id and
        // sequence. Ids derive from the sequence, so each call within a test needs a different
        // one.
        inJob([&](StorageTransaction& transaction) {
            SqliteConnection& db = transaction.connection();
            const std::string operation = countedId(0x65, static_cast<unsigned long long>(sequence));
            putPendingReceipt(db, kind, row, operation, sequence);
            // Without a delta only the row is stored, which suits kinds that are not lots. With
            // one, the row's id is taken as the lot id.
            if (lotDelta == nullptr) return;
            db.prepare("INSERT INTO local_effects(effect_id,lot_id,delta,local_sequence,operation_id) VALUES(?,?,?,?,?)")
                .bindText(1, countedId(0x66, static_cast<unsigned long long>(sequence)))
                .bindText(2, row.at("id").get<std::string>())
                .bindText(3, lotDelta)
                .bindText(4, std::to_string(sequence))
                .bindText(5, operation)
                .run();
        });
    }
};

TEST_F(MainExpirationTest, ListsTheLotsOfTheWindowByStatusWithQuantitiesCostAndWeeks) {
    const ExpirationReport report = runTask(mainExpirationReport(*storage_, "Zamalek", kToday));

    struct Row {
        std::string lot;
        std::string expiry;
        std::string status;
        std::string quantity;
        std::string cost;
        std::int64_t daysLeft;
        bool monthOnly;
    };
    std::vector<Row> rows;
    for (const ExpiryLot& lot : report.lots()) {
        rows.push_back({lot.lotId(), lot.expiryDate(), statusName(lot.status()), lot.quantity(), lot.cost().toWire(),
                        lot.daysLeft(), lot.monthOnly()});
    }
    // Today itself counts as expired, with 0 days left. Costs are quantity times unit cost,
    // rounded to two decimals: 5 at 1.50 gives 7.50, and 2.5 at 2.3333 is 5.83325, shown as 5.83.
    // Lot 9 keeps 2025-02-01 because the end of February has already passed.
    const std::vector<Row> expected = {
        {lotId(6), "2025-01-31", "expired", "1", "1.50", -30, false},
        {lotId(9), "2025-02-01", "expired", "1", "1.50", -29, true},
        // Nothing left on hand, but three units written off as expired.
        {lotId(10), "2025-02-20", "expired", "3", "4.50", -10, false},
        {lotId(1), "2025-03-02", "expired", "5", "7.50", 0, false},
        {lotId(14), "2025-03-20", "atRisk", "12", "18.00", 18, false},
        // A month-precision lot stands for the month's last day while that is still ahead.
        {lotId(8), "2025-03-31", "atRisk", "1", "1.50", 29, true},
        {lotId(2), "2025-04-02", "atRisk", "1", "1.50", 31, false},
        {lotId(3), "2025-04-03", "expirySoon", "1", "1.50", 32, false},
        {lotId(12), "2025-04-20", "expirySoon", "2.5", "5.83", 49, false},
        {lotId(5), "2025-05-02", "expirySoon", "1", "1.50", 61, false},
    };
    // Must stop the test on a mismatch, as the loop uses the same position in both lists.
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t at = 0; at < rows.size(); ++at) {
        const Row& got = rows[at];
        const Row& want = expected[at];
        EXPECT_EQ(got.lot, want.lot) << at;
        EXPECT_EQ(got.expiry, want.expiry) << at;
        EXPECT_EQ(got.status, want.status) << at;
        EXPECT_EQ(got.quantity, want.quantity) << at;
        EXPECT_EQ(got.cost, want.cost) << at;
        EXPECT_EQ(got.daysLeft, want.daysLeft) << at;
        EXPECT_EQ(got.monthOnly, want.monthOnly) << at;
    }

    // Position 3 is lot 1, which has no purchase receipt line and therefore no receipt number.
    const ExpiryLot& central = report.lots()[3];
    EXPECT_EQ(central.branchName(), "Zamalek");
    EXPECT_EQ(central.name(), "Calmol");
    EXPECT_EQ(central.unitName(), "TABLET");
    EXPECT_EQ(central.receivedAt(), "2025-01-10");
    EXPECT_FALSE(central.receiptNumber());
    EXPECT_FALSE(central.branchBatchStockId());
    EXPECT_FALSE(central.branchId());
    // Position 8 is lot 12. Its unit name keeps the blanks around it, so the report passes the
    // name on as it is stored.
    const ExpiryLot& own = report.lots()[8];
    EXPECT_EQ(own.name(), "Own cream");
    EXPECT_EQ(own.unitName(), " Jar ");
    EXPECT_EQ(own.receiptNumber(), std::optional<std::string>("PR-7"));
    // A product without a base packaging unit shows no unit.
    EXPECT_EQ(report.lots()[4].unitName(), "");

    // The groups add up to the ten listed lots: 4 + 3 + 3.
    EXPECT_EQ(report.groups().at(ExpiryStatus::expired).lots(), 4);
    EXPECT_EQ(report.groups().at(ExpiryStatus::atRisk).lots(), 3);
    EXPECT_EQ(report.groups().at(ExpiryStatus::expirySoon).lots(), 3);
    // Mondays from the week of 2025-01-31 to the last one not after 2025-05-02.
    ASSERT_EQ(report.weeks().size(), 14u);
    EXPECT_EQ(report.weeks().front().weekStart(), "2025-01-27");
    EXPECT_EQ(report.weeks().back().weekStart(), "2025-04-28");
    // This week runs to 2025-02-02 and holds lots 6 and 9, so its value is 1.50 + 1.50 = 3.00.
    const ExpiryWeek& firstWeek = report.weeks()[0];
    EXPECT_EQ(firstWeek.lots().at(ExpiryStatus::expired), 2);
    EXPECT_EQ(firstWeek.values().at(ExpiryStatus::expired), ReportAmount::parse("3.00"));
    EXPECT_EQ(firstWeek.lots().at(ExpiryStatus::atRisk), 0);
    // A week without lots is still listed and has a zero entry for each status, so a reader may
    // call at() without checking first.
    const ExpiryWeek& quiet = report.weeks()[1];
    for (const ExpiryStatus status : {ExpiryStatus::expired, ExpiryStatus::atRisk, ExpiryStatus::expirySoon}) {
        EXPECT_EQ(quiet.lots().at(status), 0);
        EXPECT_EQ(quiet.values().at(status), ReportAmount::zero());
    }
    // Lot 5 expires on 2025-05-02, a Friday in the week that starts on 2025-04-28.
    EXPECT_EQ(report.weeks().back().lots().at(ExpiryStatus::expirySoon), 1);
}

// The report finds lots by the expiry their installed rows give; a newer
// projection of a lot moves it into or out of the window all the same.
TEST_F(MainExpirationTest, ANewerLotProjectionMovesItsLotIntoOrOutOfTheWindow) {
    const auto projected = [](unsigned long long n, const char* expiry) {
        Json lot = SeededMainDatabase::lot(lotId(n), kCentralStock, expiry, "1.000000");
        // The raised version makes the projection newer than the installed row.
        lot["row_version"] = "2";
        return lot;
    };
    // Lot 4 moves from 2025-05-03, one day past the horizon, to a date within it. Lot 2 moves from
    // 2025-04-02 to the next year and drops out.
    putDocument("INVENTORY_LOT", lotId(4), projected(4, "2025-04-25"));
    putDocument("INVENTORY_LOT", lotId(2), projected(2, "2026-01-31"));
    const ExpirationReport report = runTask(mainExpirationReport(*storage_, "Zamalek", kToday));
    std::vector<std::string> listed;
    for (const ExpiryLot& lot : report.lots()) listed.push_back(lot.lotId() + " " + lot.expiryDate());
    EXPECT_NE(std::find(listed.begin(), listed.end(), lotId(4) + " 2025-04-25"), listed.end());
    EXPECT_EQ(std::find_if(listed.begin(), listed.end(), [](const std::string& lot) { return lot.starts_with(lotId(2)); }),
              listed.end());
    // One lot in and one out leaves the count at ten.
    EXPECT_EQ(listed.size(), 10u);
}

// The report names its lots from the lot rows it has read already, which holds
// only while the catalogue lays nothing over installed lot rows: its other
// overlays (receipts of other kinds, newer lot projections) leave them alone.
TEST_F(MainExpirationTest, WithoutAPendingLotReceiptTheCatalogueLotRowsAreTheInstalledOnes) {
    Json stock = SaleCatalogueRecords::stock(kOwnStock, kOwnBatch, "99.0000");
    addPendingReceipt("inventory.branch_batch_stocks", stock, 1);
    addPendingReceipt("inventory.purchase_receipts",
                      {{"id", countedId(0x63, 2)}, {"supplier_id", nullptr}, {"receipt_number", "PR-8"}}, 2);
    // Changes the expiry of lot 4 in a projection only, so the comparison below would fail if the
    // catalogue took lot rows from projections.
    Json projection = SeededMainDatabase::lot(lotId(4), kCentralStock, "2025-04-25", "1.000000");
    projection["row_version"] = "2";
    putDocument("INVENTORY_LOT", lotId(4), projection);

    inJob([&](StorageTransaction& transaction) {
        // The widest range returns each lot that has an expiry: 13 of the 14, without the one
        // whose date is null.
        const std::vector<Json> installed = installedLotRowsExpiring(transaction, "0000-01-01", "9999-12-31");
        ASSERT_TRUE(saleLotRowsAmong(transaction, installed));
        std::vector<std::string> ids;
        for (const Json& row : installed) ids.push_back(row.at("id").get<std::string>());
        ASSERT_EQ(ids.size(), 13u);
        // Read within the same transaction as the installed rows, so both sides see one state of
        // the database. The rows must match in content and in order.
        const SaleCatalogueSnapshot snapshot = LocalSaleCatalogue(*storage_).snapshotInTransaction(transaction);
        EXPECT_EQ(snapshot.recordsById("inventory.inventory_lots", ids), installed);
    });
}

TEST_F(MainExpirationTest, APendingLotReceiptIsListedFromItsReceivedRow) {
    // The received row itself says zero on hand; the 3 units come from the effect stored with it.
    // A report that read only the row would list no quantity.
    Json received = SeededMainDatabase::lot(lotId(20), kOwnStock, "2025-03-01", "0.000000");
    received["expiry_precision"] = "MONTH";
    received["original_expiry_value"] = "2025-03";
    received["received_at"] = "2025-02-27T09:00:00Z";
    addPendingReceipt("inventory.inventory_lots", received, 1, "3.000000");

    const ExpirationReport report = runTask(mainExpirationReport(*storage_, "Zamalek", kToday));
    // The ten installed lots plus the pending one.
    ASSERT_EQ(report.lots().size(), 11u);
    const auto listed = std::find_if(report.lots().begin(), report.lots().end(),
                                     [](const ExpiryLot& lot) { return lot.lotId() == lotId(20); });
    ASSERT_NE(listed, report.lots().end());
    // The row says 2025-03-01, which is already past, but with month precision the lot lasts until
    // the 31st and is at risk, not expired.
    EXPECT_EQ(listed->expiryDate(), "2025-03-31");
    EXPECT_EQ(listed->status(), ExpiryStatus::atRisk);
    EXPECT_EQ(listed->quantity(), "3");
    // 3 units at 1.50 each.
    EXPECT_EQ(listed->cost(), ReportAmount::parse("4.50"));
    EXPECT_EQ(listed->receivedAt(), "2025-02-27");
    EXPECT_TRUE(listed->monthOnly());
    EXPECT_EQ(listed->name(), "Own cream");
    EXPECT_EQ(listed->unitName(), " Jar ");
    // The installed lots keep their own rows beside it.
    EXPECT_EQ(report.lots()[3].name(), "Calmol");
    EXPECT_EQ(report.lots()[3].unitName(), "TABLET");
    EXPECT_EQ(report.groups().at(ExpiryStatus::atRisk).lots(), 4);
}

// Builds a lot with the given status and cost and fixed values for the rest. Days left is always
// 0, whatever the date, so the grouping has to go by the status it is handed.
ExpiryLot lotExpiring(const std::string& expiry, ExpiryStatus status, const char* cost) {
    return ExpiryLot(std::nullopt, std::nullopt, "lot-" + expiry, "B", "N", "U", "1", "2025-01-01", expiry, std::nullopt,
                     std::nullopt, ReportAmount::parse(cost), false, 0, status);
}

TEST(ExpirationOfTest, WeeksStartOnMondaysAndALotOutsideThemCountsOnlyInItsStatus) {
    // Both limits are Mondays, and the week of the last one is included. That week ends on
    // 2024-03-17, so the lot of the 18th falls just outside.
    const ExpirationReport report =
        expirationOf("2024-02-26", "2024-03-11",
                     {lotExpiring("2024-02-29", ExpiryStatus::expired, "2.00"),
                      lotExpiring("2024-03-03", ExpiryStatus::atRisk, "3.00"),
                      lotExpiring("2024-03-18", ExpiryStatus::expirySoon, "4.00")});
    std::vector<std::string> starts;
    for (const ExpiryWeek& week : report.weeks()) starts.push_back(week.weekStart());
    EXPECT_EQ(starts, (std::vector<std::string>{"2024-02-26", "2024-03-04", "2024-03-11"}));
    // Sunday the 3rd belongs to the week of Monday the 26th.
    EXPECT_EQ(report.weeks()[0].values().at(ExpiryStatus::atRisk), ReportAmount::parse("3.00"));
    // Two lots share this week but are counted under their own statuses, even though a month ends
    // between their dates.
    EXPECT_EQ(report.weeks()[0].lots().at(ExpiryStatus::expired), 1);
    EXPECT_EQ(report.weeks()[2].lots().at(ExpiryStatus::expirySoon), 0);
    // The lot beyond the last week appears in no week, yet it still counts in its status group and
    // stays in the list of lots.
    EXPECT_EQ(report.groups().at(ExpiryStatus::expirySoon).lots(), 1);
    EXPECT_EQ(report.lots().size(), 3u);
}

}  // namespace
}  // namespace tovera::test
