// The sale setup page's fallback search for central product names over 20,000
// cached product rows of the pharmacy, against the fake service on this
// computer (goal under 20 ms), and the recall page's saved requests panel of
// 1,000 saved issues redrawn on a notification of its controller, one in ten
// verified (goal under 50 ms).
#include <QApplication>

#include <benchmark/benchmark.h>

#include <string>

#include "screen_bench_main.h"
#include "features/auth/auth_controller.h"
#include "features/journals/payment_intents.h"
#include "features/journals/recall_intents.h"
#include "features/journals/sale_setup_intents.h"
#include "features/recall/recall_controller.h"
#include "features/recall/recall_screen.h"
#include "features/sale_setup/sale_setup_controller.h"
#include "support/event_loop_wait.h"
#include "support/fake_cloud.h"
#include "support/fake_human_service.h"
#include "support/fake_setup_catalogue.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"
#include "transport/human_cloud_client.h"

namespace {

using namespace tovera;
using tovera::test::FakeHumanService;
using tovera::test::FakeSetupCatalogue;
using tovera::test::runTask;

// Both benchmarks build a Service, fill its fake catalogue and drive a real controller over a
// journal kept in that Service's memory store, with tasks run to their end by runTask. The search
// benchmark turns row search off in the fake, warms the controller's cache with one search and
// times later ones. The recall benchmark saves its issues through the journal first, then loads a
// controller from it and times redraws of the shown screen. Setup stays outside the timed loops,
// and a check before each loop stops the run if the data did not arrive.
QCoro::Task<void> ignored(ProblemDetails) { co_return; }

// One issue in ten reaches the service; the others are kept as not sent.
QCoro::Task<RecallIssueResponse> send(HumanCloudClient* client, HumanLoginResponse login, bool sent,
                                      RecallIssueRequest request) {
    // Thrown inside a coroutine, so the task carries the exception to whoever awaits it, before
    // the client is touched.
    if (!sent) throw RecallIssueNotSent();
    QCoro::Task<RecallIssueResponse> sending = client->issueRecall(std::move(login), std::move(request));
    RecallIssueResponse answer = co_await std::move(sending);
    co_return answer;
}

// A signed-in owner over the fake service.
struct Service {
    Service() {
        runTask(session.login({FakeHumanService::kAccountNumber, FakeHumanService::kOwnerName,
                               FakeHumanService::kOwnerPassword}));
    }

    // Members are built in this order, and later ones take earlier ones: the client needs the
    // cloud's origin and certificates, the session the client and the store. The constructor's
    // login runs once all of them stand.
    test::FakeCloud cloud;
    FakeHumanService human{cloud};
    FakeSetupCatalogue catalogue{cloud, human};
    HumanCloudClient client{cloud.origin(), CloudTransport::Settings{nullptr, cloud.clientTls()}};
    test::MemorySecureStore store;
    HumanAuthController session{&client, store};
};

void fallbackSearch(benchmark::State& state) {
    Service service;
    for (int n = 0; n < 20'000; ++n) service.catalogue.addCentralProduct("Product " + std::to_string(n));
    service.catalogue.withoutRowSearch();
    HumanSaleSetupIntents journal(service.store, service.cloud.origin());
    SaleSetupController setup({service.client, journal, service.session.response(), [] { return true; }, ignored,
                               [] { return HumanPaymentIntents::newId(); }});
    // The first search reads the rows into the cache the others use.
    if (runTask(setup.findCentral("Product 19999")).size() != 1) {
        // Product 19999 is the last name added and no other name contains it, so one hit shows
        // that reading got as far as the last row.
        state.SkipWithError("the rows were not read");
        return;
    }
    for (auto _ : state) {
        // Eleven names begin with this text: Product 1234 itself and Product 12340 to Product
        // 12349.
        std::vector<CentralProductNames> found = runTask(setup.findCentral("Product 1234"));
        benchmark::DoNotOptimize(found);
    }
}

void savedRecallsPanel(benchmark::State& state) {
    Service service;
    const std::string product = service.catalogue.addCentralProduct("Panadol 500 mg");
    HumanRecallIntents journal(service.store, service.cloud.origin());
    // The dereference relies on the login made in Service's constructor.
    const HumanLoginResponse login = *service.session.response();
    for (int n = 0; n < 1'000; ++n) {
        const std::string batch = service.catalogue.addBatch(product, "B" + std::to_string(n));
        RecallIssueRequest request(Json{{"request_id", HumanPaymentIntents::newId()},
                                        {"pharmacy_id", login.user().pharmacyId()},
                                        {"manufacturing_batch_id", batch},
                                        {"reason", "Supplier notice " + std::to_string(n)}});
        // True for n = 0, 10, up to 990: 100 issues are sent and 900 are not.
        const bool sent = n % 10 == 0;
        // The lambda below copies this pointer and the login, so it holds no reference to a local
        // of this loop turn. The client itself lives as long as service.
        HumanCloudClient* client = &service.client;
        try {
            runTask(journal.issue(login, request, "Panadol 500 mg · B" + std::to_string(n),
                                  [client, login, sent](RecallIssueRequest made) { return send(client, login, sent, std::move(made)); }));
        } catch (const RecallIssueNotSent&) {
            // Kept as not sent, as intended.
        }
    }
    // Made after the loop, so that load finds all the issues already in the journal.
    HumanRecallController controller({service.client, journal, service.session.response(), [] { return true; }, ignored,
                                      [] { return HumanPaymentIntents::newId(); }});
    runTask(controller.load());
    // Sent and unsent issues both count here, so the total is 1,000 and not 100.
    if (controller.issues().size() != 1'000) {
        state.SkipWithError("the saved issues were not read");
        return;
    }
    // Declared after the controller it refers to, so it is destroyed first.
    HumanRecallScreen screen(controller);
    screen.resize(1400, 1000);
    screen.show();
    // Lets the events of the first showing run before the clock starts.
    QApplication::processEvents();
    for (auto _ : state) {
        // The signal is raised by hand with no data changed, so an iteration measures the redraw
        // and no loading.
        emit controller.changed();
        QApplication::processEvents();
        // processEvents leaves deferred deletions alone when called outside an event loop. Without
        // this line, widgets given up with deleteLater would pile up from one iteration to the
        // next.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // repaint paints before it returns, which keeps the painting inside the iteration.
        screen.repaint();
    }
}

}  // namespace

BENCHMARK(fallbackSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(savedRecallsPanel)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return tovera::bench::runScreenBenchmarks(argc, argv); }
