#pragma once

#include "main_runtime/counter/counter_services.h"

namespace tovera {

class MainRuntime;

// The counter's view of the runtime; valid while the runtime lives.
CounterServices counterServices(MainRuntime& runtime);

}  // namespace tovera
