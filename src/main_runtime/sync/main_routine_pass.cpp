/*
 * Runs one synchronisation pass by precedence: a pending control first, then a Full Sync that is
 * active at the service or holds the gate, and routine work only when there is neither. Each
 * earlier stage ends the pass, so routine work never follows it. Failures that come back as values
 * are rethrown, so the caller sees them as exceptions.
 */
#include <array>

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/sync/full_sync_coordinator.h"
#include "main_runtime/sync/main_sync_controls.h"
#include "transport/main_cloud_client.h"

// The Main's whole synchronisation step as the runtime runs it on demand.
namespace tovera {

QCoro::Task<void> MainSyncControls::routinePass() {
    if (sessionReleased()) co_return;
    if (links_.medicalPass) links_.medicalPass();
    co_await businessDay_.releaseSettledDayGate();
    std::optional<MainSyncControl> pending = co_await pendingControl();
    if (pending) {
        co_await runControl(std::move(*pending), true);
        co_return;
    }
    const std::optional<FullSyncProgress> progress = co_await followFullSync();
    if (!progress) {
        co_await routineWork();
        co_return;
    }
    // Without an error the pass ends whatever the state: the gate stays held and the next pass goes on.
    if (progress->error) std::rethrow_exception(progress->error);
}

QCoro::Task<std::optional<FullSyncProgress>> MainSyncControls::followFullSync() {
    std::optional<FullSyncRun> active = co_await client_.activeFullSync(login_);
    if (active) {
        // Runs the server starts for its own reasons reach the Main here.
        const FullSyncContext context = contextOf(active->reason(), active->id());
        // The run may be new to this Main, so its entry and its observed state are stored before
        // it is resumed by id.
        co_await store_.begin(context);
        co_await store_.observe(*active);
        const FullSyncProgress resumed = co_await coordinator_.resume(active->id());
        co_return resumed;
    }
    const std::optional<std::string> owner = co_await store_.gateOwner();
    // No active run and no gate owner: the one result that lets routine work go on.
    if (!owner) co_return std::nullopt;
    const std::optional<FullSyncEntry> entry = co_await store_.entry(*owner);
    if (!entry || entry->context.sessionId() != sessionId()) throw StateError("Held run belongs to another session");
    // No run has been recorded for this entry, so it is started again from its stored context
    // rather than resumed.
    if (!entry->run) {
        const FullSyncProgress started = co_await coordinator_.start(entry->context);
        co_return started;
    }
    const FullSyncProgress resumed = co_await coordinator_.resume(*owner);
    co_return resumed;
}

QCoro::Task<void> MainSyncControls::routineWork() {
    co_await routine_.refreshRequiredWork();
    co_await routine_.reconcilePayments();
    co_await routine_.reconcileWaste(true);
    co_await synchronizeOnce();
    // When this call reports true, a second synchronisation and another refresh of the required
    // work follow in the same pass.
    const bool wasteMet = co_await routine_.reconcileWaste(false);
    if (wasteMet) {
        co_await synchronizeOnce();
        co_await routine_.refreshRequiredWork();
    }
    const std::array<Pass, 4> passes{links_.callCenterPass, links_.displayRefresh, links_.creditRefresh,
                                     links_.loyaltyRefresh};
    // The hooks run one after another and an empty one is skipped; one that throws keeps the later
    // ones from running.
    for (const Pass& pass : passes) {
        if (pass) co_await pass();
    }
}

QCoro::Task<void> MainSyncControls::synchronizeOnce() {
    const RoutineReport report = co_await routine_.synchronize();
    if (report.failure) std::rethrow_exception(report.failure);
}

}  // namespace tovera
