// Reading the sale catalogue and one stock's lots, an order's open, edit and
// approval, the first order after the storage opens with the memory it takes,
// and a whole sale to its closing, on a Main database holding 2,000 and 20,000
// products with five lots each. Each figure carries its goal as its label.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <unistd.h>
#include <map>
#include <memory>

#include "bench_catalogue.h"
#include "bench_main.h"
#include "resident_memory.h"
#include "main_runtime/loyalty/loyalty_snapshot.h"
#include "main_runtime/sales/catalogue_authority.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/lot_reader.h"
#include "main_runtime/sales/order_service.h"
#include "main_runtime/sales/quote_builder.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/wire_json.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace {

using namespace tovera;
using namespace tovera::test;

constexpr int lotsPerProduct = 5;

struct BenchMain {
    explicit BenchMain(int products) {
        open();
        const SeededMainDatabase seed = bench::catalogueOf(products, lotsPerProduct);
        runTask(storage->serialized([&seed](StorageTransaction& transaction) { seed.installInto(transaction); }),
                std::chrono::minutes(5));
        // The seeded file reaches the disk now, not inside a timed commit's sync.
        ::sync();
    }

    void open() {
        storage = runTask(MainStorage::open(folder.filePath("main/main.sqlite"), SeededMainDatabase::scope(),
                                            MainDatabaseKeys(store)),
                          std::chrono::minutes(5));
    }
    // Closed and opened again, so that nothing read before is held.
    void reopen() {
        runTask(storage->close());
        storage.reset();
        open();
    }

    QTemporaryDir folder;
    MemorySecureStore store;
    std::unique_ptr<MainStorage> storage;
};

// Closed by main while the application still runs: a storage outliving it fails at exit.
std::map<int, std::unique_ptr<BenchMain>> mains;

BenchMain& mainOf(int products) {
    auto& found = mains[products];
    if (!found) found = std::make_unique<BenchMain>(products);
    return *found;
}

void SnapshotInTransaction(benchmark::State& state) {
    MainStorage& storage = *mainOf(int(state.range(0))).storage;
    const LocalSaleCatalogue catalogue(storage);
    for (auto _ : state) {
        runTask(storage.read([&catalogue](StorageTransaction& transaction) {
            const SaleCatalogueSnapshot snapshot = catalogue.snapshotInTransaction(transaction);
            benchmark::DoNotOptimize(snapshot.checkpointId());
        }));
    }
}

// The bare baseline of a catalogue held whole: one plain loop over every
// installed row's text, decoding nothing.
void BareLoopOverInstalledRows(benchmark::State& state) {
    MainStorage& storage = *mainOf(int(state.range(0))).storage;
    for (auto _ : state) {
        runTask(storage.read([](StorageTransaction& transaction) {
            auto rows = transaction.connection().prepare("SELECT raw_json FROM local_replica_rows");
            std::size_t length = 0;
            while (rows.step()) length += rows.text(0).size();
            benchmark::DoNotOptimize(length);
        }));
    }
}

// What an approval reads per stock: the lot rows of the Main, then one stock's lots.
void SaleLotsOfOneStock(benchmark::State& state) {
    const int products = int(state.range(0));
    MainStorage& storage = *mainOf(products).storage;
    const MainSaleLots saleLots(storage);
    const std::string stock = countedId(0x4, products / 2);
    for (auto _ : state) {
        runTask(storage.read([&](StorageTransaction& transaction) {
            benchmark::DoNotOptimize(saleLots.loadFrom(transaction, MainSaleLots::rows(transaction), stock));
        }));
    }
}

// One counter order: opened with one line, edited to ten lines of ten
// stocks, then approved; each pass sells from ten stocks not sold from yet.
// Orders of ten lines, each on a stock that no earlier order sold from, with
// the first line alone as the order first opened.
struct BenchOrder {
    CommercialOrder opened;
    CommercialOrder edited;
};

