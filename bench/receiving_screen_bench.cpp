// Purchase receiving on a Main of 2,000 and of 20,000 products holding
// 100,000 lots, over the Main's own backend: the receiving view read, and a
// 50-line invoice confirmed through the controller (prepared against the
// catalogue, saved in the screen state, committed, recorded and the view read
// again), each aiming under 1 s; and one key typed into the medicine picker's
// search of the receiving screen, its entries filtered again, aiming under
// 50 ms. The first read after opening also reports the resident memory it
// leaves behind, which is what the Main keeps of the decoded catalogue.
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <chrono>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_catalogue.h"
#include "bench_keys.h"
#include "resident_memory.h"
#include "screen_bench_main.h"
#include "worker_cpu.h"
#include "features/receiving/main_receiving_backend.h"
#include "features/receiving/receiving_controller.h"
#include "features/receiving/receiving_screen.h"
#include "main_runtime/runtime/selling_runtime_fixture.h"
#include "main_runtime/storage/main_storage.h"
#include "support/event_loop_wait.h"
#include "support/refusal.h"
#include "support/run_task.h"

namespace {

using namespace tovera;
using namespace tovera::test;

constexpr int kLots = 100000;
constexpr int kLines = 50;
const std::string kSupplier = countedId(0x61, 1);

// Names of two syllables and a strength, so that a typed letter keeps some of them and drops others.
std::string nameOf(int n) {
    static const char* const kSyllables[] = {"Cal", "mol", "Dex", "fen", "Ami", "tra", "Zol", "pra", "Vit", "neo"};
    return std::string(kSyllables[n % 10]) + kSyllables[(n / 10) % 10] + " " + std::to_string(n) + " mg";
}

SeededMainDatabase receivingCatalogue(int products) {
    SeededMainDatabase seed = bench::catalogueOf(products, kLots / products);
    seed.with("inventory.suppliers", {{"id", kSupplier}, {"pharmacy_id", sample::kPharmacyId}, {"status", "ACTIVE"}});
    return seed.change([](SaleCatalogueRecords& records) {
        int n = 0;
        for (Json& product : records.kinds["catalog.central_products"]) product["canonical_name"] = nameOf(++n);
    });
}

// A receiving Main, open for the whole run.
class ReceivingMain final : public SellingRuntimeTest {
public:
    explicit ReceivingMain(int products) : products(products) {
        SellingRuntimeTest::SetUp(receivingCatalogue(products));
        attachRuntime();
        MainReceivingBackend backend(*runtime_);
        MainStorage& storage = runtime_->services().storage();
        // Memory freed by the seeding is given back first, so the growth is what the read keeps.
        malloc_trim(0);
        residentBeforeKib = bench::residentKib("VmRSS:");
        bench::resetPeakResident();
        const double cpuBefore = bench::workerCpuMs(storage);
        const auto started = std::chrono::steady_clock::now();
        runTask(backend.read(), std::chrono::minutes(5));
        firstReadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        firstReadCpuMs = bench::workerCpuMs(storage) - cpuBefore;
        residentPeakKib = bench::residentKib("VmHWM:");
        malloc_trim(0);
        residentAfterKib = bench::residentKib("VmRSS:");
    }
    ~ReceivingMain() override { TearDown(); }
    void TestBody() override {}
    MainRuntime& runtime() { return *runtime_; }
    Scheduler& scheduler() { return scheduler_; }

    // Invoice n: 2 boxes of a new batch of each of 50 products spread over the catalogue.
    ReceivingDraft invoice(int n) const {
        ReceivingDraft draft;
        draft.invoiceNumber = "INV-" + std::to_string(n);
        draft.supplierId = kSupplier;
        for (int line = 0; line < kLines; ++line) {
            const std::uint64_t product = 1 + std::uint64_t(n * kLines + line) * 37 % std::uint64_t(products);
            ReceivingLineDraft received;
            received.productId = countedId(0x2, product);
            received.packagingUnitId = countedId(0x5, product);
            received.paidQuantity = "2";
            received.paidUnitCost = "30.0000";
            received.typedCost = "30";
            received.costUnitId = received.packagingUnitId;
            received.batchNumber = "B-" + std::to_string(n) + "-" + std::to_string(line);
            received.expiry = "2028-06";
            received.boxSellingPrice = "45.0000";
            draft.lines.push_back(std::move(received));
        }
        return draft;
    }

