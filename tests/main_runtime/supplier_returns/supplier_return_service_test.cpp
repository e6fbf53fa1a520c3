/*
 * Runs the supplier return service against a seeded database, from search to submitted return to
 * history. Most tests search a batch, draft lines on it and submit them, then compare the returned
 * record with what storage holds: the kept document, the outbox and the rooms left in the lots. A
 * batch is a snapshot of the moment it was searched, and several tests reuse an old one on purpose
 * to meet changed stock. Return numbering is tested apart, on replica rows written by hand.
 */
#include "main_runtime/supplier_returns/supplier_return_service.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/supplier_returns/supplier_return_fixture.h"
#include "main_runtime/supplier_returns/supplier_return_number.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

// Lot id to "<available>/<quarantine>" of every batch found.
std::map<std::string, std::string> roomsOf(const std::vector<ReturnableBatch>& batches) {
    // The batches are flattened, so the size of the result counts lots and not batches.
    std::map<std::string, std::string> rooms;
    for (const ReturnableBatch& batch : batches) {
        for (const ReturnableLot& lot : batch.lots()) {
            rooms[lot.inventoryLotId()] = lot.available().toWire() + "/" + lot.quarantine().toWire();
        }
    }
    return rooms;
}

// Only SupplierReturnRefused becomes text; another exception passes through and fails the test.
std::string refusalCode(const std::function<void()>& step) {
    try {
        step();
    } catch (const SupplierReturnRefused& refused) {
        return refused.code() + ": " + refused.message();
    }
    return "accepted";
}

using SupplierReturnServiceTest = SupplierReturnTest;

TEST_F(SupplierReturnServiceTest, SearchListsOneBatchPerStockAndSupplierOfBoughtLotsOnly) {
    const std::vector<ReturnableBatch> all = search();
    ASSERT_EQ(all.size(), 2u);
    // Same product: the earlier expiry first; the own stock was bought from no one.
    EXPECT_EQ(all[0].key(), kCentralStock + "/" + kNileSupplier);
    EXPECT_EQ(all[0].supplierName(), "Nile Pharma");
    // Delta's display name is null in the fixture, so this is its legal name.
    EXPECT_EQ(all[1].supplierName(), "Delta Drugs");
    EXPECT_EQ(all[0].productKind(), "CENTRAL");
    EXPECT_EQ(all[0].productId(), kCentralProduct);
    EXPECT_EQ(all[0].productName(), "Calmol");
    EXPECT_EQ(all[0].batchNumber(), "CAL-7");
    // A lot with nothing available but some quarantine is listed.
    EXPECT_EQ(roomsOf(all), (std::map<std::string, std::string>{{kNileLot, "20.000000/0.000000"},
                                                                 {kQuarantineLot, "0.000000/5.000000"},
                                                                 {kDeltaLot, "10.000000/0.000000"}}));

    // One lot, since Delta supplied a single one.
    EXPECT_EQ(roomsOf(search("", kDeltaSupplier)).size(), 1u);
    // The query is matched without its outer spaces and without regard to case, against the
    // product name in the first and the batch number in the second.
    for (const char* query : {"  CALMOL ", "cal-7"}) EXPECT_EQ(search(query).size(), 2u) << query;
    EXPECT_TRUE(search("cream").empty());
}

TEST_F(SupplierReturnServiceTest, UnitsOfTheBatchProductComeLargestFirst) {
    std::vector<std::string> units;
    // The factor is the number of base units in one unit: a BOX holds 20 tablets, a STRIP 10.
    for (const ReturnUnit& unit : runTask(service_->units(nileBatch()))) {
        units.push_back(unit.name() + " " + unit.factor().toWire());
    }
    EXPECT_EQ(units, (std::vector<std::string>{"BOX 20.000000", "STRIP 10.000000", "TABLET 1.000000"}));
}

