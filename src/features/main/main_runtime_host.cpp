/*
 * Keeps one widget in its layout, either the unavailable notice or the page bound to the open
 * runtime, and swaps it when the controller reports another runtime.
 */
#include "features/main/main_runtime_host.h"

#include <QVBoxLayout>

#include "features/main/main_auth_controller.h"
#include "features/main/main_page_parts.h"
#include "main_runtime/runtime/main_runtime.h"
#include "ui/layout_helpers.h"

namespace tovera {

MainRuntimeHost::MainRuntimeHost(MainAuthController& main, QString unavailableKey, Bind bind, QWidget* parent)
    : QWidget(parent), main_(main), unavailableKey_(std::move(unavailableKey)), bind_(std::move(bind)),
      layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&main_, &MainAuthController::changed, this, &MainRuntimeHost::render);
    render();
}

void MainRuntimeHost::render() {
    MainRuntime* runtime = main_.runtime();
    // The first test lets the first call through: runtime_ starts as nullptr, so with no runtime
    // open the second test alone would leave the layout empty.
    if (shown_ != nullptr && runtime == runtime_) return;
    runtime_ = runtime;
    if (runtime == nullptr) {
        page_ = nullptr;
        replaceHeld(layout_, shown_, mainUnavailableNotice(unavailableKey_), Qt::AlignCenter);
        return;
    }
    page_ = bind_(*runtime);
    replaceHeld(layout_, shown_, page_);
}

void loadOnEachSnapshot(QWidget& page, MainRuntime& runtime, std::function<void()> load) {
    // Called before the connection below, which moves `load` away.
    load();
    QObject::connect(&runtime, &MainRuntime::updated, &page, std::move(load));
}

}  // namespace tovera
