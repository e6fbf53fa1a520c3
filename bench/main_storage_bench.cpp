// The cost of the storage's worker hop: one serialized job of five inserts
// against the same inserts in a bare SQLCipher transaction on the same file,
// and opening an existing encrypted file against a bare keyed open.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "bench_files.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "support/run_task.h"

namespace {

using namespace tovera;

constexpr int insertsPerJob = 5;

using bench::files;

void insertDocuments(SqliteConnection& db, const std::string& kind, std::int64_t job) {
    auto insert = db.prepare("INSERT INTO local_documents(kind,id,raw_json) VALUES(?,?,'{\"bench\":true}')");
    for (int n = 0; n < insertsPerJob; ++n) {
        insert.bindText(1, kind).bindText(2, std::to_string(job) + "/" + std::to_string(n));
        insert.run();
        insert.reset();
    }
}

void SerializedJob(benchmark::State& state) {
    auto storage = test::runTask(MainStorage::open(files().file, files().scope, files().keys));
    static std::int64_t job = 0;  // across the library's repeated runs, so ids stay fresh
    for (auto _ : state) {
        test::runTask(storage->serialized([current = job++](StorageTransaction& transaction) {
            insertDocuments(transaction.connection(), "SERIALIZED", current);
        }));
    }
    test::runTask(storage->close());
}

void BareTransaction(benchmark::State& state) {
    auto db = bench::openBareLikeStorage();
    static std::int64_t job = 0;
    for (auto _ : state) {
        db.exec("BEGIN IMMEDIATE");
        insertDocuments(db, "BARE", job++);
        db.exec("COMMIT");
    }
}

void OpenExisting(benchmark::State& state) {
    for (auto _ : state) {
        auto storage = test::runTask(MainStorage::open(files().file, files().scope, files().keys));
        test::runTask(storage->close());
    }
}

void BareKeyedOpen(benchmark::State& state) {
    for (auto _ : state) {
        auto db = bench::openBareKeyed();
        auto version = db.prepare("PRAGMA user_version");
        benchmark::DoNotOptimize(version.step());
    }
}

BENCHMARK(SerializedJob)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BareTransaction)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(OpenExisting)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BareKeyedOpen)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // The file exists, encrypted and at the current schema, before anything is measured.
    auto created = test::runTask(MainStorage::open(files().file, files().scope, files().keys));
    test::runTask(created->close());
    return bench::runBenchmarks(argc, argv);
}
