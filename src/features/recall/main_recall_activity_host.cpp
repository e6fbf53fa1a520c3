/*
 * Builds the recall page for a runtime and ties its controller to that runtime. The base class is
 * given a factory that makes a page from a runtime; the page creates the controller, then the
 * screen, then starts the loads. Reads and actions reach the runtime through lambdas that hold it
 * by reference, so it must outlive their use. Errors stored in a returned snapshot are thrown
 * again, so the controller sees a failed action as an exception.
 */
#include "features/recall/main_recall_activity_host.h"

#include <QVBoxLayout>

#include <memory>

#include "features/main/main_auth_controller.h"

#include "features/recall/main_recall_activity_controller.h"
#include "features/recall/main_recall_activity_screen.h"
#include "main_runtime/runtime/main_runtime.h"

namespace tovera {

namespace {

// Dropping a QCoro task doesn't stop its coroutine, which runs on to its end; nobody awaits the
// outcome, which suits load because it keeps a failed read in the controller.
void start(QCoro::Task<void> load) { Q_UNUSED(load); }

// A runtime action that fails with the failure of the snapshot it answers.
MainRecallActivityController::Action failingWithSnapshot(
    std::function<QCoro::Task<MainRuntimeSnapshot>(std::string)> action) {
    // The captured action is called before the first wait. A coroutine lambda reads its captures
    // from the closure itself, so using one after the wait would need the closure to be still
    // alive.
    return [action = std::move(action)](std::string directiveId) -> QCoro::Task<void> {
        QCoro::Task<MainRuntimeSnapshot> running = action(std::move(directiveId));
        const MainRuntimeSnapshot snapshot = co_await std::move(running);
        if (snapshot.error) std::rethrow_exception(snapshot.error);
    };
}

// The page of one runtime: its controller, loaded at once and on every published snapshot.
class BoundRecallActivity : public QWidget {
public:
    BoundRecallActivity(MainRuntime& runtime, std::function<bool()> isCurrent, std::function<void()> onOpenSync)
        : controller_(std::make_unique<MainRecallActivityController>(
              [&runtime] {
                  // The services are asked for at each read, so no reference to one is kept
                  // between loads.
                  MainServices& services = runtime.services();
                  return readRecallActivity(services.storage(), services.recallDirectives(), services.recallRecovery());
              },
              std::move(isCurrent),
              failingWithSnapshot([&runtime](std::string id) { return runtime.recoverRecallActions(std::move(id)); }),
              failingWithSnapshot([&runtime](std::string id) { return runtime.retryRecall(std::move(id)); }))) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new MainRecallActivityScreen(*controller_, std::move(onOpenSync)));
        loadOnEachSnapshot(*this, runtime, [this] { start(controller_->load()); });
    }
    // Disposing first silences the controller; a load still waiting when the member is then
    // destroyed finds its QPointer empty and returns.
    ~BoundRecallActivity() override { controller_->dispose(); }

private:
    std::unique_ptr<MainRecallActivityController> controller_;
};

}  // namespace

MainRecallActivityHost::MainRecallActivityHost(MainAuthController& main, std::function<void()> onOpenSync,
                                               QWidget* parent)
    : MainRuntimeHost(
          main, QStringLiteral("main-recall-unavailable"),
          [&main, onOpenSync = std::move(onOpenSync)](MainRuntime& runtime) -> QWidget* {
              // The page counts as current while the auth controller still holds this very
              // runtime, compared by address; after a change, its loads and actions do nothing.
              // The callback is copied, not moved, so the factory can run again for the next
              // runtime.
              return new BoundRecallActivity(
                  runtime, [&main, current = &runtime] { return main.runtime() == current; }, onOpenSync);
          },
          parent) {
    setObjectName(QStringLiteral("main-recall-host"));
}

}  // namespace tovera
