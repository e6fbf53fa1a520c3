// The stock-transfer management screen of the warehouse workspace laid out
// again on a notification of its controller: with a list of 100 transfers
// (the first of them open, as the screen opens it), and with one transfer
// open whose detail holds 200 allocations, wide and narrow, each aiming under
// 50 ms.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "screen_bench_main.h"
#include "features/auth/login_bound_page.h"
#include "features/journals/payment_intents.h"
#include "features/journals/transfer_intents.h"
#include "features/transfers/transfer_management_controller.h"
#include "features/transfers/transfer_management_screen.h"
#include "support/event_loop_wait.h"
#include "support/fake_cloud.h"
#include "support/fake_human_service.h"
#include "support/fake_transfer_service.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"

namespace {

using namespace tovera;
using namespace tovera::test;

// The owner signed in over the fake service, with a retail branch and a warehouse.
struct Service {
    Service() {
        login = std::make_shared<const HumanLoginResponse>(runTask(client.login(
            {FakeHumanService::kAccountNumber, FakeHumanService::kOwnerName, FakeHumanService::kOwnerPassword})));
        downtown = users.branches().front().id;
        warehouse = users.addBranch("Central store", "WAREHOUSE");
        branches = runTask(client.listOwnerBranches(*login));
    }
    TransferControllerInputs inputs() {
        LoginBinding binding{.login = login,
                             .isCurrent = [] { return true; },
                             .onSessionProblem = [](ProblemDetails) -> QCoro::Task<void> { co_return; },
                             .allBranches = [this] { return branches; }};
        return {&client, &journal, std::move(binding)};
    }

    FakeCloud cloud;
    FakeHumanService users{cloud};
    FakeTransferService transfers{cloud, users};
    MemorySecureStore store;
    HumanCloudClient client{cloud.origin(), CloudTransport::Settings{nullptr, cloud.clientTls()}};
    HumanTransferIntents journal{store, cloud.origin()};
    HumanAuthController::Login login;
    std::vector<OwnerBranch> branches;
    std::string downtown;
    std::string warehouse;
};

// Draws the warehouse screen again and again; `allocations` opens one transfer holding that many.
void layOut(benchmark::State& state, int transfers, int allocations) {
    Service service;
    for (int n = 0; n < transfers; ++n) service.transfers.addTransfer(service.downtown, service.warehouse, "IN_TRANSIT", {"5.000000"}, true);
    std::string open;
    if (allocations > 0) {
        open = service.transfers.addTransfer(service.downtown, service.warehouse, "IN_TRANSIT",
                                             std::vector<std::string>(static_cast<std::size_t>(allocations), "3.000000"), true);
    }
    TransferManagementController controller(service.inputs(), [] { return HumanPaymentIntents::newId(); });
    TransferManagementScreen screen(controller, [] {}, service.warehouse);
    screen.resize(static_cast<int>(state.range(0)), 1200);
    screen.show();
    // The screen reads the journal and the list itself, then opens the first transfer waiting for the warehouse.
    const auto settled = [&] { return controller.transfersLoaded() && controller.detail() && !controller.busy(); };
    bool full = waitUntil(settled) && static_cast<int>(controller.transfers().size()) >= transfers;
    if (full && !open.empty()) {
        screen.openTransfer(open);
        full = waitUntil(settled) && static_cast<int>(controller.detail()->allocations().size()) == allocations;
    }
    if (!full) {
        state.SkipWithError("the screen is not full");
        return;
    }
    for (auto _ : state) {
        emit controller.changed();
        QApplication::processEvents();
        screen.repaint();
    }
    waitUntil([&] { return !controller.busy(); });
    controller.dispose();
}

void transferList(benchmark::State& state) { layOut(state, 100, 0); }
void transferDetail(benchmark::State& state) { layOut(state, 0, 200); }

}  // namespace

BENCHMARK(transferList)->Arg(1280)->Arg(480)->Unit(benchmark::kMillisecond);
BENCHMARK(transferDetail)->Arg(1280)->Arg(480)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return bench::runScreenBenchmarks(argc, argv); }
