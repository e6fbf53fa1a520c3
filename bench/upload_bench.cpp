// Uploading 1,000 queued envelopes, one request and one stored receipt each,
// to the fake branch service over TLS on loopback.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

#include "bench_files.h"
#include "finished_sales.h"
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

// Both benchmarks work in batches of this size, and it is also the limit given to the drain, so
// one drain can empty one batch.
constexpr int kQueued = 1000;

using bench::files;

// Each iteration commits a batch through the writer with the timer paused, then times one drain of
// it. Storage, login and service share one scope, and the service is given the login's own token.
void QueuedUpload(benchmark::State& state) {
    auto storage = test::runTask(MainStorage::open(files().file, files().scope, files().keys));
    // A fresh file starts its sequences at 0.
    test::runTask(storage->serialized([](StorageTransaction& transaction) {
        // Only a missing sequence is set, so a file that already has one keeps its number.
        transaction.connection().exec("UPDATE main_metadata SET last_sequence='0' WHERE id=1 AND last_sequence IS NULL");
    }));
    test::FakeCloud cloud;
    const MainLoginResponse login = test::activeMainLogin(files().scope);
    test::FakeBranchService service(cloud, files().scope, login.token());
    MainCloudClient client(cloud.origin(), {std::make_shared<test::ManualTransportClock>(), cloud.clientTls()});
    RoutineUploader uploader(SyncStore(*storage), RoutineUploader::uploadWith(client, login));
    // Counts on across iterations: the first batch uses 1 to 1000, the second 1001 to 2000, so no
    // request number repeats within a run.
    std::int64_t request = 0;
    state.SetLabel("goal: at least 1,000 envelopes per s");
    for (auto _ : state) {
        state.PauseTiming();
        for (int n = 0; n < kQueued; ++n) {
            test::runTask(BranchWriter(*storage).commit(test::commandIntent("ORDER_APPROVAL", "2", ++request),
                                                        test::evidenceBody()));
        }
        state.ResumeTiming();
        const UploadProgress progress = test::runTask(uploader.drain(kQueued), bench::kLongJob);
        // A partial upload would take less time than a full one, so it is reported as an error.
        if (progress.uploaded != kQueued) state.SkipWithError("not every envelope was applied");
    }
    state.SetItemsProcessed(state.iterations() * kQueued);
    test::runTask(storage->close());
}

// The storage's share of the upload: each answer's receipt stored and its
// envelope marked, one bare transaction per answer, in the storage's log mode
// and in the rollback journal it replaced.
void BareReceiptCommits(benchmark::State& state, const char* journalMode) {
    auto db = bench::openBareLikeStorage();
    db.exec(std::string("PRAGMA journal_mode=") + journalMode);
    // With FULL, SQLite syncs at each commit in WAL mode as well, so the two modes are compared at
    // the same durability.
    db.exec("PRAGMA synchronous=FULL");
    state.SetLabel(std::string("journal_mode=") + journalMode);
    static std::int64_t sequence = 1000000;  // apart from the writer's, across repeated runs
    for (auto _ : state) {
        state.PauseTiming();
        // The rows to be marked go in under a single commit, outside the timing.
        db.exec("BEGIN IMMEDIATE");
        std::vector<std::string> queued;
        for (int n = 0; n < kQueued; ++n) {
            queued.push_back(test::testUuid(++sequence));
            db.prepare("INSERT INTO local_outbox(operation_id,local_sequence,envelope) VALUES(?,?,x'7b7d')")
                .bindText(1, queued.back())
                .bindText(2, std::to_string(sequence))
                .run();
        }
        db.exec("COMMIT");
        state.ResumeTiming();
        for (const std::string& operationId : queued) {
            // One transaction per answer makes 1,000 commits a batch, the cost being measured; a
            // receipt and its mark are saved together or not at all.
            db.exec("BEGIN IMMEDIATE");
            db.prepare("INSERT INTO local_cloud_receipts(operation_id,http_status,status,raw_json) "
                       "VALUES(?,201,'APPLIED',?)")
                .bindText(1, operationId)
                .bindText(2, std::string(300, 'r'))
                .run();
            db.prepare("UPDATE local_outbox SET cloud_state='APPLIED' WHERE operation_id=?").bindText(1, operationId).run();
            db.exec("COMMIT");
        }
    }
    state.SetItemsProcessed(state.iterations() * kQueued);
    // WAL mode is recorded in the database file itself, so the DELETE run would otherwise leave
    // the file changed for its next opener.
    db.exec("PRAGMA journal_mode=WAL");
}

// Real time makes the items per second include waits on the loopback service, which this thread's
// CPU time would leave out.
BENCHMARK(QueuedUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BareReceiptCommits, wal, "WAL")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BareReceiptCommits, rollback_journal, "DELETE")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
