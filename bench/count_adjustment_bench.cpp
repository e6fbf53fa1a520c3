// An approved count of 1,000 allocations committed through the count
// adjustment (two checking passes over the replica and the working stock, then
// one effect and one lot document per allocation), against a bare SQLCipher
// transaction writing the same effects and documents on the same file.
// Goal: within 1.5 times the bare transaction.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <string>
#include <vector>

#include "bench_files.h"
#include "main_runtime/counts/count_adjustment.h"
#include "main_runtime/counts/count_fixtures.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/sample_commands.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/write/main_transaction.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"

namespace {

using namespace tovera;
using bench::files;

// The payload's line gives the same total as the texts "1000", so a change here has to be made
// there too. The identifiers also set a bound: three per allocation within a stride of 10,000
// leave room for 3,333 allocations a round.
constexpr int kAllocations = 1000;
// These five identifiers are the same in every round. The stock, batch and product ones tie the
// installed catalogue rows together, and the payload names the same stock.
const std::string kCheckpoint = test::testUuid(880001);
const std::string kStock = test::testUuid(880002);
const std::string kBatch = test::testUuid(880003);
const std::string kProduct = test::testUuid(880004);
const std::string kLine = test::testUuid(880005);

// Identifiers stay fresh across the library's repeated runs.
std::int64_t nextRound() {
    // Both benchmarks draw from this one counter, since they write to the same file and a round
    // used twice would bring back the same movement and lot identifiers.
    static std::int64_t round = 0;
    return ++round;
}

// One line counted from nothing to 1,000 units, each unit a new lot.
Json payloadOf(std::int64_t round) {
    Json allocations = Json::array();
    for (int n = 0; n < kAllocations; ++n) {
        // Each allocation takes three numbers in a row: its own, its movement's and its lot's.
        // Round 1 starts at 1010000 and its last allocation, n = 999, takes 1012997 to 1012999;
        // round 2 starts at 1020000, so rounds do not overlap.
        const std::int64_t id = 1000000 + round * 10000 + n * 3;
        allocations.push_back({{"id", test::testUuid(id)},
                               {"stock_count_line_id", kLine},
                               {"movement_id", test::testUuid(id + 1)},
                               {"branch_batch_stock_id", kStock},
                               {"inventory_lot_id", test::testUuid(id + 2)},
                               {"direction", "IN"},
                               {"is_new_lot", true},
                               {"allocated_base_quantity", "1"},
                               {"unit_acquisition_cost", "2.5"},
                               {"effective_expiry_date", "2030-01-31"},
                               {"expiry_precision", "DAY"},
                               {"original_expiry_value", "2030-01-31"}});
    }
    // The figures have to agree: 1,000 counted less 0 expected is the variance of 1,000, which the
    // allocations make up with 1 unit each, all of them IN and naming this line.
    return {{"count_id", test::testUuid(880100 + round)},
            {"lines", Json::array({{{"id", kLine},
                                    {"branch_batch_stock_id", kStock},
                                    {"expected_base_quantity_snapshot", "0"},
                                    {"counted_base_quantity", "1000"},
                                    {"variance_base_quantity", "1000"},
                                    {"line_status", "COUNTED_POSITIVE"}}})},
            {"allocations", std::move(allocations)}};
}

void installCatalogue(MainStorage& storage) {
    const MainStoreScope& scope = storage.scope();
    // The lambda holds the scope by reference, which works because runTask waits for the work to
    // end before this function returns.
    test::runTask(storage.serialized([&scope](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        db.exec("UPDATE main_metadata SET last_sequence='0' WHERE id=1");
        db.prepare("INSERT INTO local_checkpoint_stage(id,raw_manifest) VALUES(?,'{}')").bindText(1, kCheckpoint).run();
        db.prepare("INSERT INTO local_checkpoint_installations(checkpoint_id,installed_at) VALUES(?,?)")
            .bindText(1, kCheckpoint)
            .bindText(2, "2025-03-01T05:00:00Z")
            .run();
        // The metadata is pointed at the checkpoint after its stage and installation rows are
        // written, so the identifier it names already has them.
        db.prepare("UPDATE main_metadata SET checkpoint_id=? WHERE id=1").bindText(1, kCheckpoint).run();
        // The rows form a chain: the counted stock names its batch, the batch names its product,
        // and the initialization names that product for this pharmacy and branch. Changing an
        // identifier in one row breaks the link to the next.
        const std::vector<std::pair<std::string, Json>> rows = {
            {"inventory.branch_batch_stocks",
             {{"id", kStock}, {"pharmacy_id", scope.pharmacyId()}, {"branch_id", scope.branchId()},
              {"manufacturing_batch_id", kBatch}}},
            {"catalog.manufacturing_batches",
             {{"id", kBatch}, {"catalog_scope", "PHARMACY"}, {"pharmacy_product_id", kProduct},
              {"local_pharmacy_id", scope.pharmacyId()}}},
            {"inventory.item_initializations",
             {{"pharmacy_product_id", kProduct}, {"pharmacy_id", scope.pharmacyId()}, {"branch_id", scope.branchId()}}},
        };
        for (const auto& [kind, row] : rows) {
            // The key is a hash of the row's own content, so an edited row gets another key
            // without any change here.
            db.prepare("INSERT INTO local_replica_rows(checkpoint_id,kind,record_key,raw_json) VALUES(?,?,?,?)")
                .bindText(1, kCheckpoint)
                .bindText(2, kind)
                .bindText(3, WireJson::canonicalHash(row))
                .bindText(4, WireJson::javascript(row))
                .run();
        }
    }));
}

void AdjustmentCommit(benchmark::State& state) {
    // Opened once for all iterations, so that opening the encrypted file is not part of the
    // figure.
    auto storage = test::runTask(MainStorage::open(files().file, files().scope, files().keys));
    for (auto _ : state) {
        // Making the payload's 1,000 allocations and building the adjustment from it stay outside
        // the clock; what is timed is the commit and the command application round it.
        state.PauseTiming();
        const std::int64_t round = nextRound();
        const CountAdjustment adjustment(payloadOf(round));
        const std::string commandId = test::testUuid(880500 + round);
        state.ResumeTiming();
        test::inCommandApplication(*storage, [&](const MainTransaction& transaction) {
            adjustment.commit(transaction, *storage, commandId);
        });
    }
    // Closed here so that this storage no longer holds the file when the next run or the bare
    // benchmark opens it.
    test::runTask(storage->close());
}

// The lot documents the adjustment writes for this payload, text for text.
std::vector<std::string> lotDocumentsOf(const Json& payload, const std::string& commandId) {
    const MainStoreScope& scope = files().scope;
    std::vector<std::string> documents;
    for (const Json& allocation : payload.at("allocations")) {
        // Four fields are shared by all the lots, and the allocation's twelve are then copied in,
        // giving sixteen. An allocation field of the same name would replace the shared one; none
        // has one now.
        Json document = {{"pharmacy_id", scope.pharmacyId()}, {"branch_id", scope.branchId()},
                         {"count_id", payload.at("count_id")}, {"command_id", commandId}};
        for (const auto& [key, value] : allocation.items()) document[key] = value;
        documents.push_back(WireJson::javascript(document));
    }
    return documents;
}

void BareCommit(benchmark::State& state) {
    auto db = bench::openBareLikeStorage();
    for (auto _ : state) {
        state.PauseTiming();
        const std::int64_t round = nextRound();
        const Json payload = payloadOf(round);
        const std::string operationId = test::testUuid(880900 + round);
        // The texts are made while the clock is stopped, so the bare figure holds the writing and
        // not the JSON work. The command identifier follows the same formula as in
        // AdjustmentCommit, which keeps the documents alike.
        const std::vector<std::string> lotDocuments = lotDocumentsOf(payload, test::testUuid(880500 + round));
        state.ResumeTiming();
        // IMMEDIATE takes SQLite's write lock at the start instead of at the first insert. One
        // transaction holds the outbox row, 1,000 effects and 1,000 documents, so the cost of
        // committing is paid once a round.
        db.exec("BEGIN IMMEDIATE");
        // The outbox row goes in first because each effect below carries its operation identifier.
        // The envelope is a mere "-", as this benchmark does not read it back.
        db.prepare("INSERT INTO local_outbox(operation_id,local_sequence,envelope) VALUES(?,?,'-')")
            .bindText(1, operationId)
            .bindText(2, std::to_string(1000000 + round))
            .run();
        LocalDocuments documents(db);
        std::size_t written = 0;
        for (const Json& allocation : payload.at("allocations")) {
            // get_ref gives a reference into the payload instead of a copy, and throws if the
            // value is not a string. The payload outlives the loop, so the reference stays valid.
            const std::string& lot = allocation.at("inventory_lot_id").get_ref<const std::string&>();
            db.prepare("INSERT INTO local_effects(effect_id,lot_id,delta,local_sequence,operation_id) VALUES(?,?,?,?,?)")
                .bindText(1, allocation.at("movement_id").get_ref<const std::string&>())
                .bindText(2, lot)
                .bindText(3, "1.000000")
                .bindText(4, "1")
                .bindText(5, operationId)
                .run();
            // The texts are matched by position: lotDocumentsOf walks the same allocations in the
            // same order, so the index has to advance exactly once per allocation.
            documents.put("COUNT_ALLOCATION_LOT", lot, lotDocuments[written++]);
        }
        db.exec("COMMIT");
    }
}

// Real time is used because waiting for the disk or for another thread does not show in this
// thread's CPU time. Both benchmarks need the same clock and unit for their ratio to mean
// anything.
BENCHMARK(AdjustmentCommit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BareCommit)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // The file exists with its boundary and the counted stock's catalogue before anything is measured.
    auto created = test::runTask(MainStorage::open(files().file, files().scope, files().keys));
    installCatalogue(*created);
    // Closed before the benchmarks start, as each of them opens the file for itself.
    test::runTask(created->close());
    return bench::runBenchmarks(argc, argv);
}
