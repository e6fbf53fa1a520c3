// The Waste page of a user account drawn again on a notification of its
// controller, with 1,000 saved actions (50 listed) and 200 recent Waste of the
// branch (10 listed), wide and narrow, aiming under 50 ms; and one command
// written ahead of its send on a Waste journal of 1,000 entries against an
// empty one, aiming under 20 ms beside the send.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

#include "screen_bench_main.h"
#include "features/auth/auth_controller.h"
#include "features/auth/login_bound_page.h"
#include "features/journals/payment_intents.h"
#include "features/journals/waste_intents.h"
#include "features/waste/human_waste_controller.h"
#include "features/waste/human_waste_screen.h"
#include "protocol/core/wire_json.h"
#include "support/fake_cloud.h"
#include "support/fake_human_service.h"
#include "support/fake_waste_service.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"

namespace {

using namespace tovera;
using namespace tovera::test;

// A signed-in owner over the fake service, with a branch holding one lot.
struct Service {
    Service() {
        runTask(session.login({FakeHumanService::kAccountNumber, FakeHumanService::kOwnerName,
                               FakeHumanService::kOwnerPassword}));
        branch = users.branches().front().id;
        lot = waste.addLot(branch, "Panadol 500", "6221000000017", "B-7", "100000");
    }
    LoginBinding binding() { return bindLogin(session, session.response()); }
    std::string createBody(int quantity) const {
        return WireJson::javascript({{"pharmacy_id", FakeHumanService::kPharmacy}, {"branch_id", branch},
                                     {"inventory_lot_id", lot}, {"base_unit_quantity", std::to_string(quantity)},
                                     {"reason_code", "DAMAGED"}, {"notes", ""}});
    }
    // Stores a creation that was never sent: the journal's write path without the service.
    void journalUnsent(int quantity) {
        try {
            runTask(journal.perform(
                *session.response(), HumanPaymentIntents::newId(), branch, "CREATE", createBody(quantity),
                []() -> QCoro::Task<WasteActionResponse> { throw WasteActionNotSent(); }, std::nullopt));
        } catch (const WasteActionNotSent&) {
            // Recorded as NOT_SENT, as the journal does for a binding that ended.
        }
    }

    FakeCloud cloud;
    FakeHumanService users{cloud};
    FakeWasteService waste{cloud, users};
    MemorySecureStore store;
    HumanCloudClient client{cloud.origin(), CloudTransport::Settings{nullptr, cloud.clientTls()}};
    HumanWasteIntents journal{store, cloud.origin()};
    HumanAuthController session{&client, store, HumanJournals{.waste = &journal}};
    std::string branch;
    std::string lot;
};

void wastePage(benchmark::State& state) {
    Service service;
    HumanWasteController controller(service.client, service.journal, service.binding());
    runTask(controller.loadHistory());
    for (int n = 1; n <= 200; ++n) runTask(controller.create(service.branch, service.lot, "", std::to_string(n), "DAMAGED"));
    for (int n = 201; n <= 1000; ++n) service.journalUnsent(n);
    runTask(controller.loadHistory());
    runTask(controller.loadRecent(service.branch));
    if (controller.actions().size() != 1000 || controller.recent().size() < 50) {
        state.SkipWithError("the page is not full");
        return;
    }
    HumanWasteScreen screen(controller);
    screen.resize(static_cast<int>(state.range(0)), 1200);
    screen.show();
    QApplication::processEvents();
    for (auto _ : state) {
        emit controller.changed();
        QApplication::processEvents();
        screen.repaint();
    }
    controller.dispose();
}

void performOnJournal(benchmark::State& state) {
    Service service;
    for (int n = 1; n <= state.range(0); ++n) service.journalUnsent(n);
    int quantity = 1'000'000;
    for (auto _ : state) {
        service.journalUnsent(++quantity);
    }
    state.counters["entries_after"] = static_cast<double>(state.range(0) + state.iterations());
}

}  // namespace

BENCHMARK(wastePage)->Arg(1280)->Arg(480)->Unit(benchmark::kMillisecond);
BENCHMARK(performOnJournal)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return bench::runScreenBenchmarks(argc, argv); }