std::vector<BenchOrder> ordersOf(MainStorage& storage, int products, int count, unsigned long long& issued,
                                 int firstOrder = 0) {
    return runTask(storage.read([&](StorageTransaction& transaction) {
        const SaleCatalogueSnapshot catalogue = LocalSaleCatalogue(storage).snapshotInTransaction(transaction);
        const MainQuoteBuilder builder(catalogue, ProtocolInstant::parse("2025-03-01T09:00:00Z"));
        std::vector<BenchOrder> orders;
        for (int order = firstOrder; order < firstOrder + count; ++order) {
            std::vector<QuotedSaleLine> lines;
            for (int line = 0; line < 10; ++line) {
                const int product = (order * 10 + line) % products + 1;
                lines.push_back(builder.line({.id = countedId(0xa, ++issued), .discount = "0", .saleQuantity = "1",
                                              .stockId = countedId(0x4, product),
                                              .packagingUnitId = countedId(0x5, product)}));
            }
            const SaleOrderRequest header{.businessDate = "2025-03-01", .customerId = kCustomer,
                                          .orderId = countedId(0x9, ++issued), .orderType = "PICK_UP"};
            orders.push_back({builder.order(header, {lines.front()}), builder.order(header, lines)});
        }
        return orders;
    }), std::chrono::minutes(5));
}

// The order service of these benchmarks, its verifier reading the catalogue at every command.
MainOrderService orderServiceOf(MainStorage& storage, unsigned long long& issued, PaymentEventPorts ports = {}) {
    return MainOrderService(
        storage, [&issued] { return countedId(0x8, ++issued); },
        [&storage](const StorageTransaction& transaction, const MainSaleContext& at, const CommercialOrder& order) {
            MainCatalogueAuthority(storage).verifyInTransaction(transaction, order, at.at());
        },
        LeaseCheck{}, std::move(ports));
}

void setSequenceBoundary(MainStorage& storage) {
    runTask(storage.serialized([](StorageTransaction& transaction) {
        // A boundary at 0 as the seeded tests have; the other passes read only.
        transaction.connection().exec("UPDATE main_metadata SET last_sequence='0' WHERE id=1 AND last_sequence IS NULL");
    }));
}

const MainSaleContext kCounter("MAIN_DEVICE/" + countedId(0x1, 1) + "/" + countedId(0x2, 1), sample::kTerminalId,
                               "2025-03-01", countedId(0x7, 1), "2025-03-01",
                               ProtocolInstant::parse("2025-03-01T09:30:00Z"));

// Identifiers of OpenEditApprove and FirstOrderAfterOpen, clear of WholeSale's.
unsigned long long orderIssued = 0;
// Orders sold so far per catalogue size, so that each order sells from stocks not sold from yet.
std::map<int, int> ordersSold;

void openEditApprove(MainOrderService& service, const BenchOrder& order) {
    runTask(service.open(order.opened, kCounter, countedId(0xb, ++orderIssued)));
    runTask(service.edit(order.edited, kCounter, "1", countedId(0xb, ++orderIssued)));
    benchmark::DoNotOptimize(runTask(service.approve(kCounter, "2", order.opened.id(), countedId(0xb, ++orderIssued))));
}

// One counter order opened with one line, edited to ten lines, then approved.
void OpenEditApprove(benchmark::State& state) {
    const int products = int(state.range(0));
    MainStorage& storage = *mainOf(products).storage;
    MainOrderService service = orderServiceOf(storage, orderIssued);
    setSequenceBoundary(storage);
    int& sold = ordersSold[products];
    const std::vector<BenchOrder> orders = ordersOf(storage, products, int(state.max_iterations), orderIssued, sold);
    sold += int(state.max_iterations);
    auto next = orders.begin();
    for (auto _ : state) openEditApprove(service, *next++);
    state.SetLabel("goal: under 50 ms at 20,000 products");
}

