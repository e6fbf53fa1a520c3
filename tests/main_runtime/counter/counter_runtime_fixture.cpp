/*
 * Builds the branch that counter tests sell from and gives them ways to change it while the
 * runtime is open. SetUp extends the seed with a second stock, adds two child tills and stores the
 * display document, and open() then starts the runtime. After that, changes go through inRuntime,
 * which runs them as a transaction on the runtime's own storage. The sale helpers drive a backend
 * through the same prepare and execute steps for opening and approving an order.
 */
#include "main_runtime/counter/counter_runtime_fixture.h"

#include <gtest/gtest.h>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"

namespace tovera::test {

// Gives the central stock a sibling from another batch at 50.0000, with its own lot, so tests can
// choose between two stocks. The batch numbers tell them apart.
void CounterRuntimeTest::SetUp(SeededMainDatabase seed) {
    seed.change([](SaleCatalogueRecords& records) {
            records.record("catalog.manufacturing_batches", kCentralBatch)["batch_number"] = "B-EARLY";
            Json later = SaleCatalogueRecords::centralBatch(kLaterBatch);
            later["batch_number"] = "B-LATE";
            records.kinds["catalog.manufacturing_batches"].push_back(later);
            records.kinds["inventory.branch_batch_stocks"].push_back(
                SaleCatalogueRecords::stock(kLaterStock, kLaterBatch, "50.0000"));
        })
        .with("inventory.inventory_lots", SeededMainDatabase::lot(kLaterLot, kLaterStock, "2027-01-31", "100.000000"));
    // The seed is handed over here, so the changes to it have to come before this call.
    SellingRuntimeTest::SetUp(seed);
    // Both child tills refer to the scope's own terminal, the Main that they belong to.
    for (const Json& till : {terminalRow(kChild, "SECONDARY", scope().terminalId()),
                             terminalRow(kPaymentChild, "PAYMENT", scope().terminalId())}) {
        addReplicaRow(kCheckpoint, "identity.terminals", till, replicaKeyOf(till));
    }
    // Kept as a member so that a test can edit it and either call storeDisplay() or leave the
    // stored copy as it was.
    display_ = Json{{"payment_methods",
                     {{{"id", countedId(3, 1)}, {"name", "Cash"}, {"kind", "IMMEDIATE_DISBURSEMENT"},
                       {"gives_change", true}},
                      {{"id", countedId(3, 2)}, {"name", "Card"}, {"kind", "IMMEDIATE_DISBURSEMENT"},
                       {"gives_change", false}}}},
                    {"delivery_fees", Json::array()}};
    putDocument("MAIN_BRANCH_DISPLAY", scope().branchId(), display_);
}

MainRuntime& CounterRuntimeTest::open() {
    MainRuntime& runtime = openRuntime();
    // Publishes a session for both child tills, so they count as connected from the moment a test
    // gets the runtime.
    runtime.lanSessions()->publish({kChild, kPaymentChild});
    return runtime;
}

// Needs an open runtime. runTask waits for the job to finish, so the step and what it captures by
// reference stay alive while it runs.
void CounterRuntimeTest::inRuntime(const std::function<void(SqliteConnection&)>& step) {
    auto job = [&step](StorageTransaction& transaction) { step(transaction.connection()); };
    runTask(runtime_->services().storage().serialized(std::move(job)));
}

void CounterRuntimeTest::storeDisplay() {
    const std::string text = WireJson::javascript(display_);
    inRuntime([&](SqliteConnection& db) { LocalDocuments(db).put("MAIN_BRANCH_DISPLAY", scope().branchId(), text); });
}

// Records the rise from 50.0000 to 61.0000 as a local document and leaves the installed stock row
// unchanged; replaceStockRow changes that row itself.
void CounterRuntimeTest::raiseCentralPrice() {
    inRuntime([](SqliteConnection& db) {
        LocalDocuments(db).add("LOT_PRICE_CHANGE", "1",
                               WireJson::javascript({{"branch_batch_stock_id", kCentralStock},
                                                     {"old_price", "50.0000"},
                                                     {"new_price", "61.0000"},
                                                     {"row_version", "5"},
                                                     {"applied_at", "2025-03-01T08:00:00Z"}}));
    });
}

void CounterRuntimeTest::replaceStockRow(const std::string& stockId, const std::optional<std::string>& boxPrice) {
    // Stays empty when no price is given, and an empty function tells replaceInstalledRow to
    // delete the row for good.
    std::function<void(Json&)> priced;
    if (boxPrice) {
        priced = [&](Json& stock) {
            stock["box_selling_price"] = *boxPrice;
            stock["row_version"] = "9";
        };
    }
    replaceInstalledRow("inventory.branch_batch_stocks", stockId, priced);
}

// Rewrites an installed row by reading it, deleting it and inserting the changed text under the
// same checkpoint and key. All of it happens in one transaction, so no reader of the storage sees
// the row missing in between.
void CounterRuntimeTest::replaceInstalledRow(const std::string& kind, const std::string& id,
                                             const std::function<void(Json&)>& change) {
    inRuntime([&](SqliteConnection& db) {
        // Shared by the read and the delete, so both select by the same kind and id.
        const char* where = " FROM local_replica_rows WHERE kind=? AND json_extract(raw_json,'$.id')=?";
        auto read = db.prepare(std::string("SELECT checkpoint_id,record_key,raw_json") + where);
        read.bindText(1, kind).bindText(2, id);
        // Stops with a test failure when no such row is installed. It returns from this lambda
        // only, and nothing has been deleted yet.
        ASSERT_TRUE(read.step());
        Json row = Json::parse(read.text(2));
        // Checkpoint and key are copied out before the delete, because the insert needs them.
        const std::string checkpoint = read.text(0);
        const std::string key = read.text(1);
        db.prepare(std::string("DELETE") + where).bindText(1, kind).bindText(2, id).run();
        if (!change) return;
        change(row);
        db.prepare("INSERT INTO local_replica_rows(checkpoint_id,kind,record_key,raw_json) VALUES(?,?,?,?)")
            .bindText(1, checkpoint)
            .bindText(2, kind)
            .bindText(3, key)
            .bindText(4, WireJson::javascript(row))
            .run();
    });
}

CounterCartLine CounterRuntimeTest::box(const std::string& stockId, std::string quantity) {
    return CounterCartLine{stockId, kBox, std::move(quantity), "0", std::nullopt};
}

// Only describes the sale; nothing is stored until a backend prepares and executes it.
CounterPreparation CounterRuntimeTest::openSale(std::string actionId, std::vector<CounterCartLine> lines) const {
    return {.kind = "OPEN",
            .actionId = std::move(actionId),
            .customerId = kCustomer,
            .lines = std::move(lines),
            .orderType = "PICK_UP"};
}

// Opens an order and approves it, returning its id. The opening must be executed before the
// approval is prepared, since the approval names the stored order and expects version "1", the one
// it has after opening.
std::string CounterRuntimeTest::approvedSale(MainCounterBackend& backend, std::vector<CounterCartLine> lines) {
    const CounterAction opened = runTask(backend.prepare(openSale(nextAction(), std::move(lines))));
    runTask(backend.execute(opened));
    const CounterAction approval = runTask(backend.prepare(
        {.kind = "APPROVE", .actionId = nextAction(), .expectedVersion = "1", .orderId = opened.orderId()}));
    runTask(backend.execute(approval));
    return opened.orderId();
}

}  // namespace tovera::test
