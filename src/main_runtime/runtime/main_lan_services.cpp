/*
 * Builds what LAN child terminals need from one runtime: admission, a counter backend acting for
 * the child, the counter service that uses both, and the pairing. Admission and role lookups run
 * as serialized storage jobs that ask the execution authority about a terminal ID. The closures
 * hold the runtime or its storage by reference, so sharing ownership of a result does not keep
 * alive what it works on.
 */
#include "main_runtime/runtime/main_lan_services.h"

#include "main_runtime/counter/main_counter_backend.h"
#include "main_runtime/runtime/main_counter_services.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/storage/main_storage.h"

namespace tovera {

std::function<QCoro::Task<void>(LanChild)> lanAdmission(MainRuntime& runtime) {
    MainServices& services = runtime.services();
    return [&storage = services.storage(), authority = services.execution()](LanChild child) -> QCoro::Task<void> {
        // The job owns its copies of the authority and the terminal ID. It returns no verdict, so
        // a refusal can reach the awaiting caller only as an exception.
        auto job = [authority, terminalId = child.terminalId](StorageTransaction& transaction) {
            authority.admitChild(transaction.connection(), terminalId);
        };
        QCoro::Task<void> admitting = storage.serialized(std::move(job));
        co_await std::move(admitting);
    };
}

namespace {

// The backend lives in the frame for as long as it works.
QCoro::Task<CounterChoices> makeCounterChoices(MainRuntime& runtime) {
    // No terminal ID is passed here, unlike in lanChildBackend, so these choices are not made for
    // a particular child.
    MainCounterBackend backend(counterServices(runtime));
    QCoro::Task<CounterChoices> making = backend.makeChoices();
    CounterChoices made = co_await std::move(making);
    co_return made;
}

}  // namespace

std::unique_ptr<CounterBackend> lanChildBackend(MainRuntime& runtime, const LanChild& child) {
    return std::make_unique<MainCounterBackend>(counterServices(runtime), child.terminalId);
}

// Makes a new service on each call, so holding to one per runtime is up to the caller.
std::shared_ptr<MainLanCounterService> lanCounterService(MainRuntime& runtime, std::function<bool()> ready) {
    MainServices& services = runtime.services();
    return std::make_shared<MainLanCounterService>(MainLanCounterService::Services{
        .storage = services.storage(),
        .backendFor = [&runtime](const LanChild& child) { return lanChildBackend(runtime, child); },
        .admit = lanAdmission(runtime),
        .newId = services.environment().newId,
        .ready = std::move(ready),
        .makeChoices = [&runtime] { return makeCounterChoices(runtime); },
    });
}

std::shared_ptr<MainLanPairing> lanPairing(MainRuntime& runtime, int rounds) {
    MainServices& services = runtime.services();
    MainStorage& storage = services.storage();
    auto roleOf = [&storage, authority = services.execution()](std::string terminalId) -> QCoro::Task<std::string> {
        // Runs again each time roleOf is called; no role is cached here.
        auto job = [authority, terminalId](StorageTransaction& transaction) {
            return authority.pairableRole(transaction.connection(), terminalId);
        };
        QCoro::Task<std::string> reading = storage.serialized(std::move(job));
        std::string role = co_await std::move(reading);
        co_return role;
    };
    return std::make_shared<MainLanPairing>(services.lanSessionTable(), std::move(roleOf),
                                            services.environment().utcClock, rounds);
}

}  // namespace tovera
