// Uploading 1,000 queued envelopes, one request and one stored receipt each,
// to the fake branch service over TLS on loopback.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>

#include "bench_files.h"
#include "main_runtime/main_login_sample.h"
#include "main_runtime/sample_commands.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/routine_uploader.h"
#include "main_runtime/write/branch_writer.h"
#include "support/fake_branch_service.h"
#include "support/manual_transport_clock.h"
#include "support/run_task.h"
#include "transport/main_cloud_client.h"

namespace {

using namespace tovera;

constexpr int kQueued = 1000;

using bench::files;

void QueuedUpload(benchmark::State& state) {
    auto storage = test::runTask(MainStorage::open(files().file, files().scope, files().keys));
    // A fresh file starts its sequences at 0.
    test::runTask(storage->serialized([](StorageTransaction& transaction) {
        transaction.connection().exec("UPDATE main_metadata SET last_sequence='0' WHERE id=1 AND last_sequence IS NULL");
    }));
    test::FakeCloud cloud;
    const MainLoginResponse login = test::activeMainLogin(files().scope);
    test::FakeBranchService service(cloud, files().scope, login.token());
    MainCloudClient client(cloud.origin(), {std::make_shared<test::ManualTransportClock>(), cloud.clientTls()});
    RoutineUploader uploader(SyncStore(*storage), RoutineUploader::uploadWith(client, login));
    std::int64_t request = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int n = 0; n < kQueued; ++n) {
            test::runTask(BranchWriter(*storage).commit(test::commandIntent("ORDER_APPROVAL", "2", ++request),
                                                        test::evidenceBody()));
        }
        state.ResumeTiming();
        const UploadProgress progress = test::runTask(uploader.drain(kQueued));
        if (progress.uploaded != kQueued) state.SkipWithError("not every envelope was applied");
    }
    state.SetItemsProcessed(state.iterations() * kQueued);
    test::runTask(storage->close());
}

BENCHMARK(QueuedUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
