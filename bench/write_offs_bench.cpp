// The write-off log of a Main that knows 1,000 expiry and supplier-return
// directives, each with its application, and the near-expiry read over a
// branch of 100,000 lots of which 1,000 expire within two months. Goal:
// under 200 ms each.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bench_main.h"
#include "worker_cpu.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/directives/directive_fixture.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/waste/near_expiry.h"
#include "main_runtime/waste/write_off_log.h"
#include "main_runtime/write/required_work_store.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace {

using namespace tovera;

constexpr int kDirectives = 1000;
constexpr int kLots = 100000;
// The loop below divides kLots by this to space the near lots, so it has to stay above zero and no
// greater than kLots. Now one lot in 100 is near.
constexpr int kNearLots = 1000;

// A Main whose one stock holds `lots` lots; every `kLots / kNearLots`th expires within the window.
class WriteOffMain final : public test::DirectiveTest {
public:
    // The spacing is fixed at 100 whatever the size asked for: 100,000 lots hold 1,000 near ones,
    // while 1,000 lots hold 10.
    explicit WriteOffMain(int lots) {
        SetUp();
        std::vector<std::tuple<std::string, Json, std::string>> rows;
        rows.reserve(static_cast<std::size_t>(lots));
        for (int n = 0; n < lots; ++n) {
            // Lots are numbered from 500000, at most up to 599999, and directives from 900000, so
            // the two ranges stay apart.
            const std::string id = test::testUuid(500000 + n);
            const std::string expiry = n % (kLots / kNearLots) == 0 ? "2025-04-01" : "2027-01-01";
            Json lot = test::SeededMainDatabase::lot(id, kStock, expiry, "10.000000");
            lot["pharmacy_id"] = scope().pharmacyId();
            lot["branch_id"] = scope().branchId();
            // The key is taken from the lot after its pharmacy and branch are set, so it describes
            // the row as stored.
            rows.emplace_back("inventory.inventory_lots", lot, test::replicaKeyOf(lot));
            lotIds.push_back(id);
        }
        addReplicaRows(kCheckpoint, rows);
        // Gives each lot a baseline equal to the quantity in its replica row, 10.000000, all in
        // one job.
        inJob([&](StorageTransaction& transaction) {
            for (const std::string& id : lotIds) {
                transaction.connection()
                    .prepare("INSERT INTO stock_baselines(lot_id,quantity) VALUES(?,?)")
                    .bindText(1, id)
                    .bindText(2, "10.000000")
                    .run();
            }
        });
    }
    ~WriteOffMain() override { TearDown(); }
    // GoogleTest leaves this pure virtual. The fixture is created directly and not by a test
    // macro, so an empty body is needed, and SetUp and TearDown are called by hand.
    void TestBody() override {}

    // Half the directives applied (documents), all of them known as work.
    void addDirectives(int count) {
        inJob([&](StorageTransaction& transaction) {
            SqliteConnection& db = transaction.connection();
            for (int n = 0; n < count; ++n) {
                const std::string id = test::testUuid(900000 + n);
                // Wraps round when there are more directives than lots. With 1,000 of each, every
                // directive has its own lot. An empty list would divide by zero.
                const std::string& lotId = lotIds[static_cast<std::size_t>(n) % lotIds.size()];
                // Every third directive is a supplier return: 334 of 1,000, the other 666 being
                // manual expiries.
                const bool supplier = n % 3 == 0;
                const Json payload =
                    supplier ? Json{{"return_number", "SR-" + std::to_string(n)},
                                    {"lines", Json::array({Json{{"inventory_lot_id", lotId}, {"base_unit_quantity", "1"}}})}}
                             : expiryPayload(lotId, "2");
                const std::string kind = supplier ? "SUPPLIER_RETURN" : "EXPIRY_MANUAL";
                RequiredWorkStore::rememberInTransaction(
                    db, RemoteRequiredWork::directive(
                            WireJson::javascript(directiveObject(kind, payload, kUser, "PENDING", 1, id)), scope(), true));
                // Even numbers stay pending with no document. Of the 500 odd ones, 167 are
                // supplier returns (3, 9, ... 999) and 333 are expiries.
                if (n % 2 == 0) continue;
                const Json application{{"applied_at", "2025-03-01T09:00:00Z"},
                                       {"outcome", "APPLIED"},
                                       {"effects", Json::array({Json{{"base_unit_quantity", "1.000000"}}})},
                                       {"document", Json::object()}};
                // Stored under the directive's own id, with a document type that follows its kind
                // and the same payload as its manifest.
                LocalDocuments(db).add(supplier ? "MAIN_SUPPLIER_RETURN_LOCAL_APPLICATION" : "MAIN_EXPIRY_LOCAL_APPLICATION",
                                       id,
                                       WireJson::javascript(Json{{"kind", kind}, {"manifest", payload},
                                                                 {"application", application}}));
            }
        });
    }

    // Opens the fixture's inherited storage to the benchmark functions.
    MainStorage& storage() { return *storage_; }

    std::vector<std::string> lotIds;
};

void WriteOffLogOf1000Directives(benchmark::State& state) {
    WriteOffMain main(kNearLots);
    main.addDirectives(kDirectives);
    const double workerBefore = bench::workerCpuMs(main.storage());
    for (auto _ : state) {
        // A new log is made for each read. The temporary lives to the end of the full expression,
        // so it outlasts the task that runTask waits for.
        const std::vector<WriteOffRecord> records = test::runTask(WriteOffLog(main.storage()).load());
        // All 1,000 are expected, those without an application included.
        if (records.size() != kDirectives) state.SkipWithError("records missing");
    }
    state.counters["directives"] = kDirectives;
    state.counters["worker_cpu_ms"] = (bench::workerCpuMs(main.storage()) - workerBefore) / double(state.iterations());
}

void NearExpiryOver100000Lots(benchmark::State& state) {
    WriteOffMain main(kLots);
    MainNearExpiry near(main.storage());
    const double workerBefore = bench::workerCpuMs(main.storage());
    for (auto _ : state) {
        // From this date the near lots expire in 22 days, on 2025-04-01, and the others in 2027,
        // far beyond the two months.
        const std::vector<NearExpiryLot> lots = test::runTask(near.load("2025-03-10"));
        if (lots.size() != kNearLots) state.SkipWithError("near-expiry lots missing");
    }
    state.counters["lots"] = kLots;
    state.counters["worker_cpu_ms"] = (bench::workerCpuMs(main.storage()) - workerBefore) / double(state.iterations());
}

// The database is built again on each call of the function, and a fixed count spares the extra
// calls that would settle one. Real time is used because the work runs on the storage worker,
// where this thread's CPU time would not show it.
BENCHMARK(WriteOffLogOf1000Directives)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(NearExpiryOver100000Lots)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    // Created first, so it outlives each database, which is local to its benchmark function.
    QCoreApplication application(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
