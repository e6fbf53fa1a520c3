// Staging a checkpoint of 100,000 rows (400 pages) from a cloud service on
// loopback into an encrypted Main database, and installing one of 100,000
// rows across its datasets: rows per second, and the peak resident memory of
// each step.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <malloc.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench_files.h"
#include "main_runtime/full_sync/checkpoint_downloader.h"
#include "main_runtime/full_sync/checkpoint_store.h"
#include "main_runtime/full_sync/installation_fixture.h"
#include "main_runtime/full_sync/staging_fixture.h"
#include "main_runtime/loyalty/checkpoint_snapshots.h"
#include "main_runtime/main_login_sample.h"
#include "protocol/core/wire_json.h"
#include "resident_memory.h"
#include "support/checkpoint_pages.h"
#include "support/fake_cloud.h"
#include "support/manual_transport_clock.h"
#include "support/run_task.h"
#include "transport/main_cloud_client.h"

namespace {

using namespace tovera;
using bench::files;

// The peak resident set of this process in MiB since the last reset.
double peakResidentMiB() { return static_cast<double>(bench::residentKib("VmHWM:")) / 1024.0; }

void StageCheckpoint(benchmark::State& state) {
    const auto rows = static_cast<std::size_t>(state.range(0));
    auto storage = test::runTask(MainStorage::open(files().file, files().scope, files().keys));
    CheckpointStore store(*storage, test::stagingSchemas(), installCheckpointSnapshots);
    test::FakeCloud cloud;
    MainCloudClient client(cloud.origin(), CloudTransport::Settings{std::make_shared<test::ManualTransportClock>(),
                                                                    cloud.clientTls()});
    CheckpointDownloader downloader(store, client, test::activeMainLogin(files().scope));
    static std::int64_t checkpoint = 0;  // across the library's repeated runs, so every run stages anew
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const CheckpointContext context = test::stagingContext(files().scope, ++checkpoint);
        const test::CheckpointPages pages = test::stagingCheckpoint(context, rows);
        cloud.answer(pages.captureAnswer());
        cloud.handleWith(pages.pageAnswerer());
        bench::resetPeakResident();
        state.ResumeTiming();
        test::runTask(downloader.captureAndStage(context, false), std::chrono::minutes(10));
        peak = std::max(peak, peakResidentMiB());
    }
    state.counters["rows_per_second"] =
        benchmark::Counter(static_cast<double>(rows * state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_resident_MiB"] = peak;
    state.SetLabel("goal: keep 59,034 rows per s");
    test::runTask(storage->close());
}

BENCHMARK(StageCheckpoint)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void InstallCheckpoint(benchmark::State& state) {
    const auto rows = static_cast<std::size_t>(state.range(0));
    auto storage = test::runTask(MainStorage::open(files().file, files().scope, files().keys));
    test::runTask(storage->serialized([](StorageTransaction& transaction) {
        transaction.connection().exec("UPDATE main_metadata SET last_sequence='0' WHERE last_sequence IS NULL");
    }));
    CheckpointStore store(*storage, test::installationSchemas(), installCheckpointSnapshots);
    static std::int64_t checkpoint = 1000;  // above the staged ones; every run installs a later checkpoint
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const CheckpointContext context = test::stagingContext(files().scope, ++checkpoint);
        {
            // Eight rows besides the orders: identity, policy, one stock, two lots, a product name.
            test::CheckpointPages pages = test::installableCheckpoint(context, checkpoint, rows - 8);
            test::stagePages(store, context, test::withCreditSnapshot(pages));
        }
        // The staged fixture is given back first, so the peak is what the installation holds.
        malloc_trim(0);
        bench::resetPeakResident();
        state.ResumeTiming();
        test::runTask(store.install(context), std::chrono::minutes(10));
        peak = std::max(peak, peakResidentMiB());
    }
    state.counters["rows_per_second"] =
        benchmark::Counter(static_cast<double>(rows * state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_resident_MiB"] = peak;
    state.SetLabel("goal: at least 50,000 rows per s, peak under 150 MiB");
    test::runTask(storage->close());
}

BENCHMARK(InstallCheckpoint)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bare baseline of the installation: the same number of replica rows, of
// the text length the installed orders have, inserted by hand in one
// transaction on the same file, indexes included.
void BareReplicaInserts(benchmark::State& state) {
    const auto rows = static_cast<std::size_t>(state.range(0));
    // The storage makes the file and its schema first.
    test::runTask(test::runTask(MainStorage::open(files().file, files().scope, files().keys))->close());
    SqliteConnection db = bench::openBareLikeStorage();
    const std::string text = WireJson::javascript(Json{{"id", std::string(36, 'a')}, {"status", "CLOSED"},
                                                       {"branch_id", std::string(36, 'b')}, {"total", "120.0000"},
                                                       {"updated_at", "2025-03-01T09:00:00Z"}});
    static std::int64_t generation = 0;
    for (auto _ : state) {
        const std::string checkpoint = "bare-" + std::to_string(++generation);
        db.exec("BEGIN");
        db.prepare("INSERT INTO local_checkpoint_stage(id,raw_manifest) VALUES(?,'{}')").bindText(1, checkpoint).run();
        db.prepare("INSERT INTO local_checkpoint_installations(checkpoint_id,installed_at) VALUES(?,'t')")
            .bindText(1, checkpoint)
            .run();
        auto insert = db.prepare("INSERT INTO local_replica_rows(checkpoint_id,kind,record_key,raw_json) VALUES(?,?,?,?)");
        for (std::size_t row = 0; row < rows; ++row) {
            insert.bindText(1, checkpoint).bindText(2, "pos.orders").bindText(3, std::to_string(row)).bindText(4, text);
            insert.run();
            insert.reset();
        }
        db.exec("ROLLBACK");
    }
    state.counters["rows_per_second"] =
        benchmark::Counter(static_cast<double>(rows * state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BareReplicaInserts)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
