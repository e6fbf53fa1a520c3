// A till's sale opened over kept-alive TLS on loopback (prepare, then
// execute) beside the same action on the Main's own counter backend in the
// same run; and one keystroke in the orders page's search over 5,000 orders,
// each run of the list filtered, its model reset and the page repainted.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>

#include <memory>

#include "bench_keys.h"
#include "screen_bench_main.h"
#include "features/counter/counter_controller.h"
#include "features/counter/scripted_counter_backend.h"
#include "features/orders/main_orders_screen.h"
#include "main_runtime/lan/lan_host_fixture.h"
#include "main_runtime/runtime/main_counter_services.h"
#include "main_runtime/runtime/main_runtime.h"
#include "support/manual_clock.h"
#include "support/manual_scheduler.h"
#include "support/run_task.h"
#include "transport/lan_counter_client.h"

namespace {

using namespace tovera;
using namespace tovera::test;

const std::string kDeepLot = countedId(9, 5);

// The counter's selling Main serving its host, with a lot deep enough for every sale.
class SellingMain final : public LanHostTest {
public:
    SellingMain() {
        LanHostTest::SetUp(SeededMainDatabase().with(
            "inventory.inventory_lots",
            SeededMainDatabase::lot(kDeepLot, kCentralStock, "2026-03-30", "10000000.000000")));
    }
    ~SellingMain() override { TearDown(); }
    void TestBody() override {}

    std::unique_ptr<CounterBackend> tillBackend() {
        return std::make_unique<LanCounterBackend>(origin(), secondaryToken(),
                                                   LanCounterBackend::Options{.fingerprint = identity_->fingerprint()});
    }
    std::unique_ptr<CounterBackend> mainBackend() {
        return std::make_unique<MainCounterBackend>(counterServices(*runtime_));
    }
    // A one-box sale opened: its prepare, then its execute.
    void openOne(CounterBackend& backend) {
        const CounterAction opened = runTask(backend.prepare(openSale(nextAction(), {box(kCentralStock)})));
        runTask(backend.execute(opened));
    }
};

std::unique_ptr<SellingMain> selling;

SellingMain& sellingMain() {
    if (!selling) selling = std::make_unique<SellingMain>();
    return *selling;
}

void SaleOpenedOnTheMainsCounter(benchmark::State& state) {
    SellingMain& main = sellingMain();
    const std::unique_ptr<CounterBackend> backend = main.mainBackend();
    for (auto _ : state) main.openOne(*backend);
}

void SaleOpenedByATillOverTheLan(benchmark::State& state) {
    SellingMain& main = sellingMain();
    const std::unique_ptr<CounterBackend> backend = main.tillBackend();
    // The first exchange opens the kept-alive connection.
    main.openOne(*backend);
    for (auto _ : state) main.openOne(*backend);
}

BENCHMARK(SaleOpenedOnTheMainsCounter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SaleOpenedByATillOverTheLan)->Unit(benchmark::kMillisecond)->UseRealTime();

CounterOrder listedOrder(int n) {
    const std::string id = countedId(0x6, n);
    const std::string number = "MAADI-20250301-" + std::to_string(10000 + n);
    return CounterOrder(Json{{"order_id", id},
                             {"status", n % 3 == 0 ? "CLOSED" : "OPEN"},
                             {"order_number", number},
                             {"business_date", "2025-03-01"},
                             {"order_type", "PICK_UP"},
                             {"grand_total", "10.0000"},
                             {"subtotal", "10.0000"},
                             {"version", "1"},
                             {"customer_name", "Customer " + std::to_string(n)},
                             {"lines", Json::array({{{"id", id + "-l"},
                                                     {"name", "Paracetamol 500"},
                                                     {"name_ar", "باراسيتامول"},
                                                     {"sale_quantity", "2"},
                                                     {"line_total", "10.0000"}}})}});
}

// Typing "2" after "MAADI-20250301-1" and taking it back, in turn: every keystroke
// runs the 5,000 orders through the filter and the search, and the list turns
// from all of them to the 1,000 numbered 12000 to 12999 and back.
void OrdersSearchKeystroke(benchmark::State& state) {
    ScriptedCounterBackend backend;
    for (int n = 0; n < state.range(0); ++n) backend.nextView.orders.push_back(listedOrder(n));
    backend.nextView.currency = "EGP";
    ManualClock clock;
    ManualScheduler scheduler(clock);
    CounterController controller(backend, [] { return countedId(0x7, 1); },
                                 [](std::function<void()>) { return QMetaObject::Connection(); });
    {
        MainOrdersView view(MainOrdersView::Inputs{
            .controller = controller,
            .callCenter = [] { return new QWidget; },
            .openSale = [] {},
            .businessDate = [] { return std::optional<QString>(QStringLiteral("2025-03-01")); },
            .warningsOf = [](std::string) -> QCoro::Task<OrderWarnings> { co_return OrderWarnings{}; },
            .filter = OrdersFilter::today,
            .scheduler = scheduler,
        });
        view.resize(1280, 900);
        view.show();
        runTask(controller.load());
        scheduler.runPosted();
        QApplication::processEvents();
        auto* search = view.findChild<QLineEdit*>(QStringLiteral("orders-search"));
        search->setFocus();
        search->setText(QStringLiteral("MAADI-20250301-1"));
        QApplication::processEvents();
        bool typed = false;
        std::size_t fewest = 0;
        for (auto _ : state) {
            if (typed) {
                bench::press(search, Qt::Key_Backspace, {});
            } else {
                bench::press(search, Qt::Key_2, QStringLiteral("2"));
            }
            typed = !typed;
            view.repaint();
            QApplication::processEvents();
            fewest = std::min(fewest == 0 ? view.shown().rows().size() : fewest, view.shown().rows().size());
        }
        state.counters["fewest_listed"] = double(fewest);
    }
    controller.dispose();
}

BENCHMARK(OrdersSearchKeystroke)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::runScreenBenchmarks(argc, argv, [] { selling.reset(); });
}
