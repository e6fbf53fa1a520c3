#pragma once

// Counter screens as the people at the counter see them, for the benchmarks
// that time a step to the window painted: the Main's own counter screen over
// its controller and backend, and a paired till's counter screen over a till
// backend with its state file, each in a 1280 x 860 window.

#include <QApplication>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "features/counter/counter_controller.h"
#include "features/counter/counter_screen.h"
#include "features/pairing/till_counter_screen.h"
#include "features/pairing/till_host.h"
#include "main_runtime/counter/main_counter_backend.h"
#include "platform/preferences_store.h"
#include "support/event_loop_wait.h"
#include "support/manual_clock.h"
#include "support/manual_scheduler.h"
#include "support/run_task.h"
#include "ui/app_preferences.h"

namespace tovera::bench {

// The window a counter screen stands in.
class CounterWindow {
public:
    CounterWindow() {
        auto* layout = new QVBoxLayout(&window_);
        layout->setContentsMargins(0, 0, 0, 0);
        window_.resize(1280, 860);
    }
    void hold(QWidget* screen) {
        window_.layout()->addWidget(screen);
        window_.show();
        QApplication::processEvents();
    }
    // What the last step posted, handled, and the window painted.
    void paint() {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
        window_.repaint();
    }
    QWidget& window() noexcept { return window_; }

private:
    QWidget window_;
};

// The Main's own counter screen over its controller.
class PaintedMainCounter {
public:
    PaintedMainCounter(CounterServices services, std::function<std::string()> action)
        : backend(std::move(services)),
          controller(backend, std::move(action), [](std::function<void()>) { return QMetaObject::Connection(); }) {
        CounterScreenConfig config;
        config.controller = &controller;
        config.onOrders = [] {};
        screen = new CounterScreen(std::move(config), scheduler);
        shown.hold(screen);
        test::runTask(controller.load(), std::chrono::minutes(5));
        shown.paint();
    }
    ~PaintedMainCounter() { controller.dispose(); }

    MainCounterBackend backend;
    CounterController controller;
    test::ManualClock clock;
    test::ManualScheduler scheduler{clock};
    CounterWindow shown;
    CounterScreen* screen = nullptr;
};

// A paired till's counter screen over the backend it opens for its pairing,
// with its state file in a folder of its own. The screen reads its first
// view once shown, as a till does.
class PaintedTill {
public:
    PaintedTill(QUrl origin, LanPairingResult pairing)
        : preferences_(AppPreferences::load(std::make_unique<PreferencesStore>(folder_.filePath("preferences.json")))),
          backend_(test::runTask(openTillBackend(std::move(origin), std::move(pairing), folder_.path(), {}))) {
        screen_ = new TillCounterScreen(TillCounterScreen::Inputs{
            .backend = *backend_,
            .refreshEvery = TillHost::kRefreshEvery,
            .preferences = *preferences_,
            .role = "SECONDARY",
            .onLogout = []() -> QCoro::Task<void> { co_return; },
            .scheduler = scheduler_,
        });
        shown_.hold(screen_);
    }

    // The first view read and painted; false when it did not come within `bound`.
    bool load(std::chrono::milliseconds bound) {
        scheduler_.runPosted();
        // A first read that failed ends the wait as one that came.
        const bool read = test::waitUntil(
            [this] { return !controller().busy() && (controller().view() || controller().error()); }, bound);
        shown_.paint();
        return read && controller().view() && !controller().error();
    }
    CounterController& controller() const { return screen_->controller(); }
    void paint() { shown_.paint(); }

private:
    QTemporaryDir folder_;
    test::ManualClock clock_;
    test::ManualScheduler scheduler_{clock_};
    std::unique_ptr<AppPreferences> preferences_;
    std::unique_ptr<CounterBackend> backend_;
    // Before the backend it reads goes.
    CounterWindow shown_;
    TillCounterScreen* screen_ = nullptr;
};

}  // namespace tovera::bench
