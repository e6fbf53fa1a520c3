#pragma once

#include <functional>

#include "features/main/main_runtime_host.h"

namespace tovera {

// "/main/recall": the recall activity of the open runtime, made anew for each
// runtime, which reads at once and after every snapshot the runtime
// publishes; without a runtime, "Main service unavailable.".
class MainRecallActivityHost : public MainRuntimeHost {
    Q_OBJECT
public:
    // `onOpenSync` goes to the Main's synchronization and recovery page.
    MainRecallActivityHost(MainAuthController& main, std::function<void()> onOpenSync, QWidget* parent = nullptr);
};

}  // namespace tovera
