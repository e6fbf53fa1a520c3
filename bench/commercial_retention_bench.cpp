// One commercial retention sweep over an encrypted Main database holding
// 10,000 and 100,000 finished counter sales, each with its order document and
// its four commands (open, approval, payment, closure) applied and incorporated
// by the installed checkpoint, so that every sale goes. Beside the time, the
// peak resident memory of the sweep (the high-water mark reset just before it).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "bench_files.h"
#include "finished_sales.h"
#include "main_runtime/retention/commercial_retention.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace {

using namespace tovera;
using namespace tovera::bench;
using namespace tovera::test;

// The encrypted database of `sales` finished sales, made once per size.
struct SalesDatabase {
    QTemporaryDir folder;
    MemorySecureStore store;
    QString file = folder.filePath("terminal/main.sqlite");
    // The file as made, copied back before every sweep.
    std::string pristine = folder.filePath("pristine.sqlite").toStdString();
};

SalesDatabase& databaseOf(int sales) {
    static std::map<int, std::unique_ptr<SalesDatabase>> made;
    auto& database = made[sales];
    if (database) return *database;
    database = std::make_unique<SalesDatabase>();
    auto storage =
        runTask(MainStorage::open(database->file, SeededMainDatabase::scope(), MainDatabaseKeys(database->store)));
    const std::string last = writeFinishedSales(*storage, sales);
    runTask(storage->serialized([last](StorageTransaction& transaction) {
        SeededMainDatabase seed;
        seed.incorporatedThrough(last).installInto(transaction);
    }), kLongJob);
    runTask(storage->close());
    std::filesystem::copy_file(database->file.toStdString(), database->pristine);
    return *database;
}

long peakResidentKib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

void SweepFinishedSales(benchmark::State& state) {
    SalesDatabase& database = databaseOf(static_cast<int>(state.range(0)));
    long peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::copy_file(database.pristine, database.file.toStdString(),
                                   std::filesystem::copy_options::overwrite_existing);
        auto storage =
            runTask(MainStorage::open(database.file, SeededMainDatabase::scope(), MainDatabaseKeys(database.store)));
        resetPeakResident();
        state.ResumeTiming();
        runTask(MainCommercialRetention(*storage).sweep(), kLongJob);
        state.PauseTiming();
        peak = std::max(peak, peakResidentKib());
        runTask(storage->close());
        state.ResumeTiming();
    }
    state.counters["peak_rss_mib"] = static_cast<double>(peak) / 1024;
    if (state.range(0) == 100000) state.SetLabel("goal: under 20 s");
}

BENCHMARK(SweepFinishedSales)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return tovera::bench::runBenchmarks(argc, argv);
}
