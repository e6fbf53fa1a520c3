// The customers page of a pharmacy with 20,000 customers: one keystroke's
// search, sent once the typing paused, answered and drawn; it aims under 50 ms.
#include <QApplication>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <string>

#include "screen_bench_main.h"
#include "features/auth/auth_controller.h"
#include "features/people/customers_page.h"
#include "features/people/people_controller.h"
#include "platform/scheduler.h"
#include "support/event_loop_wait.h"
#include "support/fake_cloud.h"
#include "support/fake_human_people.h"
#include "support/fake_human_service.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"

namespace {

using namespace tovera;
using tovera::test::FakeHumanService;

// Setup is untimed; each pass times one search from the field's text to the painted page. The
// login must finish before the controller is built from the session's response, and locals end in
// reverse order, so the page goes before the controller and the service.
void customersSearch(benchmark::State& state) {
    test::FakeCloud cloud;
    FakeHumanService service(cloud);
    for (int n = 0; n < 20'000; ++n) {
        // Phone numbers keep one width, from 01001000000 to 01001019999. Customers 0, 3, 6 and so
        // on have a PERCENT discount, 6,667 in all.
        service.people().addCustomer({{"name", "Customer " + std::to_string(n)},
                                      {"phone_normalized", "0100" + std::to_string(1'000'000 + n)},
                                      {"discount_kind", n % 3 == 0 ? Json("PERCENT") : Json()},
                                      {"discount_value", "10.0000"}});
    }
    HumanCloudClient client(cloud.origin(), CloudTransport::Settings{nullptr, cloud.clientTls()});
    test::MemorySecureStore store;
    HumanAuthController session(&client, store);
    test::runTask(session.login({FakeHumanService::kAccountNumber, FakeHumanService::kOwnerName,
                                 FakeHumanService::kOwnerPassword}));
    PeopleController controller(CloudPeopleBackend(client, *session.response()));
    QtScheduler scheduler;
    CustomersPage page(controller, CloudCustomerPoints(client, *session.response()), /*creditOpen=*/true, scheduler);
    page.resize(static_cast<int>(state.range(0)), 900);
    page.show();
    // The opening read ends before the loop, so its cost stays out of the first pass.
    if (!test::waitUntil([&] { return !controller.busy(); })) {
        state.SkipWithError("the first page of customers was not read");
        return;
    }
    auto* search = page.findChild<QLineEdit*>(QStringLiteral("customers-search"));
    state.SetLabel("goal: under 50 ms");
    // The last digit cycles: "Customer 10" to "Customer 19", then "Customer 10" again.
    int key = 0;
    for (auto _ : state) {
        // Each search narrows to another set of rows, so every one is drawn anew.
        search->setText(QStringLiteral("Customer 1%1").arg(key++ % 10));
        // Setting the text does not emit this signal, so it is emitted by hand, as if Enter were
        // pressed.
        emit search->returnPressed();
        test::waitUntil([&] { return !controller.busy(); });
        // Painting happens inside this call, where update() would leave it to a later event and
        // out of the measured pass.
        page.repaint();
    }
}

}  // namespace

// Wide (a table) and narrow (cards).
BENCHMARK(customersSearch)->Arg(1400)->Arg(420)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return bench::runScreenBenchmarks(argc, argv); }
