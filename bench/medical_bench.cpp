// The medical knowledge on the Main: a download of 20,000 products, 5,000
// ingredients and 50,000 interactions staged and swapped into an encrypted
// file, with the longest a writer job waited for its turn meanwhile (what a
// counter command waits) and the event loop's longest stall; and over 2,000 and 20,000 medicines (the
// alternatives also over 50,000), the alternatives of one and the warnings of a ten-medicine order beside the
// sale catalogue snapshot they are read over.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>

#include "bench_catalogue.h"
#include "bench_main.h"
#include "main_runtime/medical/alternatives.h"
#include "main_runtime/medical/medical_fixture.h"
#include "main_runtime/medical/order_warnings.h"
#include "main_runtime/medical/versioned_medical_parts.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/lot_reader.h"
#include "support/manual_clock.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace {

using namespace tovera;
using namespace tovera::test;
using Clock = std::chrono::steady_clock;

constexpr int kIngredients = 500;
constexpr int kOrderMedicines = 10;

// A Main of `products` medicines (bench::catalogueOf), each with a medical row of
// one ingredient out of 500; ingredient k interacts with k + 1. Without
// products it holds no medical data.
class MedicalMain final : public SeededMainTest {
public:
    explicit MedicalMain(int products) {
        SeededMainTest::SetUp();
        seed = bench::catalogueOf(products, 1);
        install();
        if (products == 0) return;
        inJob([products](StorageTransaction& transaction) {
            MedicalFixture medical(transaction.connection());
            medical.usageType("ORAL", "Oral", 1);
            for (int k = 0; k < kIngredients; ++k) {
                medical.ingredient(ingredient(k), "Ingredient " + std::to_string(k));
                medical.interaction("r-" + std::to_string(k), ingredient(k), ingredient((k + 1) % kIngredients),
                                    std::nullopt, "AVOID", "HARMFUL", "Effect " + std::to_string(k));
            }
            for (int n = 1; n <= products; ++n) medical.product(countedId(0x1, n), "ORAL", {}, {{ingredient(n % kIngredients)}});
            medical.parts();
        });
    }
    ~MedicalMain() override { TearDown(); }
    void TestBody() override {}

    static std::string ingredient(int k) { return "i-" + std::to_string(k); }
    MainStorage& storage() { return *storage_; }
};

std::map<int, std::unique_ptr<MedicalMain>> mains;

MedicalMain& mainOf(int products) {
    auto& found = mains[products];
    if (!found) found = std::make_unique<MedicalMain>(products);
    return *found;
}

// Submits a no-op writer job every millisecond, one at a time, and keeps the
// longest a job waited from its submission to its start on the worker, and
// the longest the event loop went without running the timer.
class WriterWaitProbe {
public:
    explicit WriterWaitProbe(MainStorage& storage) : storage_(storage) {
        timer_.setInterval(1);
        sinceTick_.start();
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longestStallMs_ = std::max(longestStallMs_, sinceTick_.restart());
            if (state_->inFlight) return;
            state_->inFlight = true;
            QCoro::Task<void> probing = probe(storage_, state_);
        });
        timer_.start();
    }
    ~WriterWaitProbe() {
        timer_.stop();
        while (state_->inFlight) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    double longestMs() const { return double(state_->longestUs.load()) / 1000.0; }
    double longestStallMs() const { return double(longestStallMs_); }

private:
    struct State {
        bool inFlight = false;
        std::atomic<std::int64_t> longestUs{0};
    };

    static QCoro::Task<void> probe(MainStorage& storage, std::shared_ptr<State> state) {
        const Clock::time_point asked = Clock::now();
        auto job = [asked, state](StorageTransaction&) {
            const std::int64_t waited =
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - asked).count();
            std::int64_t longest = state->longestUs.load();
            while (waited > longest && !state->longestUs.compare_exchange_weak(longest, waited)) {
            }
        };
        QCoro::Task<void> waiting = storage.serialized(std::move(job));
        co_await std::move(waiting);
        state->inFlight = false;
    }

    MainStorage& storage_;
    QTimer timer_;
    QElapsedTimer sinceTick_;
    qint64 longestStallMs_ = 0;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

