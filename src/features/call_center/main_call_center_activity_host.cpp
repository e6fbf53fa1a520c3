/*
 * Builds the page that shows one runtime's call-centre orders and keeps it loaded. The host hands
 * its base a factory, and each page it makes owns a controller and the screen that draws it. The
 * controller reaches the runtime through the functions passed here, and each published snapshot
 * starts another load.
 */
#include "features/call_center/main_call_center_activity_host.h"

#include <QVBoxLayout>

#include <memory>

#include "features/main/main_auth_controller.h"

#include "features/call_center/main_call_center_activity_controller.h"
#include "features/call_center/main_call_center_activity_screen.h"
#include "main_runtime/call_center/order_worker.h"
#include "main_runtime/runtime/main_runtime.h"

namespace tovera {

namespace {

// A load never fails; its outcome reaches the page through the controller.
void start(QCoro::Task<void> load) { Q_UNUSED(load); }

// The page of one runtime: its controller, loaded at once and on every published snapshot.
class BoundMainCallCenter : public QWidget {
public:
    BoundMainCallCenter(MainRuntime& runtime, std::function<bool()> isCurrent)
        : controller_(std::make_unique<MainCallCenterActivityController>(
              [&runtime] { return runtime.services().callCenterOrders().activity(); },
              [&runtime]() -> QCoro::Task<std::optional<CallCenterActivity>> {
                  // The captured runtime is read before the await and not after it, so the resumed
                  // coroutine needs only its own frame.
                  QCoro::Task<MainRuntimeSnapshot> reading = runtime.snapshot();
                  const MainRuntimeSnapshot snapshot = co_await std::move(reading);
                  co_return snapshot.callCenter;
              },
              std::move(isCurrent),
              [&runtime]() -> QCoro::Task<void> {
                  QCoro::Task<MainRuntimeSnapshot> pass = runtime.refresh();
                  const MainRuntimeSnapshot snapshot = co_await std::move(pass);
                  // The pass hands back its failure as a value; without the rethrow the controller
                  // would take a failed pass for a good one.
                  if (snapshot.error) std::rethrow_exception(snapshot.error);
              })) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new MainCallCenterActivityScreen(*controller_));
        loadOnEachSnapshot(*this, runtime, [this] { start(controller_->load()); });
    }
    // The controller goes before the QWidget base deletes the screen, which still holds a
    // reference to it.
    ~BoundMainCallCenter() override { controller_->dispose(); }

private:
    std::unique_ptr<MainCallCenterActivityController> controller_;
};

}  // namespace

MainCallCenterActivityHost::MainCallCenterActivityHost(MainAuthController& main, QWidget* parent)
    : MainRuntimeHost(
          main, QStringLiteral("main-call-center-unavailable"),
          [&main](MainRuntime& runtime) -> QWidget* {
              // Compares addresses, so a load that outlives a switch of runtime can tell that its
              // own is no longer the current one.
              return new BoundMainCallCenter(runtime, [&main, current = &runtime] { return main.runtime() == current; });
          },
          parent) {
    setObjectName(QStringLiteral("main-call-center-host"));
}

}  // namespace tovera
