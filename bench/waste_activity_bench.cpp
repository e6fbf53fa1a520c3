// The Main's Waste activity read over 1,000 Waste commands, half of them
// applied locally with their outbox envelopes, on a Main database holding
// 1,000 products whose stocks the commands take from. Goal: under 200 ms.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "bench_catalogue.h"
#include "bench_main.h"
#include "worker_cpu.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/waste/main_waste_activity_read.h"
#include "main_runtime/write/required_work_store.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/operation_envelope.h"
#include "protocol/sync/required_work.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace {

using namespace tovera;
using namespace tovera::test;

// Sizes the catalogue as well as the command loop. Command n takes from stock n, so the two have
// to grow together.
constexpr int kCommands = 1000;

// The WASTE command of the n-th Waste, taking one unit from the stock.
Json wasteCommand(const MainStoreScope& scope, int n, const std::string& stockId) {
    // The first argument of countedId keeps the kinds of id apart: 0x81 for the Waste, 0x82 for
    // its command, 0x83 for the lot and 0x84 for the outbox operation.
    const std::string wasteId = countedId(0x81, n);
    // The hash, the text and the payload object of the command are all made from this one
    // manifest. A field changed after the hash is taken would leave the three disagreeing.
    const Json manifest{{"waste_id", wasteId},
                        {"pharmacy_id", scope.pharmacyId()},
                        {"branch_id", scope.branchId()},
                        {"inventory_lot_id", countedId(0x83, n)},
                        {"branch_batch_stock_id", stockId},
                        {"base_unit_quantity", "1.000000"},
                        {"reason_code", "DAMAGED"},
                        {"notes", "Dropped box"}};
    return Json{{"id", countedId(0x82, n)},
                {"pharmacy_id", scope.pharmacyId()},
                {"branch_id", scope.branchId()},
                {"terminal_id", scope.terminalId()},
                {"operation_type", "WASTE"},
                {"aggregate_type", "WASTE_OPERATION"},
                {"aggregate_id", wasteId},
                {"payload_version", 1},
                {"payload_hash", WireJson::canonicalHash(manifest)},
                {"payload_text", WireJson::javascript(manifest)},
                {"payload", manifest},
                {"state", n % 2 == 0 ? "ACKNOWLEDGED" : "PENDING"},
                {"retry_count", 0},
                {"created_at", "2025-01-01T08:00:00Z"}};
}

// The local application of the command, as the Waste command owner stores it.
void storeApplication(SqliteConnection& db, const MainStoreScope& scope, const Json& command, int sequence) {
    const std::string operationId = countedId(0x84, sequence);
    const Json application{{"command_id", command.at("id")},
                           {"payload_version", 1},
                           {"payload_hash", command.at("payload_hash")},
                           {"expected_retry_count", 0},
                           {"applied_at", "2025-01-01T09:00:00Z"},
                           {"effects", Json::array()}};
    const OperationEnvelope envelope = OperationEnvelope::create(
        operationId, scope.pharmacyId(), scope.branchId(), scope.terminalId(),
        ProtocolInt64::parse(std::to_string(sequence)), SupportedOperation::parse("MAIN_COMMAND_APPLICATION", "1"),
        Json{{"command_identity", "bench"}, {"application", application}});
    db.prepare("INSERT INTO local_outbox(operation_id,local_sequence,envelope) VALUES(?,?,?)")
        .bindText(1, operationId)
        .bindText(2, std::to_string(sequence))
        .bindBlob(3, envelope.wireBytes())
        .run();
    const Json result{{"command_id", command.at("id")},   {"waste_id", command.at("aggregate_id")},
                      {"manifest", command.at("payload")}, {"application", application},
                      {"local_state", "APPLIED_PENDING_UPLOAD"}};
    // The request is keyed by the command's own id, which ties the stored result back to the
    // command it applies.
    db.prepare("INSERT INTO local_requests(actor_key,request_id,intent_hash,result_json,operation_id) VALUES(?,?,?,?,?)")
        .bindText(1, "MAIN_WASTE_COMMAND")
        .bindText(2, command.at("id").get<std::string>())
        .bindText(3, "bench")
        .bindText(4, WireJson::javascript(result))
        .bindText(5, operationId)
        .run();
}

struct WasteMain {
    WasteMain() {
        // The members are already built when this body runs, so the folder and the key store are
        // ready for the open.
        storage = runTask(MainStorage::open(folder.filePath("main/main.sqlite"), SeededMainDatabase::scope(),
                                            MainDatabaseKeys(store)),
                          std::chrono::minutes(5));
        const SeededMainDatabase seed = bench::catalogueOf(kCommands, 1);
        const MainStoreScope scope = storage->scope();
        // The seed is captured by reference, which holds because the constructor waits for the job
        // below before the seed goes out of scope.
        auto fill = [&seed, scope](StorageTransaction& transaction) {
            seed.installInto(transaction);
            SqliteConnection& db = transaction.connection();
            for (int n = 1; n <= kCommands; ++n) {
                const Json command = wasteCommand(scope, n, countedId(0x4, n));
                RequiredWorkStore::rememberInTransaction(
                    db, RemoteRequiredWork::command(WireJson::javascript(command), scope, true));
                // Halving the even numbers gives sequences without gaps: command 2 gets 1, command
                // 4 gets 2 and command 1000 gets 500.
                if (n % 2 == 0) storeApplication(db, scope, command, n / 2);
            }
            // Sets the counter to 500, the highest sequence given out above, in the same
            // transaction as the outbox rows, so the two agree.
            db.prepare("UPDATE main_metadata SET last_sequence=? WHERE id=1").bindText(1, std::to_string(kCommands / 2)).run();
        };
        // The catalogue, the commands and their applications go in as one job, with a limit of
        // five minutes for the large fill.
        runTask(storage->serialized(std::move(fill)), std::chrono::minutes(5));
    }

    // Members are destroyed in reverse order, so the storage goes first, while its key store and
    // folder still exist. Keep the storage last.
    QTemporaryDir folder;
    MemorySecureStore store;
    std::unique_ptr<MainStorage> storage;
};

// Closed by main while the application still runs: a storage outliving it fails at exit.
std::unique_ptr<WasteMain> main_;

void BM_WasteActivityRead(benchmark::State& state) {
    // The library may call this function several times while it settles the iteration count. The
    // filled database is built on the first call, outside the timed loop, and reused.
    if (!main_) main_ = std::make_unique<WasteMain>();
    MainStorage& storage = *main_->storage;
    std::size_t rows = 0;
    const double workerBefore = bench::workerCpuMs(storage);
    for (auto _ : state) {
        auto read = [&storage](StorageTransaction& transaction) { return readMainWasteActivity(storage, transaction); };
        // Overwritten at each pass, so the counter reports the rows of the last read and is not a
        // sum.
        rows = runTask(storage.serialized(std::move(read))).size();
    }
    state.counters["rows"] = static_cast<double>(rows);
    // The worker's CPU time over the whole loop is shared out per read: 300 ms over 10 iterations
    // is reported as 30.
    state.counters["worker_cpu_ms"] = (bench::workerCpuMs(storage) - workerBefore) / double(state.iterations());
    state.SetLabel("goal < 200 ms");
}
BENCHMARK(BM_WasteActivityRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int result = tovera::bench::runBenchmarks(argc, argv);
    // The pointer is still null when a filter left the benchmark out, hence the test. The storage
    // is closed before its owner is destroyed, and both happen before the application object ends.
    if (main_) runTask(main_->storage->close());
    main_.reset();
    return result;
}
