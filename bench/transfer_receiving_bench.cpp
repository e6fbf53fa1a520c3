// Transfer receiving on a Main of 2,000 products holding 100,000 lots: a
// 30-line transfer inspected through the Main's backend (the detail read from
// the fake service on loopback, then every line described against the
// catalogue), and a receipt of all 30 lines reviewed and confirmed through the
// controller (the detail read again, the receipt built and verified, saved in
// the screen state, committed and recorded).

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench_catalogue.h"
#include "bench_main.h"
#include "features/transfers/main_transfer_receiving_backend.h"
#include "features/transfers/transfer_receiving_controller.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/runtime/selling_runtime_fixture.h"
#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"
#include "support/fake_receiving_service.h"
#include "support/refusal.h"
#include "support/run_task.h"
#include "worker_cpu.h"

namespace {

using namespace tovera;
using namespace tovera::test;

constexpr int kProducts = 2000;
constexpr int kLots = 100000;
constexpr int kLines = 30;
const std::string kTransfer = countedId(0x81, 1);

// The 30 lines of products spread over the catalogue, each from the branch's one batch of it.
Json transferOf(int products) {
    Json lines = Json::array();
    Json allocations = Json::array();
    for (int line = 1; line <= kLines; ++line) {
        const int product = line * (products / kLines);
        lines.push_back(Json{{"id", countedId(0x82, line)},
                             {"stock_transfer_id", kTransfer},
                             {"product_id", countedId(0x1, product)},
                             {"packaging_unit_id", countedId(0x5, product)},
                             {"requested_quantity", "100000.000000"},
                             {"requested_base_quantity", "100000.000000"},
                             {"approved_base_quantity", "100000.000000"}});
        allocations.push_back(Json{{"id", countedId(0x83, line)},
                                   {"transfer_line_id", countedId(0x82, line)},
                                   {"source_inventory_lot_id", countedId(0x85, line)},
                                   {"manufacturing_batch_id", countedId(0x3, product)},
                                   {"hold_movement_id", countedId(0x86, line)},
                                   {"base_unit_quantity", "100000.000000"},
                                   {"received_quantity", "0.000000"},
                                   {"released_quantity", "0.000000"},
                                   {"remaining_quantity", "100000.000000"},
                                   {"unit_cost_snapshot", "1.5000"},
                                   {"effective_expiry_date", "2031-05-31"},
                                   {"expiry_precision", "DAY"},
                                   {"original_expiry_value", "2031-05-31"}});
    }
    return Json{{"id", kTransfer},
                {"pharmacy_id", sample::kPharmacyId},
                {"source_branch_id", sample::kOther},
                {"destination_branch_id", sample::kBranchId},
                {"status", "IN_TRANSIT"},
                {"request_number", "TR-0100"},
                {"dispatched_at", "2025-02-28T12:00:00Z"},
                {"row_version", "5"},
                {"lines", std::move(lines)},
                {"allocations", std::move(allocations)}};
}

// The receiving Main, open for the whole run, with the service dispatching the transfer.
class TransferMain final : public SellingRuntimeTest {
public:
    TransferMain() {
        SellingRuntimeTest::SetUp(bench::catalogueOf(kProducts, kLots / kProducts));
        service = std::make_unique<FakeReceivingService>(cloud_, scope(), activeLogin().token());
        service->transfer(parseJsonText(inScope(WireJson::javascript(transferOf(kProducts)))));
        runtime = &attachRuntime();
    }
    ~TransferMain() override {
        runTask(runtime->close());
        service.reset();
        TearDown();
    }
    void TestBody() override {}

    std::unique_ptr<FakeReceivingService> service;
    MainRuntime* runtime = nullptr;
};

std::unique_ptr<TransferMain> main_;

TransferMain& theMain() {
    if (!main_) main_ = std::make_unique<TransferMain>();
    return *main_;
}

TransferReceivingDraft oneOfEachLine(int n) {
    TransferReceivingDraft draft{"RCV-" + std::to_string(n), {}, {}};
    for (int line = 1; line <= kLines; ++line) draft.portions.emplace_back(countedId(0x83, line), "1.000000");
    return draft;
}

void InspectThirtyLines(benchmark::State& state) {
    MainTransferReceivingBackend backend(*theMain().runtime);
    for (auto _ : state) {
        const TransferReceivingView view = runTask(backend.inspect(kTransfer), std::chrono::minutes(5));
        if (view.lines.size() != kLines || view.lines.back().at("blocked") != nullptr) {
            state.SkipWithError("blocked");
            break;
        }
    }
}
BENCHMARK(InspectThirtyLines)->Unit(benchmark::kMillisecond)->UseRealTime();

// Action ids stay new across the runs of the benchmark.
int made = 0;

// Thirty receipts of the same transfer, none sent, so each later one is checked
// against more earlier ones and follows a longer history: the first, the tenth
// and the thirtieth are reported apart.
void ReviewAndConfirmThirtyLines(benchmark::State& state) {
    TransferReceivingController controller(std::make_unique<MainTransferReceivingBackend>(*theMain().runtime),
                                           [] { return countedId(0x70, ++made); });
    runTask(controller.load(), std::chrono::minutes(5));
    MainStorage& storage = theMain().runtime->services().storage();
    std::vector<double> receiptMs;
    std::vector<double> receiptCpuMs;
    for (auto _ : state) {
        state.PauseTiming();
        runTask(controller.inspect(kTransfer), std::chrono::minutes(5));
        const double cpuBefore = bench::workerCpuMs(storage);
        state.ResumeTiming();
        const auto started = std::chrono::steady_clock::now();
        runTask(controller.review(oneOfEachLine(made)), std::chrono::minutes(5));
        runTask(controller.confirm(), std::chrono::minutes(5));
        receiptMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        state.PauseTiming();
        receiptCpuMs.push_back(bench::workerCpuMs(storage) - cpuBefore);
        state.ResumeTiming();
        if (controller.error() || controller.pending()) {
            state.SkipWithError(messageOf(controller.error()).c_str());
            break;
        }
    }
    if (!receiptMs.empty()) {
        const std::size_t tenth = std::min<std::size_t>(9, receiptMs.size() - 1);
        state.counters["first_ms"] = receiptMs.front();
        state.counters["tenth_ms"] = receiptMs[tenth];
        state.counters["last_ms"] = receiptMs.back();
        // The storage worker's CPU time, steadier than wall time on a loaded machine.
        state.counters["first_worker_cpu_ms"] = receiptCpuMs.front();
        state.counters["tenth_worker_cpu_ms"] = receiptCpuMs[tenth];
        state.counters["last_worker_cpu_ms"] = receiptCpuMs.back();
        const double slowest = *std::max_element(receiptMs.begin(), receiptMs.end());
        state.counters["slowest_ms"] = slowest;
        state.SetLabel("slowest receipt " + bench::fixed(slowest, 1) + " ms; goal: every receipt under 100 ms");
    }
    state.counters["receipts"] = double(controller.history().size());
}
BENCHMARK(ReviewAndConfirmThirtyLines)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int result = bench::runBenchmarks(argc, argv);
    main_.reset();
    return result;
}
