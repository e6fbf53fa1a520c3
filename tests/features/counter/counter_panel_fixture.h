/*
 * Gives panel tests a real CounterController, screen state and payment actions over a scripted
 * backend and a printer link held in memory. A test shows an order, names with after() what the
 * backend shows once an action of some kind has run, and calls scriptAnswers() to put those
 * answers to work. It then looks at the kinds of action prepared and the bytes sent to the
 * printer. The Json builders make orders whose id matches the one that show() selects.
 */
#pragma once

#include <QObject>
#include <QTemporaryDir>
#include <QWidget>

#include <QCoro/QCoroFuture>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/counter/counter_controller.h"
#include "features/counter/counter_payment_actions.h"
#include "features/counter/counter_screen_state.h"
#include "features/counter/sale_notice.h"
#include "features/printing/printer_settings.h"
#include "features/printing/receipt_printer.h"
#include "platform/preferences_store.h"
#include "scripted_counter_backend.h"
#include "support/manual_clock.h"
#include "support/manual_scheduler.h"
#include "support/run_task.h"
#include "ui/look_fixture.h"

// A counter screen's state over the real controller and a scripted backend,
// with a receipt printer whose link keeps every job.
namespace tovera::test {

// A printer link that keeps the bytes it was sent, waits at its gate and fails when told.
class KeepingLink final : public PrinterLink {
public:
    std::vector<QByteArray> sent;
    std::optional<QString> failure;
    // While this is set, each send waits for the gate's future, which lets a test look at the
    // screen in the middle of a job.
    std::optional<CallGate> gate;

    QCoro::Task<std::vector<PrinterChoice>> paired() override { co_return std::vector<PrinterChoice>{}; }
    QCoro::Task<void> send(PrinterChoice, QByteArray bytes) override {
        if (gate) {
            // Kept in a local variable so that the future lives in the coroutine's frame for the
            // whole wait.
            QFuture<void> waiting = gate->future();
            co_await waiting;
        }
        // Looked at after the gate, so a failure set while the job waits still strikes it. A
        // failed job is not added to sent.
        if (failure) throw PrinterFailure(*failure);
        sent.push_back(std::move(bytes));
    }
};

// The counter's refresh stream of a test: nothing ever fires.
inline CounterController::RefreshStream silentRefreshes() {
    // The callback is dropped and an empty connection returned, so the controller never reloads
    // through this stream.
    return [](std::function<void()>) { return QMetaObject::Connection(); };
}

// One order line with every value a cart needs.
inline Json panelLine(const char* id, const char* stock, const char* unit, const char* quantity, const char* total,
                      const char* name = "Panadol") {
    return {{"id", id},
            {"branch_batch_stock_id", stock},
            {"packaging_unit_id", unit},
            {"sale_quantity", quantity},
            {"sale_unit_code_snapshot", "BOX"},
            {"line_total", total},
            {"name", name},
            {"discount_snapshot", {{"amount", "0.0000"}}}};
}

// The subtotal equals the grand total, with discount and tax at zero, so the amounts agree with
// each other for whatever total a test picks.
inline Json panelOrder(const char* status, const char* grand, const char* captured, Json lines = Json::array()) {
    return {{"order_id", "order-1"},
            {"status", status},
            {"version", "3"},
            {"customer_id", "customer-1"},
            {"customer_name", "Mona Adel"},
            {"order_number", "CAI01-20250305-000017"},
            {"order_type", "PICK_UP"},
            {"subtotal", grand},
            {"discount_total", "0.0000"},
            {"tax_total", "0.0000"},
            {"grand_total", grand},
            {"captured_total", captured},
            {"lines", std::move(lines)}};
}

// A closed order with the receipt the Main makes for it.
inline Json paidOrder(const char* grand, const char* paid, Json lines = Json()) {
    // The null default asks for one line priced at the grand total; an empty array passed on
    // purpose stays empty.
    if (lines.is_null()) lines = Json::array({panelLine("line-1", "stock-1", "unit-1", "1.000000", grand)});
    Json order = panelOrder("CLOSED", grand, paid, lines);
    order["sync_state"] = "pending";
    order["receipt"] = {{"closed_at", "2025-03-05T12:30:00Z"},
                        {"payments", Json::array({{{"method", "CASH"}, {"amount", paid}}})},
                        {"lines", lines},
                        {"order", {{"subtotal", grand}, {"discount_total", "0.0000"}, {"tax_total", "0.0000"},
                                   {"grand_total", grand}}}};
    return order;
}

class CounterPanelFixture : public LookTest {
protected:
    void SetUp() override {
        LookTest::SetUp();
        // The settings must be loaded before the printer, which is built from them. Both are null
        // until this has run.
        settings = runTask(PrinterSettings::load(store));
        printer = std::make_unique<ReceiptPrinter>(settings, link);
        screen.resize(1000, 800);
    }

