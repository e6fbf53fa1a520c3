// The call-centre page over a branch whose stock view holds 20,000 products,
// with a medicine chosen and its batch table drawn: one medicine search
// submitted, answered and drawn with its results; it aims under 50 ms a
// keystroke.
#include <QApplication>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "screen_bench_main.h"
#include "features/call_center/call_center_screen.h"
#include "features/call_center/human_call_center_controller.h"
#include "features/call_center/human_call_center_journal.h"
#include "platform/clock.h"
#include "platform/scheduler.h"
#include "support/event_loop_wait.h"
#include "support/fake_cloud.h"
#include "support/fake_human_call_center.h"
#include "support/fake_human_service.h"
#include "support/fake_transfer_service.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"
#include "transport/human_cloud_client.h"

namespace {

using namespace tovera;
using tovera::test::FakeHumanService;

constexpr int kProducts = 20'000;

// The pattern must take exactly one int, as the compiler cannot check a format passed in at run
// time. The longest text made here is a 36-character stock id; anything over 47 characters would
// be cut.
std::string numbered(const char* pattern, int n) {
    char text[48];
    std::snprintf(text, sizeof text, pattern, n);
    return text;
}

void medicineSearch(benchmark::State& state) {
    test::FakeCloud cloud;
    FakeHumanService service(cloud);
    test::FakeTransferService catalogue(cloud, service);
    const std::string branch = service.branches().front().id;
    std::string first;
    for (int n = 0; n < kProducts; ++n) {
        const std::string product = catalogue.addProduct(numbered("Med%05d", n));
        // Only the first product gets a unit, as it is the one chosen below; the others need just
        // a batch and stock to fill the view.
        if (n == 0) {
            first = product;
            catalogue.addUnit(product, "Box", "1");
        }
        service.callCenter().addStock(branch, numbered("5a000000-0000-4000-8000-%012d", n),
                                      catalogue.addBatch(product, numbered("B-%05d", n)), "12");
    }
    // Declared before the controller, whose readPoints keeps a reference to it, so the client is
    // destroyed after the controller. The store, journal and scheduler stand above it for the same
    // reason.
    HumanCloudClient client(cloud.origin(), CloudTransport::Settings{nullptr, cloud.clientTls()});
    test::MemorySecureStore store;
    const HumanLoginResponse login = test::runTask(
        client.login({FakeHumanService::kAccountNumber, FakeHumanService::kOwnerName, FakeHumanService::kOwnerPassword}));
    HumanCallCenterJournal journal(store, cloud.origin(), systemClock());
    QtScheduler scheduler;
    HumanCallCenterController controller(
        CloudCallCenterPort(client, login), journal,
        HumanCallCenterSetup{.branchChoices = [branch] { return std::vector<std::pair<std::string, std::string>>{{branch, "Downtown"}}; },
                             .isCurrent = [] { return true; },
                             .currencyOf = [](const std::string&) { return std::string("EGP"); },
                             .readPoints = [&client, login](std::string id) { return client.customerLoyalty(login, std::move(id)); },
                             .clock = &systemClock(),
                             .scheduler = &scheduler});
    test::runTask(controller.load());
    test::runTask(controller.checkStock());
    test::runTask(controller.selectMedicine("CENTRAL", first));
    // Ends the run with an error when the preparation fell short; otherwise a page without its
    // batch table would be timed and look faster than it is.
    if (!controller.stockCheck() || controller.choices().empty()) {
        state.SkipWithError("the stock view was not read");
        return;
    }
    HumanCallCenterScreen page(controller, scheduler);
    page.resize(static_cast<int>(state.range(0)), 1200);
    page.show();
    // Lets the first showing and layout happen before the clock starts.
    QApplication::processEvents();
    auto* search = page.findChild<QLineEdit*>(QStringLiteral("cc-search"));
    // Counts the searches: key 0 asks for Med1000, which begins Med10000 to Med10009, and key 899
    // for Med1899, still inside the 20,000 names. The 901st search starts again at Med1000.
    int key = 0;
    for (auto _ : state) {
        // Each search finds another ten medicines, so every row is drawn anew (names without spaces, as the
        // fake catalogue matches the query as sent).
        search->setText(QString::fromStdString(numbered("Med%04d", 1000 + key++ % 900)));
        // Setting the text does not press Enter, so the signal that submits the search is sent by
        // hand.
        emit search->returnPressed();
        test::waitUntil([&] { return !controller.busy(); });
        QApplication::processEvents();
        // Paints at once, so the drawing counts in this pass and is not left to a later turn of
        // the event loop.
        page.repaint();
    }
    // Read from the last search; a figure of zero would show that empty result lists were timed.
    state.counters["results"] = static_cast<double>(controller.medicines().size());
}

}  // namespace

// Wide (two columns) and narrow (one).
BENCHMARK(medicineSearch)->Arg(1400)->Arg(420)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return bench::runScreenBenchmarks(argc, argv); }
