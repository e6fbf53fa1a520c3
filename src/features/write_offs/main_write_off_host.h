#pragma once

#include "features/main/main_runtime_host.h"


namespace tovera {

class MainAuthController;

// "/main/write-offs": the write-offs page of the open Main runtime, a new
// page (filter back to all, a first read) for each new runtime; without a
// runtime, "Main service unavailable.".
class MainWriteOffHost : public MainRuntimeHost {
    Q_OBJECT
public:
    explicit MainWriteOffHost(MainAuthController& main, QWidget* parent = nullptr);
};

}  // namespace tovera