TEST_F(SupplierReturnServiceTest, AReturnTakesItsPiecesOutOfTheirBucketsWithItsNumberAndDocument) {
    const ReturnableBatch batch = nileBatch();
    // The spaces test trimming: " 1 " is kept as "1" and blank notes as no notes. One STRIP of
    // factor 10 takes 10 pieces from the available lot; 5 TABLET of factor 1 empty the quarantine
    // lot.
    const SupplierReturnRecord record =
        submit(countedId(0x75, 1), draft({line(batch, false, "STRIP", " 1 "), line(batch, true, "TABLET", "5")}, "  "));
    EXPECT_EQ(record.number(), "MAIN-SR-20250301-0001");
    EXPECT_EQ(record.supplierName(), "Nile Pharma");
    EXPECT_EQ(record.notes(), std::nullopt);
    ASSERT_EQ(record.lines().size(), 2u);
    EXPECT_EQ(record.lines()[0].quantity(), "1");
    EXPECT_TRUE(record.lines()[1].fromQuarantine());
    // 10 at 1.5000 and 5 at 2.0000.
    EXPECT_EQ(record.lines()[0].total().toWire(), "15.0000");
    EXPECT_EQ(record.lines()[1].total().toWire(), "10.0000");
    EXPECT_EQ(record.totalCost().toWire(), "25.0000");

    // The kept document and the newest outbox entry describe the same return and are tied by the
    // operation id.
    const Json kept = document("MAIN_LOCAL_SUPPLIER_RETURN", record.id()).value();
    const OperationEnvelope envelope = runTask(storage_->outbox()).back();
    EXPECT_EQ(kept["operation_id"], envelope.id());
    EXPECT_EQ(kept["number"], record.number());
    const Json application = envelope.payload();
    EXPECT_EQ(envelope.operation().operationType(), "SUPPLIER_RETURN");
    EXPECT_EQ(application["supplier_return_id"], record.id());
    // Absent notes are sent as an explicit null.
    EXPECT_TRUE(application["notes"].is_null());
    ASSERT_EQ(application["lines"].size(), 2u);
    EXPECT_EQ(application["lines"][0]["inventory_lot_id"], kNileLot);
    EXPECT_EQ(application["lines"][0]["from_bucket"], "AVAILABLE");
    // The payload speaks in base units, 1 STRIP x 10, while the record above keeps the quantity as
    // entered.
    EXPECT_EQ(application["lines"][0]["base_unit_quantity"], "10.000000");
    EXPECT_EQ(application["lines"][1]["from_bucket"], "QUARANTINE");
    EXPECT_EQ(application["lines"][1]["unit_cost_snapshot"], "2.0000");

    // The quarantine lot is empty now, so no longer listed; the next return of the day is 0002.
    EXPECT_EQ(roomsOf(search("", kNileSupplier)), (std::map<std::string, std::string>{{kNileLot, "10.000000/0.000000"}}));
    // The batch is searched again because the first return left 10 of its 20 available.
    EXPECT_EQ(submit(countedId(0x75, 2), draft({line(nileBatch(), false, "TABLET", "1")})).number(),
              "MAIN-SR-20250301-0002");
}

TEST_F(SupplierReturnServiceTest, ARetryAnswersTheRecordedReturnAndADifferentOneUnderItsRequestConflicts) {
    const ReturnableBatch batch = nileBatch();
    const SupplierReturnDraft first = draft({line(batch, false, "TABLET", "4")}, "damaged");
    const SupplierReturnRecord recorded = submit(countedId(0x75, 1), first);
    // Later checks compare with this count, so entries that the fixture may have queued do not
    // matter.
    const std::int64_t sent = outboxSize();

    // The answer was lost: the same return asked again is the recorded one, not a second.
    const SupplierReturnRecord retried = submit(countedId(0x75, 1), first);
    EXPECT_EQ(retried.id(), recorded.id());
    EXPECT_EQ(retried.number(), recorded.number());
    EXPECT_EQ(outboxSize(), sent);

    // Only the quantity differs, 5 for 4, which is enough to make it another intent under the same
    // request id.
    const SupplierReturnDraft other = draft({line(batch, false, "TABLET", "5")}, "damaged");
    EXPECT_THROW(submit(countedId(0x75, 1), other), RequestIntentConflict);
    EXPECT_EQ(outboxSize(), sent);
}

TEST_F(SupplierReturnServiceTest, RefusedReturnsWriteNothing) {
    const ReturnableBatch batch = nileBatch();
    const std::int64_t before = outboxSize();
    EXPECT_EQ(refusalCode([&] { submit(countedId(0x75, 1), draft({})); }), "NO_LINES: Add at least one line.");
    // One BOX is 20 pieces and quarantine holds 5.
    EXPECT_EQ(refusalCode([&] { submit(countedId(0x75, 2), draft({line(batch, true, "BOX", "1")})); }),
              "NOT_ENOUGH_STOCK: More than quarantine holds for Calmol.");
    // A zero quantity is refused under the same code as one that is too large.
    EXPECT_EQ(refusalCode([&] { submit(countedId(0x75, 3), draft({line(batch, false, "TABLET", "0")})); }),
              "NOT_ENOUGH_STOCK: More than available stock holds for Calmol.");
    // Each line fits the lot alone; together they take it twice.
    EXPECT_EQ(refusalCode([&] {
                  // 15 is within the 20 of the searched batch, so each line passes by itself; the
                  // sum of 30 fails against the stock, hence the other code.
                  submit(countedId(0x75, 4),
                         draft({line(batch, false, "TABLET", "15"), line(batch, false, "TABLET", "15")}));
              }),
              "STOCK_CHANGED: Stock of Calmol changed; search again.");
    EXPECT_EQ(outboxSize(), before);

    // A search that no longer holds: another return took the stock since.
    submit(countedId(0x75, 5), draft({line(batch, false, "TABLET", "15")}));
    // The old batch still shows 20 available, but 20 - 15 leaves 5, less than the 10 asked for.
    EXPECT_EQ(refusalCode([&] { submit(countedId(0x75, 6), draft({line(batch, false, "TABLET", "10")})); }),
              "STOCK_CHANGED: Stock of Calmol changed; search again.");
    // The one accepted return is the only addition.
    EXPECT_EQ(outboxSize(), before + 1);
}

