/*
 * Binds the Waste activity to the runtime the Main has open. The host makes a bound widget for a
 * runtime; that widget creates the controller, lays the screen over it and starts the first read.
 * Later updates of the runtime start further reads.
 */
#include "features/waste/main_waste_activity_host.h"

#include <QVBoxLayout>

#include "features/main/main_auth_controller.h"
#include "features/waste/main_waste_activity_controller.h"
#include "features/waste/main_waste_activity_screen.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/runtime/main_services.h"

namespace tovera {

namespace {

// A QCoro task starts running at the call and goes on after its Task object is dropped, so the
// load finishes without anyone waiting for it.
void start(QCoro::Task<void> load) { Q_UNUSED(load); }

}  // namespace

BoundMainWaste::BoundMainWaste(MainRuntime& runtime, std::function<bool()> isCurrent, PharmacyClockSource pharmacyClock,
                               QWidget* parent)
    : QWidget(parent),
      controller_(std::make_unique<MainWasteActivityController>(
          runtime.services().storage(), std::move(isCurrent), [&runtime]() -> QCoro::Task<void> {
              QCoro::Task<MainRuntimeSnapshot> pass = runtime.refresh();
              const MainRuntimeSnapshot snapshot = co_await std::move(pass);
              // The snapshot carries its error as a value; rethrowing it makes load() skip the
              // read and keep the failure.
              if (snapshot.error) std::rethrow_exception(snapshot.error);
          })) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MainWasteActivityScreen(*controller_, std::move(pharmacyClock)));
    start(controller_->load());
    // Reads without a sync pass. An update that arrives while a load runs is dropped by load(); if
    // that load is still in its sync pass, its read comes afterwards anyway.
    connect(&runtime, &MainRuntime::updated, this, [this] { start(controller_->load()); });
}

// Members are destroyed before QWidget deletes its children, so the controller goes before the
// screen that refers to it. The screen must therefore not use the controller while it is being
// destroyed.
BoundMainWaste::~BoundMainWaste() { controller_->dispose(); }

MainWasteActivityHost::MainWasteActivityHost(MainAuthController& main, QWidget* parent)
    : MainRuntimeHost(main, QStringLiteral("main-waste-service-unavailable"),
                      [&main](MainRuntime& runtime) {
                          // Comparing pointers ties the widget to one runtime: once the Main holds
                          // another, isCurrent turns false and load() refuses to start.
                          return new BoundMainWaste(
                              runtime, [&main, current = &runtime] { return main.runtime() == current; },
                              [&main] { return main.pharmacyClock(); });
                      },
                      parent) {
    setObjectName(QStringLiteral("main-waste-host"));
}

}  // namespace tovera
