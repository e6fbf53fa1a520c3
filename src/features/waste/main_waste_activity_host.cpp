#include "features/waste/main_waste_activity_host.h"

#include <QVBoxLayout>

#include "features/main/main_auth_controller.h"
#include "features/waste/main_waste_activity_controller.h"
#include "features/waste/main_waste_activity_screen.h"
#include "features/main/main_page_parts.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/runtime/main_services.h"
#include "ui/layout_helpers.h"

namespace tovera {

namespace {

void start(QCoro::Task<void> load) { Q_UNUSED(load); }

}  // namespace

BoundMainWaste::BoundMainWaste(MainRuntime& runtime, std::function<bool()> isCurrent, QWidget* parent)
    : QWidget(parent),
      controller_(std::make_unique<MainWasteActivityController>(
          runtime.services().storage(), std::move(isCurrent), [&runtime]() -> QCoro::Task<void> {
              QCoro::Task<MainRuntimeSnapshot> pass = runtime.refresh();
              const MainRuntimeSnapshot snapshot = co_await std::move(pass);
              if (snapshot.error) std::rethrow_exception(snapshot.error);
          })) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MainWasteActivityScreen(*controller_));
    start(controller_->load());
    connect(&runtime, &MainRuntime::updated, this, [this] { start(controller_->load()); });
}

BoundMainWaste::~BoundMainWaste() { controller_->dispose(); }

MainWasteActivityHost::MainWasteActivityHost(MainAuthController& main, QWidget* parent)
    : QWidget(parent), main_(main), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("main-waste-host"));
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&main_, &MainAuthController::changed, this, &MainWasteActivityHost::render);
    render();
}

void MainWasteActivityHost::render() {
    MainRuntime* runtime = main_.runtime();
    if (shown_ != nullptr && runtime == runtime_) return;
    runtime_ = runtime;
    if (runtime == nullptr) {
        replaceHeld(layout_, shown_, mainUnavailableNotice(QStringLiteral("main-waste-service-unavailable")),
                    Qt::AlignCenter);
        return;
    }
    MainAuthController& main = main_;
    replaceHeld(layout_, shown_, new BoundMainWaste(*runtime, [&main, runtime] { return main.runtime() == runtime; }));
}

}  // namespace tovera
