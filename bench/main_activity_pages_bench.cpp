// The Main's activity pages redrawn on a runtime snapshot: the recall page
// with 500 recalls and the call-centre page with 1,000 orders. Each
// iteration is the page's load after a snapshot (over records read already),
// the redraw it causes, and the paint of a 1280 x 900 window.
// Goal: under 30 ms each.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollArea>

#include <memory>
#include <string>

#include "features/call_center/main_call_center_activity_fixture.h"
#include "features/call_center/main_call_center_activity_screen.h"
#include "features/recall/main_recall_activity_fixture.h"
#include "features/recall/main_recall_activity_screen.h"
#include "screen_bench_main.h"
#include "support/run_task.h"

namespace {

using namespace tovera;
using namespace tovera::test;

// The page in a shown window of the desk's size, scrolled as the app scrolls it.
class Window {
public:
    explicit Window(QWidget* page) {
        scroll_.setWidgetResizable(true);
        scroll_.setWidget(page);
        scroll_.resize(1280, 900);
        scroll_.show();
        QApplication::processEvents();
    }
    void redrawn() {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        scroll_.repaint();
    }

private:
    QScrollArea scroll_;
};

// Each iteration: the load a snapshot asks for, then the redraw and the paint.
template <typename Controller>
void redrawnOnEachLoad(benchmark::State& state, Controller& controller, QWidget* page) {
    Window window(page);
    runTask(controller.load());
    window.redrawn();
    for (auto _ : state) {
        runTask(controller.load());
        window.redrawn();
    }
}

void RecallPageOnSnapshot(benchmark::State& state) {
    ScriptedRecalls script;
    for (int n = 0; n < 500; ++n) {
        const std::string id = "recall-" + std::to_string(1000 + n);
        const char* states[] = {"PENDING", "FAILED", "ACKNOWLEDGED", "SENT"};
        MainRecallActivityRecord record = recallRecord(id, states[n % 4]);
        record.product = "Calmol 500 mg tablets " + std::to_string(n);
        record.productAr = "كالمول ٥٠٠ مجم أقراص";
        record.batch = "LOT-" + std::to_string(1000 + n);
        record.outcome = n % 3 == 0 ? std::optional<std::string>("APPLIED") : std::nullopt;
        record.acknowledged = n % 5 == 0;
        if (n % 7 == 0) record.history = {{"FAILURE", true}, {"RETRY", n % 14 == 0}};
        script.records.push_back(std::move(record));
    }
    const auto controller = script.controller();
    redrawnOnEachLoad(state, *controller, new MainRecallActivityScreen(*controller, [] {}));
}
BENCHMARK(RecallPageOnSnapshot)->Unit(benchmark::kMillisecond);

void CallCenterPageOnSnapshot(benchmark::State& state) {
    ScriptedCallCenter script;
    for (int n = 0; n < 1000; ++n) {
        const char* decisions[] = {"ORDER_APPROVAL", "CALL_CENTER_ORDER_REJECTION", ""};
        const std::string decision = decisions[n % 3];
        CallCenterOrderRecord order =
            callCenterOrder("B-" + std::to_string(10000 + n), n % 4 != 0,
                            decision.empty() ? std::nullopt : std::optional<std::string>(decision),
                            n % 2 == 0 ? "APPLIED" : "RECEIVED");
        order.items.push_back({"Calmol syrup", "شراب كالمول", "1.500000", "45.0000", "Bottle"});
        script.orders.push_back(std::move(order));
    }
    script.status = CallCenterActivity{.unresolved = true, .orderDeferred = {"order-1"}};
    const auto controller = script.controller();
    redrawnOnEachLoad(state, *controller, new MainCallCenterActivityScreen(*controller));
}
BENCHMARK(CallCenterPageOnSnapshot)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tovera::bench::runScreenBenchmarks(argc, argv); }
