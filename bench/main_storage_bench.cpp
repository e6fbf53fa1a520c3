// The cost of the storage's worker hop: one serialized job of five inserts
// against the same inserts in a bare SQLCipher transaction on the same file,
// opening an existing encrypted file against a bare keyed open, and opening
// stores of 1 and 200 MiB, whose open checks every page.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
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

// A store of at least `mebibytes` in a folder of its own, made once.
QString sizedStore(std::int64_t mebibytes) {
    const QString file = files().folder.filePath("sized-" + QString::number(mebibytes) + "/main.sqlite");
    if (QFileInfo::exists(file)) return file;
    auto storage = test::runTask(MainStorage::open(file, files().scope, files().keys));
    const std::string text(64 * 1024, 'x');
    constexpr std::int64_t rowsPerJob = 64;
    for (std::int64_t first = 0; first < mebibytes * 16; first += rowsPerJob) {
        test::runTask(storage->serialized([text, first](StorageTransaction& transaction) {
            auto insert = transaction.connection().prepare(
                "INSERT INTO local_documents(kind,id,raw_json) VALUES('SIZED',?,?)");
            for (std::int64_t row = first; row < first + rowsPerJob; ++row) {
                insert.bindText(1, std::to_string(row)).bindText(2, text);
                insert.run();
                insert.reset();
            }
        }));
    }
    test::runTask(storage->close());
    return file;
}

void OpenCheckedStore(benchmark::State& state) {
    const QString file = sizedStore(state.range(0));
    for (auto _ : state) {
        auto storage = test::runTask(MainStorage::open(file, files().scope, files().keys));
        test::runTask(storage->close());
    }
    state.counters["MiB"] = static_cast<double>(QFileInfo(file).size()) / (1024 * 1024);
}

BENCHMARK(SerializedJob)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BareTransaction)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(OpenExisting)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BareKeyedOpen)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(OpenCheckedStore)->Arg(1)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // The file exists, encrypted and at the current schema, before anything is measured.
    auto created = test::runTask(MainStorage::open(files().file, files().scope, files().keys));
    test::runTask(created->close());
    return bench::runBenchmarks(argc, argv);
}
