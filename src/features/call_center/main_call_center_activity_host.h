#pragma once

#include "features/main/main_runtime_host.h"

namespace tovera {

// The call-centre activity shown under the orders' Call Center filter: the
// page of the open runtime, made anew for each runtime, which reads at once
// and after every snapshot the runtime publishes; without a runtime, "Main
// service unavailable.".
class MainCallCenterActivityHost : public MainRuntimeHost {
    Q_OBJECT
public:
    explicit MainCallCenterActivityHost(MainAuthController& main, QWidget* parent = nullptr);
};

}  // namespace tovera
