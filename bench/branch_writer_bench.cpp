// One local command through the branch writer (lease check, sequence, a body
// of three evidence documents, envelope, stored result) against a bare
// SQLCipher transaction doing the same reads and inserts on the same file,
// each alone and the two in turns, and an idempotent retry of a committed command.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <chrono>
#include <string>

#include "bench_files.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/sample_commands.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/branch_writer.h"
#include "support/run_task.h"

namespace {

using namespace tovera;

constexpr int kEvidence = 3;

using bench::files;
using bench::requireLeaseOwnerText;

// Request numbers stay fresh across the library's repeated runs.
std::int64_t nextRequest() {
    static std::int64_t request = 0;
    return ++request;
}

void requireLeaseOwner(StorageTransaction&, const std::string& owner) { requireLeaseOwnerText(owner); }

void WriterCommit(benchmark::State& state) {
    auto storage = test::runTask(MainStorage::open(files().file, files().scope, files().keys));
    state.SetLabel("goal: under 0.5 ms, as durable as the bare commit");
    for (auto _ : state) {
        BranchWriter writer(*storage, requireLeaseOwner);
        benchmark::DoNotOptimize(test::runTask(
            writer.commit(test::commandIntent("ORDER_APPROVAL", "2", nextRequest()), test::evidenceBody(kEvidence))));
    }
    test::runTask(storage->close());
}

// One bare command's reads and writes in a transaction of its own, synced before it returns.
void bareCommand(SqliteConnection& db) {
    // An envelope of the writer's size, made once: the bare side does no JSON work.
    static const std::string envelope(420, 'e');
    const std::int64_t request = nextRequest();
    const std::string operationId = test::testUuid(100000 + request);
    db.exec("BEGIN IMMEDIATE");
    bench::bareCommandWrites(db, "MAIN_ORDER/test", test::testUuid(request), operationId, envelope,
                             requireLeaseOwnerText, [&operationId](LocalDocuments& documents) {
                                 for (int n = 0; n < kEvidence; ++n) {
                                     documents.put("EVIDENCE", operationId + "/" + std::to_string(n),
                                                   R"({"evidence":true})");
                                 }
                             });
    db.exec("COMMIT");
}

// The bare side in the storage's log mode and in the rollback journal it replaced,
// both with every commit synced before it returns.
void BareCommit(benchmark::State& state, const char* journalMode) {
    auto db = bench::openBareLikeStorage();
    db.exec(std::string("PRAGMA journal_mode=") + journalMode);
    db.exec("PRAGMA synchronous=FULL");
    state.SetLabel(std::string("journal_mode=") + journalMode);
    for (auto _ : state) bareCommand(db);
    // The storage's own mode again for the benchmarks after this one.
    db.exec("PRAGMA journal_mode=WAL");
}

// Both sides are a synced commit nearly all of whose time is the disk's sync, and on a
// disk other work shares that time moves from one second to the next: run one after the
// other, the two figures tell the disk's load apart as much as the writer's work. Taken
// in turns on the same file, each pair meets the same disk, so their ratio is the writer's.
// A third turn sends an empty job to the storage worker after the bare commit, while the
// worker has idled as long as before the writer's: its round trip is the hop every storage
// job pays and the bare commit, run on the calling thread, does not.
void WriterAgainstBareInTurns(benchmark::State& state) {
    auto storage = test::runTask(MainStorage::open(files().file, files().scope, files().keys));
    auto db = bench::openBareLikeStorage();
    db.exec("PRAGMA synchronous=FULL");
    using Clock = std::chrono::steady_clock;
    Clock::duration writer{};
    Clock::duration bare{};
    Clock::duration hop{};
    for (auto _ : state) {
        const auto started = Clock::now();
        BranchWriter commits(*storage, requireLeaseOwner);
        benchmark::DoNotOptimize(test::runTask(
            commits.commit(test::commandIntent("ORDER_APPROVAL", "2", nextRequest()), test::evidenceBody(kEvidence))));
        const auto between = Clock::now();
        bareCommand(db);
        const auto ended = Clock::now();
        test::runTask(storage->read([](StorageTransaction&) {}));
        writer += between - started;
        bare += ended - between;
        hop += Clock::now() - ended;
        state.SetIterationTime(std::chrono::duration<double>(ended - started).count());
    }
    const auto micros = [&state](Clock::duration spent) {
        return std::chrono::duration<double, std::micro>(spent).count() / double(state.iterations());
    };
    const double times = micros(writer) / micros(bare);
    state.counters["writer_us"] = micros(writer);
    state.counters["bare_wal_us"] = micros(bare);
    state.counters["writer_times"] = times;
    state.counters["worker_hop_us"] = micros(hop);
    state.counters["writer_past_hop_times"] = (micros(writer) - micros(hop)) / micros(bare);
    state.SetLabel("the writer " + bench::fixed(times, 2) + " times the bare WAL commit; goal: at most 1.0 times");
    test::runTask(storage->close());
}

void WriterRetry(benchmark::State& state) {
    auto storage = test::runTask(MainStorage::open(files().file, files().scope, files().keys));
    const MainCommitIntent intent = test::commandIntent("ORDER_APPROVAL", "2", nextRequest());
    test::runTask(BranchWriter(*storage, requireLeaseOwner).commit(intent, test::evidenceBody(kEvidence)));
    for (auto _ : state) {
        BranchWriter writer(*storage, requireLeaseOwner);
        benchmark::DoNotOptimize(test::runTask(writer.commit(intent, test::evidenceBody(kEvidence))));
    }
    test::runTask(storage->close());
}

// The floor under any durable commit on this disk: one 4 KiB write synced, in the database's folder.
void SyncedPageWrite(benchmark::State& state) {
    QFile page(files().folder.filePath("terminal/page"));
    if (!page.open(QIODevice::WriteOnly)) state.SkipWithError("cannot write beside the database");
    const QByteArray bytes(4096, 'p');
    for (auto _ : state) {
        page.seek(0);
        page.write(bytes);
        page.flush();
        ::fsync(page.handle());
    }
}

BENCHMARK(SyncedPageWrite)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(WriterCommit)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BareCommit, wal, "WAL")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BareCommit, rollback_journal, "DELETE")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(WriterRetry)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(WriterAgainstBareInTurns)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    bench::createLeasedFile();
    return bench::runBenchmarks(argc, argv);
}