// The first order after the storage opens: nothing of the catalogue is read
// before it, and what it reads is not held after it. Beside the time, the
// peak resident memory the order adds.
void FirstOrderAfterOpen(benchmark::State& state) {
    const int products = int(state.range(0));
    BenchMain& main = mainOf(products);
    setSequenceBoundary(*main.storage);
    int& sold = ordersSold[products];
    double addedMiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<BenchOrder> orders = ordersOf(*main.storage, products, 1, orderIssued, sold++);
        main.reopen();
        MainOrderService service = orderServiceOf(*main.storage, orderIssued);
        const long before = bench::residentKib("VmRSS:");
        bench::resetPeakResident();
        state.ResumeTiming();
        openEditApprove(service, orders.front());
        state.PauseTiming();
        addedMiB = std::max(addedMiB, double(bench::residentKib("VmHWM:") - before) / 1024);
        state.ResumeTiming();
    }
    state.counters["added_peak_MiB"] = addedMiB;
    state.SetLabel("goal: first order under 300 ms, under 30 MB held");
}

// The Main terminal's installed record and, when asked, a loyalty programme
// whose snapshot makes every closing settle points.
void prepareForPayment(MainStorage& storage, bool loyalty) {
    const Json terminal{{"id", sample::kTerminalId}, {"pharmacy_id", sample::kPharmacyId},
                        {"branch_id", sample::kBranchId}, {"status", "ACTIVE"}, {"role", "MAIN"},
                        {"main_terminal_id", nullptr}};
    runTask(storage.serialized([terminal, loyalty](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        db.prepare("INSERT OR REPLACE INTO local_replica_rows(checkpoint_id,kind,record_key,raw_json) "
                   "VALUES(?,'identity.terminals',?,?)")
            .bindText(1, sample::kCheckpoint)
            .bindText(2, replicaKeyOf(terminal))
            .bindText(3, WireJson::javascript(terminal))
            .run();
        db.prepare("DELETE FROM local_documents WHERE kind='MAIN_LOYALTY_SNAPSHOT'").run();
        if (!loyalty) return;
        const Json settings{{"enabled", true},   {"earn_amount", "10.0000"}, {"point_value", "0.5000"},
                            {"min_points", "1"}, {"expiry_months", 6},       {"medicines_allowed", true}};
        const Json customers = Json::array({{{"customer_id", kCustomer}, {"active", true}, {"balance", "100"}}});
        writeLoyaltySnapshot(db, sample::kBranchId,
                             LoyaltySnapshot::fromDirective(Json{{"type", "LOYALTY_SNAPSHOT"},
                                                                 {"schema_version", "1"},
                                                                 {"fingerprint", std::string(64, 'a')},
                                                                 {"as_of", "2025-03-01T08:00:00Z"},
                                                                 {"settings", settings},
                                                                 {"payment_method", nullptr},
                                                                 {"customers", customers}}));
    }));
}

MainSaleContext counterAt(const std::string& time) {
    return MainSaleContext("MAIN_DEVICE/" + countedId(0x1, 1) + "/" + countedId(0x2, 1), sample::kTerminalId,
                           "2025-03-01", countedId(0x7, 1), "2025-03-01",
                           ProtocolInstant::parse("2025-03-01T" + time + "Z"));
}

