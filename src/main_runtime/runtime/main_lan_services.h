#pragma once

#include <functional>
#include <memory>

#include "main_runtime/lan/lan_pairing.h"
#include "main_runtime/lan/main_lan_counter_service.h"

namespace tovera {

class MainRuntime;

// The LAN host's view of one runtime; valid while the runtime lives.

// The counter service for the runtime's paired terminals, one per runtime.
std::shared_ptr<MainLanCounterService> lanCounterService(MainRuntime& runtime, std::function<bool()> ready);
// Its parts: the child's admission in one writer job, and a Main counter backend acting for the child.
std::function<QCoro::Task<void>(LanChild)> lanAdmission(MainRuntime& runtime);
std::unique_ptr<CounterBackend> lanChildBackend(MainRuntime& runtime, const LanChild& child);
// The pairing over the runtime's session table, its roles read in writer jobs.
std::shared_ptr<MainLanPairing> lanPairing(MainRuntime& runtime, int rounds = LanPairingKey::kIterations);

}  // namespace tovera
