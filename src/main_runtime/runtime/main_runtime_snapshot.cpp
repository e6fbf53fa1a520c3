#include "main_runtime/runtime/main_runtime_snapshot.h"

namespace tovera {

bool MainRuntimeSnapshot::clockOff() const noexcept {
    return serverOffset && (*serverOffset > kClockOffLimit || *serverOffset < -kClockOffLimit);
}

}  // namespace tovera
