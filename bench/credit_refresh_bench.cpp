// The credit refresh's read of the applied credit operations over an encrypted
// Main database of 10,000 and 100,000 finished sales, each paid by one
// capture, every fourth on account. It runs in a read job on the worker that
// every sale command waits for, on every routine pass, so it must stay linear.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "bench_files.h"
#include "finished_sales.h"
#include "main_runtime/credit/credit_accounts.h"
#include "main_runtime/sales/payment_capture.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace {

using namespace tovera;
using namespace tovera::bench;
using namespace tovera::test;

constexpr int kOnAccountEvery = 4;
const std::string kCapturedAt = "2024-06-01T10:00:00Z";

// Sale n's capture, recorded by its payment command, the third of the sale's four.
PaymentCapture captureOf(int sale) {
    const std::string id = countedId(0xc, sale);
    if (sale % kOnAccountEvery != 0) return PaymentCapture::cash("12.5000", kCapturedAt, id);
    return PaymentCapture::share(
        {.amount = "12.5000",
         .capturedAt = kCapturedAt,
         .givesChange = false,
         .extra = Json{{"on_account", {{"customer_id", kCustomer}}}},
         .id = id,
         .method = Json{{"id", countedId(0xf, 1)}, {"name", "On account"}, {"kind", "DEFERRED_COLLECTION"}},
         .percentLabel = std::nullopt,
         .allocated = "12.5000"});
}

void writeCaptures(MainStorage& storage, int sales) {
    runTask(storage.serialized([sales](StorageTransaction& transaction) {
        auto insert = transaction.connection().prepare(
            "INSERT INTO local_payment_captures(id,order_id,operation_id,raw_json) VALUES(?,?,?,?)");
        for (int sale = 1; sale <= sales; ++sale) {
            const PaymentCapture capture = captureOf(sale);
            insert.bindText(1, capture.id()).bindText(2, countedId(0x7, sale));
            insert.bindText(3, countedId(0xe, 4 * sale - 1)).bindText(4, capture.storedText()).run();
            insert.reset();
        }
    }), kLongJob);
}

struct SalesDatabase {
    explicit SalesDatabase(int sales) {
        storage = runTask(MainStorage::open(folder.filePath("terminal/main.sqlite"), SeededMainDatabase::scope(),
                                            MainDatabaseKeys(store)));
        writeFinishedSales(*storage, sales);
        writeCaptures(*storage, sales);
    }

    QTemporaryDir folder;
    MemorySecureStore store;
    std::unique_ptr<MainStorage> storage;
};

DatabasesBySales<SalesDatabase> databases;

void AppliedCreditOperations(benchmark::State& state) {
    const int sales = static_cast<int>(state.range(0));
    MainStorage& storage = databases.storageOf(sales);
    std::size_t applied = 0;
    for (auto _ : state) {
        applied = runTask(storage.read([](StorageTransaction& transaction) {
            return appliedCreditOperations(transaction.connection()).size();
        }), kLongJob);
    }
    if (applied != static_cast<std::size_t>(sales / kOnAccountEvery)) state.SkipWithError("wrong operations read");
    state.SetComplexityN(sales);
}

// Several passes each: the first read after the bulk write finds the file out of the page cache.
BENCHMARK(AppliedCreditOperations)
    ->Arg(10000)
    ->Arg(100000)
    ->MinTime(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity(benchmark::oN);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int status = tovera::bench::runBenchmarks(argc, argv);
    databases.close();
    return status;
}
