// A customer's payment on account taken on the Main (the credit and request
// read, the numbered payment document and its CUSTOMER_PAYMENT command
// through the branch writer) against a bare SQLCipher transaction doing the
// same reads and writes on the same file. Goal: within 1.5 times the bare
// transaction.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <string>

#include "bench_files.h"
#include "main_runtime/credit/credit_snapshot.h"
#include "main_runtime/credit/customer_payments.h"
#include "main_runtime/sample_commands.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"

namespace {

using namespace tovera;

const std::string kCustomer = "c0ffee00-0000-4000-8000-0000000000aa";

using bench::files;
using bench::requireLeaseOwnerText;

// Identifiers stay fresh across the library's repeated runs.
std::int64_t nextId() {
    static std::int64_t id = 0;
    return ++id;
}

PaymentMethodRef cash() {
    return *PaymentMethodRef::tryParse(
        Json{{"id", test::testUuid(800)}, {"name", "Cash"}, {"kind", "IMMEDIATE_DISBURSEMENT"}, {"gives_change", true}});
}

void ServicePayment(benchmark::State& state) {
    auto storage = test::runTask(MainStorage::open(files().file, files().scope, files().keys));
    CustomerPaymentService payments(
        *storage, [] { return test::testUuid(5000000 + nextId()); },
        []() -> QCoro::Task<MainSaleContext> {
            co_return MainSaleContext("cashier", test::testUuid(3), "2026-03-01", test::testUuid(4), "2026-03-01",
                                      ProtocolInstant::parse("2026-03-01T10:00:00Z"));
        },
        [](StorageTransaction&, const std::string& owner) { requireLeaseOwnerText(owner); });
    const PaymentMethodRef method = cash();
    state.SetLabel("goal: within 1.5x of BarePayment");
    for (auto _ : state) {
        benchmark::DoNotOptimize(test::runTask(
            payments.record("150.00", kCustomer, "Mona", method, "200", test::testUuid(9000000 + nextId()))));
    }
    test::runTask(storage->close());
}

// The same reads and writes in one transaction synced as the storage's are.
void BarePayment(benchmark::State& state) {
    auto db = bench::openBareLikeStorage();
    db.exec("PRAGMA journal_mode=WAL");
    db.exec("PRAGMA synchronous=FULL");
    const std::string actor = "MAIN_CUSTOMER_PAYMENT/" + files().scope.key() + "/cashier";
    // An envelope of the writer's size, made once: the bare side does no JSON work.
    const std::string envelope(900, 'e');
    // A payment document of the service's size, made once; the number scan reads it as the service's.
    const std::string document = Json{{"id", test::testUuid(1)},
                                      {"number", "CP-2026-00001"},
                                      {"customer_id", kCustomer},
                                      {"payment_method_id", test::testUuid(800)},
                                      {"amount", "150.00"},
                                      {"business_date", "2026-03-01"},
                                      {"business_day_opening_id", test::testUuid(4)},
                                      {"occurred_at", "2026-03-01T10:00:00Z"},
                                      {"note", nullptr},
                                      {"operation_id", test::testUuid(2)},
                                      {"customer_name", "Mona"},
                                      {"method_name", "Cash"},
                                      {"received", "200.0000"},
                                      {"balance_before", nullptr},
                                      {"balance_after", nullptr},
                                      {"synced_time", nullptr}}
                                     .dump();
    for (auto _ : state) {
        const std::string requestId = test::testUuid(9000000 + nextId());
        const std::string operationId = test::testUuid(5000000 + nextId());
        const std::string paymentId = test::testUuid(5000000 + nextId());
        db.exec("BEGIN IMMEDIATE");
        auto request = db.prepare("SELECT operation_id FROM local_requests WHERE actor_key=? AND request_id=?");
        request.bindText(1, actor).bindText(2, requestId);
        benchmark::DoNotOptimize(request.step());
        benchmark::DoNotOptimize(readCreditSnapshot(db, files().scope.branchId()));
        bench::bareCommandWrites(db, actor, requestId, operationId, envelope, requireLeaseOwnerText,
                                 [&](LocalDocuments& documents) {
                                     benchmark::DoNotOptimize(nextCustomerPaymentNumber(db, "2026"));
                                     documents.put("MAIN_CUSTOMER_PAYMENT", paymentId, document);
                                 });
        db.exec("COMMIT");
    }
}

// The bare side first: each payment scans the year's earlier numbers, so the
// service meets the longer list.
BENCHMARK(BarePayment)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(300);
BENCHMARK(ServicePayment)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(300);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    bench::createLeasedFile();
    return bench::runBenchmarks(argc, argv);
}