    CounterScreenConfig mainConfig() {
        CounterScreenConfig config;
        // Runs while the state member is being initialised, so it may use only members declared
        // before state.
        config.controller = &controller;
        config.onOrders = [] {};
        return config;
    }
    void choosePrinter() {
        runTask(settings->choose({QStringLiteral("Counter"), QStringLiteral("127.0.0.1:9100"), 384, PrinterKind::lan}));
    }
    // Shows this order, as the controller reads it from the backend.
    void show(Json order) {
        // The view is set first, because selecting the order makes the controller read it from the
        // backend.
        backend.nextView.order = CounterOrder(std::move(order));
        runTask(controller.selectOrder("order-1"));
    }
    // What the backend shows after an action of this kind.
    void after(std::string kind, Json order) { afterKind.emplace_back(std::move(kind), std::move(order)); }
    std::vector<std::string> kinds() const {
        std::vector<std::string> all;
        for (const auto& prepared : backend.prepared) all.push_back(prepared.kind);
        return all;
    }

    // Members are initialised in the order they stand in, and later ones take references to
    // earlier ones: the controller needs the backend, the scheduler the clock, the state the
    // controller and scheduler, and the store the folder. Keep that order when adding one.
    ScriptedCounterBackend backend;
    // Raised before use, so the first action id ends in 1 and the ids are the same in each run.
    int ids = 0;
    CounterController controller{backend,
                                 [this] { return "00000000-0000-4000-8000-" + std::string(11, '0') + std::to_string(++ids); },
                                 silentRefreshes()};
    ManualClock clock;
    ManualScheduler scheduler{clock};
    QWidget screen;
    SaleNotices notices{&screen, scheduler};
    CounterScreenState state{mainConfig(), scheduler};
    QTemporaryDir folder;
    PreferencesStore store{folder.filePath(QStringLiteral("preferences.json"))};
    std::shared_ptr<PrinterSettings> settings;
    std::shared_ptr<KeepingLink> link = std::make_shared<KeepingLink>();
    std::unique_ptr<ReceiptPrinter> printer;
    bool noPrinter = false;
    // The printer does not exist yet at this point. The lambda looks it up only when called, so it
    // finds the one SetUp made, or null once a test sets noPrinter.
    CounterPaymentActions* actions = new CounterPaymentActions(state, &screen, [this]() -> QCoro::Task<ReceiptPrinter*> {
        co_return noPrinter ? nullptr : printer.get();
    });

private:
    // Without scriptAnswers() these orders are never shown. If a kind was given twice, the later
    // order wins, since the loop goes on to the end.
    std::vector<std::pair<std::string, Json>> afterKind;

protected:
    // Wires the scripted answers: each executed action shows the order given for its kind.
    void scriptAnswers() {
        // This hook throws nothing; it only swaps the order the backend shows next, and a kind
        // without an entry leaves the view as it was. The list is read at each execution, so
        // after() may also be called later. Assigning another executeFails replaces these answers.
        backend.executeFails = [this] {
            const std::string kind = backend.prepared.back().kind;
            for (const auto& [each, order] : afterKind)
                if (each == kind) backend.nextView.order = CounterOrder(order);
        };
    }
};

}  // namespace tovera::test