// A whole counter sale: opened with one line, edited to ten, approved, paid in
// one event by cash, a card share and the customer's account, and closed with
// its receipt; with a loyalty programme (second argument 1) the closing also
// settles points. With the third argument 1 only the payment and the closing
// are timed.
void WholeSale(benchmark::State& state) {
    const int products = int(state.range(0));
    MainStorage& storage = *mainOf(products).storage;
    prepareForPayment(storage, state.range(1) != 0);
    // Clear of the identifiers that OpenEditApprove issues.
    static unsigned long long issued = 1'000'000'000;
    PaymentEventPorts ports{
        .execution = [](const StorageTransaction&, const MainSaleContext&, const std::string&) {
            return PaymentExecutionAuthority{false, ProtocolInstant::parse("2025-03-01T10:00:00Z")};
        },
        .appliedPolicy = [](const StorageTransaction&) {
            return EffectivePaymentPolicy(Json{{"pharmacy_id", sample::kPharmacyId}, {"branch_id", sample::kBranchId},
                                               {"enabled", false}, {"payment_terminal_id", nullptr},
                                               {"applied_change_id", nullptr}, {"effective_version", "0"}},
                                          sample::kPharmacyId, sample::kBranchId);
        }};
    MainOrderService service = orderServiceOf(storage, issued, std::move(ports));
    setSequenceBoundary(storage);
    int& sold = ordersSold[products];
    const std::vector<BenchOrder> orders = ordersOf(storage, products, int(state.max_iterations), issued, sold);
    sold += int(state.max_iterations);
    const Json card{{"id", countedId(0xc, 1)}, {"name", "Visa"}, {"kind", "IMMEDIATE_DISBURSEMENT"}};
    const Json account{{"id", countedId(0xc, 2)}, {"name", "On account"}, {"kind", "DEFERRED_COLLECTION"}};
    const std::string capturedAt = "2025-03-01T09:35:00Z";
    auto next = orders.begin();
    for (auto _ : state) {
        const BenchOrder& order = *next++;
        const std::string orderId = order.opened.id();
        const bool paymentOnly = state.range(2) != 0;
        if (paymentOnly) state.PauseTiming();
        runTask(service.open(order.opened, counterAt("09:20:00"), countedId(0xb, ++issued)));
        runTask(service.edit(order.edited, counterAt("09:25:00"), "1", countedId(0xb, ++issued)));
        const StoredLocalResult approval =
            runTask(service.approve(counterAt("09:30:00"), "2", orderId, countedId(0xb, ++issued)));
        if (paymentOnly) state.ResumeTiming();
        const BigInteger grand =
            Money(approval.envelope().payload().at("order").at("grand_total").get<std::string>()).units();
        const std::string onAccount = moneyText(grand - 150000);
        std::vector<PaymentCapture> captures{
            PaymentCapture::cash("10.0000", capturedAt, countedId(0xd, ++issued)),
            PaymentCapture::share({.amount = "5.0000", .capturedAt = capturedAt, .id = countedId(0xd, ++issued),
                                   .method = card, .allocated = "5.0000"}),
            PaymentCapture::share({.amount = onAccount, .capturedAt = capturedAt,
                                   .extra = Json{{"on_account", {{"customer_id", kCustomer}}}},
                                   .id = countedId(0xd, ++issued), .method = account, .allocated = onAccount})};
        runTask(service.capture(counterAt("09:40:00"), "3", orderId, std::nullopt, "0", std::move(captures),
                                countedId(0xb, ++issued)));
        benchmark::DoNotOptimize(
            runTask(service.closeOrder(counterAt("09:45:00"), "4", orderId, std::nullopt, "0", countedId(0xb, ++issued))));
    }
    if (state.range(2) == 0) {
        state.SetLabel(state.range(1) != 0 ? "goal: under 150 ms at 20,000 products"
                                           : "goal: under 100 ms at 20,000 products");
    }
}

BENCHMARK(SnapshotInTransaction)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BareLoopOverInstalledRows)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SaleLotsOfOneStock)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
// Twenty orders of ten lines sell one box from each of 200 stocks.
BENCHMARK(OpenEditApprove)->Arg(2000)->Arg(20000)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FirstOrderAfterOpen)->Arg(2000)->Arg(20000)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WholeSale)
    ->Args({2000, 0, 0})
    ->Args({2000, 1, 0})
    ->Args({20000, 0, 0})
    ->Args({20000, 1, 0})
    ->Args({2000, 0, 1})
    ->Args({2000, 1, 1})
    ->Args({20000, 0, 1})
    ->Args({20000, 1, 1})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int result = bench::runBenchmarks(argc, argv);
    for (auto& [products, bench] : mains) runTask(bench->storage->close());
    mains.clear();
    return result;
}
