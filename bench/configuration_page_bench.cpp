// The owner's pharmacy configuration page of 50 branches redrawn on a
// notification of the session, wide and narrow, with every pharmacy-wide
// panel already read (they are kept across redraws); it aims under 30 ms.
// The page of one branch is measured beside it.
#include <QAbstractButton>
#include <QApplication>

#include <benchmark/benchmark.h>

#include <string>

#include "screen_bench_main.h"
#include "features/auth/auth_controller.h"
#include "features/configuration/pharmacy_configuration_page.h"
#include "support/event_loop_wait.h"
#include "support/fake_cloud.h"
#include "support/fake_human_service.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"

namespace {

using namespace tovera;
using tovera::test::FakeHumanService;

void configurationPage(benchmark::State& state) {
    test::FakeCloud cloud;
    FakeHumanService service(cloud);
    // The service starts with one branch.
    const int branches = static_cast<int>(state.range(1));
    for (int n = 2; n <= branches; ++n) {
        service.addBranch("Branch " + std::to_string(n), n % 10 == 0 ? "WAREHOUSE" : "RETAIL_BRANCH");
    }
    for (int n = 0; n < 8; ++n) {
        service.addDeliveryFee("Zone " + std::to_string(n), "15.0000", std::to_string(n * 5), std::to_string(n * 5 + 5));
    }
    HumanCloudClient client(cloud.origin(), CloudTransport::Settings{nullptr, cloud.clientTls()});
    test::MemorySecureStore store;
    HumanAuthController controller(&client, store);
    test::runTask(controller.login({FakeHumanService::kAccountNumber, FakeHumanService::kOwnerName,
                                    FakeHumanService::kOwnerPassword}));
    PharmacyConfigurationPage page(controller);
    page.resize(static_cast<int>(state.range(0)), 900);
    page.show();
    const bool read = test::waitUntil([&] {
        auto* add = page.findChild<QAbstractButton*>(QStringLiteral("delivery-fee-add"));
        return static_cast<int>(controller.branches().size()) == branches && add != nullptr && add->isEnabled();
    });
    if (!read) {
        state.SkipWithError("the page's panels did not read their settings");
        return;
    }
    for (auto _ : state) {
        emit controller.changed();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        page.repaint();
    }
}

}  // namespace

// Width and branches; one branch shows what the pharmacy-wide panels cost on their own.
BENCHMARK(configurationPage)->Args({1400, 50})->Args({520, 50})->Args({1400, 1})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return bench::runScreenBenchmarks(argc, argv); }
