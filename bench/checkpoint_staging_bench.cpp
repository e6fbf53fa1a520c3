// Staging a checkpoint of 100,000 rows (400 pages) from a cloud service on
// loopback into an encrypted Main database, and installing one of 100,000
// rows across its datasets: rows per second, and the peak resident memory of
// each step.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "bench_files.h"
#include "main_runtime/full_sync/checkpoint_downloader.h"
#include "main_runtime/full_sync/checkpoint_store.h"
#include "main_runtime/full_sync/installation_fixture.h"
#include "main_runtime/full_sync/staging_fixture.h"
#include "main_runtime/loyalty/checkpoint_snapshots.h"
#include "main_runtime/main_login_sample.h"
#include "support/checkpoint_pages.h"
#include "support/fake_cloud.h"
#include "support/manual_transport_clock.h"
#include "support/run_task.h"
#include "transport/main_cloud_client.h"

namespace {

using namespace tovera;
using bench::files;

// The peak resident set of this process in MiB since the last reset.
double peakResidentMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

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
        resetPeakResident();
        state.ResumeTiming();
        test::runTask(downloader.captureAndStage(context, false), std::chrono::minutes(10));
        peak = std::max(peak, peakResidentMiB());
    }
    state.counters["rows_per_second"] =
        benchmark::Counter(static_cast<double>(rows * state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_resident_MiB"] = peak;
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
        // Eight rows besides the orders: identity, policy, one stock, two lots, a product name.
        test::CheckpointPages pages = test::installableCheckpoint(context, checkpoint, rows - 8);
        test::stagePages(store, context, test::withCreditSnapshot(pages));
        resetPeakResident();
        state.ResumeTiming();
        test::runTask(store.install(context), std::chrono::minutes(10));
        peak = std::max(peak, peakResidentMiB());
    }
    state.counters["rows_per_second"] =
        benchmark::Counter(static_cast<double>(rows * state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_resident_MiB"] = peak;
    test::runTask(storage->close());
}

BENCHMARK(InstallCheckpoint)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
