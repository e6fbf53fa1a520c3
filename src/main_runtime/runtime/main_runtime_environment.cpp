#include "main_runtime/runtime/main_runtime_environment.h"

namespace tovera {

MainRuntimeEnvironment MainRuntimeEnvironment::system() {
    // The system clock lives as long as the program: the pointer owns nothing.
    return {.clock = std::make_shared<SystemMainClock>(),
            .utcClock = std::shared_ptr<const Clock>(std::shared_ptr<const Clock>{}, &systemClock()),
            .scheduler = std::make_shared<QtScheduler>(),
            .newId = [] { return tovera::newId(); }};
}

}  // namespace tovera
