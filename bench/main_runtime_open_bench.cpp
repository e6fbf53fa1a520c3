// The cold open of a Main runtime on an encrypted database holding 100,000
// lots and 100,000 finished orders (a year of sales): the storage opened, the
// runtime attached and started, to the first snapshot it answers, after a clean
// close and after a crash; the same on a store of about 200 MiB; beside it, one
// snapshot of a runtime already open and the storage's open alone to its first read.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <regex>
#include <span>
#include <string>
#include <string_view>

#include "bench_files.h"
#include "finished_sales.h"
#include "main_runtime/full_sync/staging_fixture.h"
#include "main_runtime/main_login_sample.h"
#include "main_runtime/runtime/open_main_runtime.h"
#include "main_runtime/storage/saved_work_record.h"
#include "main_runtime/storage/schema_versions.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"
#include "transport/main_cloud_client.h"

namespace {

using namespace tovera;
using namespace tovera::bench;
using namespace tovera::test;

// A year of sales: as many lots as finished orders.
constexpr int kYear = 100000;
// About 200 MiB of store.
constexpr int kSmall = 16000;

// The encrypted database, made once per run and size: the finished orders, then
// the seed's checkpoint with as many more lots of the central stock incorporating them.
struct SeededMain {
    explicit SeededMain(int rows) {
        auto storage = runTask(MainStorage::open(file, SeededMainDatabase::scope(), keys), kLongJob);
        const std::string last = writeFinishedSales(*storage, rows);
        SeededMainDatabase seed;
        // The pharmacy's day, so the snapshot can tell whether a new day is due.
        seed.change([](SaleCatalogueRecords& records) {
            Json& pharmacy = records.kinds.at("identity.pharmacies").front();
            pharmacy["status"] = "ACTIVE";
            pharmacy["country_code"] = "EG";
            pharmacy["business_day_start_time"] = "06:00:00";
            pharmacy["dst_enabled"] = false;
        });
        for (int n = 1; n <= rows; ++n) {
            seed.with("inventory.inventory_lots",
                      SeededMainDatabase::lot(countedId(0x6, n), kCentralStock, "2027-06-30", "10.000000"));
        }
        seed.incorporatedThrough(last);
        runTask(storage->serialized([&seed](StorageTransaction& transaction) { seed.installInto(transaction); }),
                kLongJob);
        runTask(storage->close());
    }