void DownloadIntoStagingAndSwap(benchmark::State& state) {
    MedicalMain& main = mainOf(0);
    ManualClock clock;
    const MedicalRowCounts counts{20000, 5000, 50000};
    double longest = 0;
    double stall = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new version each time, so that every part is staged and swapped.
        MedicalDownload download(main.storage(), versionedMedicalSource("d" + std::to_string(++round), counts), clock);
        state.ResumeTiming();
        WriterWaitProbe probe(main.storage());
        const MedicalRefreshResult result = runTask(download.refresh(), std::chrono::minutes(10));
        longest = std::max(longest, probe.longestMs());
        stall = std::max(stall, probe.longestStallMs());
        if (result.applied.size() != 7) {
            state.SkipWithError("a part was not applied");
            break;
        }
    }
    state.counters["longest_writer_wait_ms"] = longest;
    state.counters["longest_stall_ms"] = stall;
    state.SetLabel("longest writer wait " + bench::fixed(longest, 1) + " ms; goal: under 50 ms");
}

SaleCatalogueSnapshot snapshotOf(MainStorage& storage, StorageTransaction& transaction) {
    return LocalSaleCatalogue(storage).snapshotInTransaction(transaction);
}

void SnapshotInTransaction(benchmark::State& state) {
    MainStorage& storage = mainOf(int(state.range(0))).storage();
    for (auto _ : state) {
        benchmark::DoNotOptimize(runTask(storage.read(
            [&storage](StorageTransaction& transaction) { return snapshotOf(storage, transaction).checkpointId(); })));
    }
}

// Warm, or after each call a write of one stock row as the change feed applies
// one, so that nothing read of the catalogue before can be taken again.
void findAlternatives(benchmark::State& state, bool afterAWrite) {
    const int products = int(state.range(0));
    MainStorage& storage = mainOf(products).storage();
    const MainSaleLots lots(storage);
    const std::string asked = countedId(0x1, products / 2);
    std::size_t offered = 0;
    for (auto _ : state) {
        if (afterAWrite) {
            state.PauseTiming();
            runTask(storage.serialized([](StorageTransaction& transaction) {
                transaction.connection().exec(
                    "INSERT OR REPLACE INTO local_catalogue_rows(kind,record_key,group_key,raw_json) "
                    "VALUES('catalog.tax_rules','bench-rule','bench','{\"id\":\"bench-rule\"}')");
            }));
            state.ResumeTiming();
        }
        const AlternativesAnswer answer = runTask(storage.read([&](StorageTransaction& transaction) {
            return findAlternatives(transaction, lots, snapshotOf(storage, transaction), "2025-03-01", asked);
        }));
        offered = 0;
        for (const AlternativeGroup& group : answer.groups()) offered += group.items().size();
    }
    state.counters["offered"] = double(offered);
    state.SetLabel("goal: under 20 ms per call");
}

void FindAlternatives(benchmark::State& state) { findAlternatives(state, false); }
void FindAlternativesAfterAWrite(benchmark::State& state) { findAlternatives(state, true); }

void OrderWarnings10(benchmark::State& state) {
    const int products = int(state.range(0));
    MainStorage& storage = mainOf(products).storage();
    std::vector<std::string> stocks;
    for (int n = 1; n <= kOrderMedicines; ++n) stocks.push_back(countedId(0x4, products / 2 + n));
    std::size_t warnings = 0;
    for (auto _ : state) {
        const OrderWarnings answer = runTask(storage.read([&](StorageTransaction& transaction) {
            return orderWarnings(transaction, snapshotOf(storage, transaction), true, stocks);
        }));
        warnings = answer.warnings.size();
    }
    state.counters["warnings"] = double(warnings);
}

BENCHMARK(DownloadIntoStagingAndSwap)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SnapshotInTransaction)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FindAlternatives)->Arg(2000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FindAlternativesAfterAWrite)->Arg(2000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OrderWarnings10)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int result = bench::runBenchmarks(argc, argv);
    mains.clear();
    return result;
}
