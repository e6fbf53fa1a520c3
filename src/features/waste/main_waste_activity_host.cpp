#include "features/waste/main_waste_activity_host.h"

#include <QVBoxLayout>

#include "features/main/main_auth_controller.h"
#include "features/waste/main_waste_activity_controller.h"
#include "features/waste/main_waste_activity_screen.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/runtime/main_services.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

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
    connect(&main_, &MainAuthController::changed, this, [this] { render(); });
    // The bound page follows the look itself; only the notice is written anew.
    onLookChanged(this, [this] { render(runtime_ == nullptr); });
    render();
}

void MainWasteActivityHost::render(bool again) {
    MainRuntime* runtime = main_.runtime();
    if (shown_ != nullptr && runtime == runtime_ && !again) return;
    runtime_ = runtime;
    if (runtime == nullptr) {
        auto* unavailable = new TextView(
            ToveraLanguage::tr(QStringLiteral("Main service unavailable."), QStringLiteral("خدمة المحطة الرئيسية غير متاحة.")),
            TvTextStyle{15, QFont::Normal, &ToveraColors::mutedText});
        unavailable->setObjectName(QStringLiteral("main-waste-service-unavailable"));
        unavailable->setAlignment(Qt::AlignHCenter);
        replaceHeld(layout_, shown_, unavailable, Qt::AlignCenter);
        return;
    }
    MainAuthController& main = main_;
    replaceHeld(layout_, shown_, new BoundMainWaste(*runtime, [&main, runtime] { return main.runtime() == runtime; }));
}

}  // namespace tovera