// The rows cover, in order: no numbers yet, a larger counter on another date that is ignored,
// growth past four digits, a new day starting at 1, and numbers that do not count because the
// counter is not numeric or the prefix differs.
TEST_F(SupplierReturnServiceTest, NumbersFollowTheLargestCounterOfTheirPrefix) {
    struct Row {
        std::vector<std::string> numbers;
        std::string date;
        std::string expected;
    };
    const std::vector<Row> rows{
        {{}, "2025-03-01", "MAIN-SR-20250301-0001"},
        {{"MAIN-SR-20250301-0007", "MAIN-SR-20250228-0042"}, "2025-03-01", "MAIN-SR-20250301-0008"},
        {{"MAIN-SR-20250301-9999"}, "2025-03-01", "MAIN-SR-20250301-10000"},
        {{"MAIN-SR-20250301-0007"}, "2025-03-02", "MAIN-SR-20250302-0001"},
        {{"MAIN-SR-20250301-x7", "CAI01-SR-20250301-0005"}, "2025-03-01", "MAIN-SR-20250301-0001"},
    };
    int key = 0;
    for (const Row& row : rows) {
        // Removes the numbers of the previous row, so each row is judged by its own list.
        inJob([](StorageTransaction& transaction) {
            transaction.connection().exec("DELETE FROM local_replica_rows WHERE kind='inventory.supplier_returns'");
        });
        // The key keeps counting across rows, so no replica id is used twice.
        for (const std::string& number : row.numbers) {
            addReplicaRow(kCheckpoint, "inventory.supplier_returns",
                          Json{{"id", countedId(0x76, ++key)}, {"return_number", number}});
        }
        // The snapshot and the next number are taken in the same read transaction, so both see the
        // same stored returns.
        const std::string next = runTask(storage_->read([this, date = row.date](StorageTransaction& transaction) {
            const SaleCatalogueSnapshot snapshot = LocalSaleCatalogue(*storage_).snapshotInTransaction(transaction);
            return nextSupplierReturnNumber(transaction, snapshot, date);
        }));
        EXPECT_EQ(next, row.expected) << row.date << " after " << row.numbers.size();
    }
}

TEST_F(SupplierReturnServiceTest, HistoryShowsEachReturnWithItsUploadStateNewestFirst) {
    const ReturnableBatch batch = nileBatch();
    const SupplierReturnRecord first = submit(countedId(0x75, 1), draft({line(batch, false, "TABLET", "1")}));
    // Must be read before the second submit, while the first return is still the last outbox
    // entry.
    const std::string firstOperation = runTask(storage_->outbox()).back().id();
    // Five minutes later, so that the two returns have different times for the history to order
    // by.
    clock_->set("2025-03-01T10:05:00Z");
    const SupplierReturnRecord second = submit(countedId(0x75, 2), draft({line(batch, false, "TABLET", "1")}));
    const std::string secondOperation = runTask(storage_->outbox()).back().id();

    // "none" would show a record that carries no upload state.
    auto states = [this] {
        std::vector<std::string> shown;
        for (const SupplierReturnRecord& record : runTask(service_->history())) {
            shown.push_back(record.number() + " " + record.syncState().value_or("none"));
        }
        return shown;
    };
    EXPECT_EQ(states(), (std::vector<std::string>{second.number() + " pending", first.number() + " pending"}));
    auto receive = [this](const std::string& operationId, const std::string& status) {
        // Both receipts have HTTP status 200, so the shown state must come from the status column.
        // Without a receipt a return is pending; APPLIED shows as applied and REJECTED as refused.
        inJob([operationId, status](StorageTransaction& transaction) {
            transaction.connection()
                .prepare("INSERT INTO local_cloud_receipts(operation_id,http_status,status,raw_json) VALUES(?,200,?,'{}')")
                .bindText(1, operationId)
                .bindText(2, status)
                .run();
        });
    };
    receive(firstOperation, "APPLIED");
    receive(secondOperation, "REJECTED");
    EXPECT_EQ(states(), (std::vector<std::string>{second.number() + " refused", first.number() + " applied"}));
}

}  // namespace
}  // namespace tovera::test
