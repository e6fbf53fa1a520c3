/*
 * Decides when to start a Full Sync by itself, for a new day or for blocking work. Both paths look
 * at cheap local state first, then the runtime snapshot, then the checks, and run the sync through
 * their own wait, so a wait on one path does not hold back the other.
 */
#include "main_runtime/runtime/main_automatic_sync.h"

namespace tovera {

namespace {

// An absent check answers no: without newDayDue, newDay never synchronizes. The check is taken by
// value so that it stays alive while its task is awaited.
QCoro::Task<bool> ask(MainAutomaticSync::Check check) {
    if (!check) co_return false;
    QCoro::Task<bool> answer = check();
    co_return co_await std::move(answer);
}

}  // namespace

bool heldByAnotherActivity(const MainRuntimeSnapshot& snapshot) {
    return !snapshot.bootstrapReady || snapshot.released || snapshot.count || snapshot.gates.contains("COUNT") ||
           snapshot.gates.contains("FULL_SYNC");
}

MainAutomaticSync::MainAutomaticSync(Links links, Checks checks, const Clock& clock)
    : links_(std::move(links)), checks_(std::move(checks)), newDayWait_(clock), expiryWait_(clock) {}

QCoro::Task<void> MainAutomaticSync::newDay() {
    // Two tries at once would both pass the checks; the later one's Full Sync
    // would then be refused as a day no longer due, and fail the Main's status.
    if (newDayRunning_) {
        // This caller returns at once, before the repeated pass has run. Several calls during one
        // pass lead to a single repeat.
        newDayAgain_ = true;
        co_return;
    }
    newDayRunning_ = true;
    std::exception_ptr failure;
    do {
        newDayAgain_ = false;
        try {
            QCoro::Task<void> once = newDayOnce();
            co_await std::move(once);
        } catch (...) {
            // A failure ends the loop even if a repeat was requested.
            failure = std::current_exception();
        }
    } while (!failure && newDayAgain_);
    // The flag is cleared before rethrowing, or one failure would block every later call.
    newDayRunning_ = false;
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> MainAutomaticSync::newDayOnce() {
    if (links_.isClosed() || newDayWait_.waiting()) co_return;
    QCoro::Task<MainRuntimeSnapshot> reading = links_.snapshot();
    const MainRuntimeSnapshot snapshot = co_await std::move(reading);
    if (heldByAnotherActivity(snapshot)) co_return;
    if (!co_await ask(checks_.newDayDue)) co_return;
    if (co_await ask(checks_.shiftToCloseFirst)) co_return;
    RefusedTryWait::Attempt attempt = [this] { return synchronized(FullSyncReason::newDay); };
    co_await newDayWait_.run(std::move(attempt));
}

QCoro::Task<void> MainAutomaticSync::applyExpiry() {
    if (links_.isClosed() || expiryWait_.waiting()) co_return;
    QCoro::Task<MainRuntimeSnapshot> reading = links_.snapshot();
    const MainRuntimeSnapshot snapshot = co_await std::move(reading);
    if (heldByAnotherActivity(snapshot) || snapshot.gates.contains("DAY")) co_return;
    if (!co_await ask(checks_.blockingWork)) co_return;
    // When a new day is due, the sync is left to newDay, which also asks about the open shift.
    if (co_await ask(checks_.newDayDue)) co_return;
    RefusedTryWait::Attempt attempt = [this] { return synchronized(FullSyncReason::user); };
    co_await expiryWait_.run(std::move(attempt));
}

QCoro::Task<bool> MainAutomaticSync::synchronized(FullSyncReason reason) {
    QCoro::Task<FullSyncOutcome> running = links_.synchronize(reason);
    const FullSyncOutcome outcome = co_await std::move(running);
    // A failure reported in the outcome becomes false, while an exception passes through to the
    // caller.
    co_return !outcome.failure;
}

}  // namespace tovera
