/*
 * Runs the two recoveries of a pass in separate try blocks, so a failed refresh does not keep the
 * orders from being worked on. Results gather in a local activity that replaces the stored one in
 * a single step at the end; a status asked for while a pass is suspended therefore shows the
 * previous pass whole.
 */
#include "main_runtime/call_center/call_center_pass.h"

#include "main_runtime/call_center/order_worker.h"
#include "main_runtime/call_center/refresh_coordinator.h"

namespace tovera {

QCoro::Task<void> MainCallCenterPass::pass() {
    CallCenterActivity activity;
    try {
        const CallCenterRefreshPass refreshed = co_await refreshes_.recover();
        activity.errors.insert(refreshed.failures.begin(), refreshed.failures.end());
        activity.refreshed = refreshed.completed;
        activity.refreshDeferred = refreshed.deferred;
    } catch (...) {
        activity.errors.insert_or_assign("refresh", std::current_exception());
    }
    try {
        const CallCenterOrderPass decided = co_await orders_.recover();
        activity.errors.insert(decided.failures.begin(), decided.failures.end());
        for (const auto& [requestId, result] : decided.decided) {
            activity.decisions.emplace(requestId, result.envelope().operation().operationType());
        }
        activity.orderDeferred = decided.deferred;
    } catch (...) {
        activity.errors.insert_or_assign("orders", std::current_exception());
    }
    last_ = std::move(activity);
}

QCoro::Task<CallCenterActivity> MainCallCenterPass::status() {
    CallCenterActivity activity = last_;
    // Assumed until the journal has answered, so a failed query reports open work rather than
    // none.
    activity.unresolved = true;
    try {
        const bool unresolved = co_await orders_.hasUnresolved();
        activity.unresolved = unresolved;
    } catch (...) {
        activity.errors.insert_or_assign("journal", std::current_exception());
    }
    co_return activity;
}

}  // namespace tovera