    const int products;
    double firstReadMs = 0;
    double firstReadCpuMs = 0;
    long residentBeforeKib = 0;
    long residentPeakKib = 0;
    long residentAfterKib = 0;
};

// Closed at the end of main, while the application still runs.
std::map<int, std::unique_ptr<ReceivingMain>> mains;

ReceivingMain& mainOf(int products) {
    std::unique_ptr<ReceivingMain>& main = mains[products];
    if (!main) main = std::make_unique<ReceivingMain>(products);
    return *main;
}

void ReadTheView(benchmark::State& state) {
    ReceivingMain& main = mainOf(int(state.range(0)));
    MainReceivingBackend backend(main.runtime());
    MainStorage& storage = main.runtime().services().storage();
    const double before = bench::workerCpuMs(storage);
    for (auto _ : state) {
        const ReceivingView view = runTask(backend.read(), std::chrono::minutes(5));
        if (view.blocked || view.products.size() < std::size_t(main.products)) {
            state.SkipWithError("blocked or short");
            break;
        }
    }
    state.counters["worker_cpu_ms"] = (bench::workerCpuMs(storage) - before) / double(state.iterations());
    // The Main's first read decodes the catalogue; later ones reuse it.
    state.counters["first_read_ms"] = main.firstReadMs;
    state.counters["first_read_worker_cpu_ms"] = main.firstReadCpuMs;
    state.counters["resident_before_MiB"] = double(main.residentBeforeKib) / 1024;
    state.counters["resident_peak_MiB"] = double(main.residentPeakKib) / 1024;
    state.counters["resident_after_MiB"] = double(main.residentAfterKib) / 1024;
    state.counters["products"] = double(main.products);
}
BENCHMARK(ReadTheView)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Action ids and invoices stay new across the runs of the benchmark.
int made = 0;
int invoices = 0;

void ConfirmFiftyLines(benchmark::State& state) {
    ReceivingMain& main = mainOf(int(state.range(0)));
    ReceivingController controller(std::make_unique<MainReceivingBackend>(main.runtime()),
                                   [] { return countedId(0x70, std::uint64_t(++made)); });
    runTask(controller.load(), std::chrono::minutes(5));
    MainStorage& storage = main.runtime().services().storage();
    const double before = bench::workerCpuMs(storage);
    std::vector<double> receiptMs;
    for (auto _ : state) {
        state.PauseTiming();
        ReceivingDraft draft = main.invoice(++invoices);
        state.ResumeTiming();
        const auto started = std::chrono::steady_clock::now();
        runTask(controller.confirm(std::move(draft)), std::chrono::minutes(5));
        receiptMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        if (controller.failure() || controller.pending()) {
            state.SkipWithError(messageOf(controller.failure()).c_str());
            break;
        }
    }
    // None is sent, so each later receipt lies over the catalogue beside the earlier ones.
    if (!receiptMs.empty()) {
        state.counters["first_ms"] = receiptMs.front();
        state.counters["last_ms"] = receiptMs.back();
    }
    // Paused work aside, the worker does the confirm's reads and writes.
    state.counters["worker_cpu_ms"] = (bench::workerCpuMs(storage) - before) / double(state.iterations());
    state.counters["receipts"] = double(controller.history().size());
    controller.dispose();
    // What the Main keeps once receipts have been prepared and checked against the catalogue.
    malloc_trim(0);
    state.counters["resident_after_MiB"] = double(bench::residentKib("VmRSS:")) / 1024;
}
BENCHMARK(ConfirmFiftyLines)->Arg(2000)->Arg(20000)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// The receiving screen in a 1280 x 1000 window; each key types a letter into
// the picker's search or takes it away again, so the entries alternate
// between those holding an "a" and all of them.
void PickerKey(benchmark::State& state) {
    ReceivingMain& main = mainOf(int(state.range(0)));
    ReceivingController controller(std::make_unique<MainReceivingBackend>(main.runtime()));
    ReceivingPageDraft draft;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ReceivingScreen(
        ReceivingScreen::Inputs{.controller = controller, .draft = draft, .scheduler = main.scheduler()}));
    window.resize(1280, 1000);
    window.show();
    auto* search = window.findChild<QLineEdit*>(QStringLiteral("receive-product-search"));
    // The screen loads the controller as it shows.
    if (search == nullptr ||
        !waitUntil([&] { return controller.view() && !controller.busy() && search->isVisible(); },
                   std::chrono::minutes(5))) {
        state.SkipWithError("no picker");
        return;
    }
    search->setFocus();
    bool typed = false;
    for (auto _ : state) {
        if (typed) bench::press(search, Qt::Key_Backspace, {});
        else bench::press(search, Qt::Key_A, QStringLiteral("a"));
        typed = !typed;
        QApplication::processEvents();
    }
    state.counters["products"] = double(main.products);
    controller.dispose();
}
BENCHMARK(PickerKey)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::runScreenBenchmarks(argc, argv, [] { mains.clear(); });
}