    QTemporaryDir folder;
    MemorySecureStore store;
    MainDatabaseKeys keys{store};
    QString file = folder.filePath("terminal/main.sqlite");
};

SeededMain& seededMain(int rows = kYear) {
    static std::map<int, std::unique_ptr<SeededMain>> made;
    std::unique_ptr<SeededMain>& main = made[rows];
    if (!main) main = std::make_unique<SeededMain>(rows);
    return *main;
}

std::string sizeLabel(const SeededMain& main) {
    return std::to_string(QFileInfo(main.file).size() >> 20) + " MiB";
}

// The store as a crash leaves it: its record says it is open, so the next open checks every page.
void markOpen(const SeededMain& main) {
    const std::optional<SavedRecord> record = readSavedRecord(main.file);
    if (!record) throw StateError("The seeded store has no record");
    SavedWorkRecord(main.file, record->storeId).opened(record->work);
}

void openToFirstSnapshot(benchmark::State& state, bool crashed) {
    SeededMain& main = seededMain(static_cast<int>(state.range(0)));
    const MainLoginResponse login = activeMainLogin(SeededMainDatabase::scope());
    // Nothing answers there: the started runtime's calls fail and are retried later.
    MainCloudClient client("https://127.0.0.1:9");
    state.SetLabel(sizeLabel(main) + (crashed ? ", after a crash: every page checked" : ", goal: under 300 ms"));
    for (auto _ : state) {
        if (crashed) {
            state.PauseTiming();
            markOpen(main);
            state.ResumeTiming();
        }
        std::unique_ptr<MainRuntime> runtime =
            runTask(openMainRuntime(main.file, login, client, stagingSchemas(), main.keys), kLongJob);
        runtime->start();
        benchmark::DoNotOptimize(runTask(runtime->snapshot(), kLongJob));
        state.PauseTiming();
        runTask(runtime->close(), kLongJob);
        state.ResumeTiming();
    }
}

void ColdRuntimeOpenToFirstSnapshot(benchmark::State& state) { openToFirstSnapshot(state, false); }

void ColdRuntimeOpenAfterACrash(benchmark::State& state) { openToFirstSnapshot(state, true); }

// One snapshot of a runtime already open: what the cold open pays for each of its reads.
void SnapshotOfAnOpenRuntime(benchmark::State& state) {
    SeededMain& main = seededMain();
    MainCloudClient client("https://127.0.0.1:9");
    std::unique_ptr<MainRuntime> runtime = runTask(
        openMainRuntime(main.file, activeMainLogin(SeededMainDatabase::scope()), client, stagingSchemas(), main.keys),
        kLongJob);
    state.SetLabel("goal: under 5 ms");
    for (auto _ : state) benchmark::DoNotOptimize(runTask(runtime->snapshot(), kLongJob));
    runTask(runtime->close(), kLongJob);
}

void ColdStorageOpenToFirstRead(benchmark::State& state) {
    SeededMain& main = seededMain();
    state.SetLabel("the storage alone, under the runtime's open");
    for (auto _ : state) {
        auto storage = runTask(MainStorage::open(main.file, SeededMainDatabase::scope(), main.keys), kLongJob);
        benchmark::DoNotOptimize(runTask(storage->lastSequence()));
        state.PauseTiming();
        runTask(storage->close());
        state.ResumeTiming();
    }
}

// A file of `version` again: what the later versions create is dropped,
// newest first, so that opening it runs every later version's steps.
void putBackTo(SqliteConnection& db, int version) {
    static const std::regex created(R"(^CREATE (?:UNIQUE )?(INDEX|TABLE|TRIGGER|VIEW) (\w+))");
    for (int later = mainSchemaVersion; later > version; --later) {
        const std::span<const std::string_view> statements = mainSchemaStatements(later);
        for (auto statement = statements.rbegin(); statement != statements.rend(); ++statement) {
            std::match_results<std::string_view::const_iterator> match;
            if (std::regex_search(statement->begin(), statement->end(), match, created)) {
                db.exec("DROP " + match[1].str() + " IF EXISTS " + match[2].str());
            }
        }
    }
    db.exec("PRAGMA user_version=" + std::to_string(version));
}

// The one-time cost of the read indexes on a year of sales: a version 24 file
// opened by this build, which adds them as it migrates.
void UpgradeOfAVersion24File(benchmark::State& state) {
    SeededMain& main = seededMain();
    state.SetLabel("once per file");
    for (auto _ : state) {
        state.PauseTiming();
        auto current = runTask(MainStorage::open(main.file, SeededMainDatabase::scope(), main.keys), kLongJob);
        runTask(current->serialized([](StorageTransaction& transaction) { putBackTo(transaction.connection(), 24); }));
        runTask(current->close());
        state.ResumeTiming();
        auto upgraded = runTask(MainStorage::open(main.file, SeededMainDatabase::scope(), main.keys), kLongJob);
        state.PauseTiming();
        runTask(upgraded->close());
        state.ResumeTiming();
    }
}

BENCHMARK(ColdRuntimeOpenToFirstSnapshot)
    ->Arg(kYear)
    ->Arg(kSmall)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(ColdRuntimeOpenAfterACrash)->Arg(kYear)->Arg(kSmall)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SnapshotOfAnOpenRuntime)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ColdStorageOpenToFirstRead)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(UpgradeOfAVersion24File)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return tovera::bench::runBenchmarks(argc, argv);
}
