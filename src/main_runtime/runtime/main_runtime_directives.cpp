/*
 * Puts the recovery and the retry of a recall in the runtime's queue. Each public method wraps its
 * private counterpart as an action for execute, and both end by refreshing discovery, so the
 * snapshot read afterwards follows that refresh. If the technical step throws, the refresh is
 * skipped.
 */
#include "main_runtime/runtime/main_runtime.h"

#include "main_runtime/directives/recall_owner.h"
#include "main_runtime/write/required_work_store.h"

namespace tovera {

QCoro::Task<MainRuntimeSnapshot> MainRuntime::recoverRecallActions(std::string directiveId) {
    Action recovering = [this, directiveId = std::move(directiveId)] { return recoverRecallActionsNow(directiveId); };
    return execute(std::move(recovering));
}

QCoro::Task<MainRuntimeSnapshot> MainRuntime::retryRecall(std::string directiveId) {
    Action retrying = [this, directiveId = std::move(directiveId)] { return retryRecallNow(directiveId); };
    return execute(std::move(retrying));
}

QCoro::Task<void> MainRuntime::recoverRecallActionsNow(std::string directiveId) {
    if (closed_) throw StateError("Active Main required");
    co_await services_->recallDirectives().recoverTechnical(std::move(directiveId));
    co_await services_->discovery().refresh();
}

QCoro::Task<void> MainRuntime::retryRecallNow(std::string directiveId) {
    std::vector<RemoteRequiredWork> known;
    for (RemoteRequiredWork& item : co_await services_->requiredWork().all()) {
        // Collects each match instead of stopping at the first, so the check below can refuse an
        // id found twice as well as one not found.
        if (item.kind() == RequiredWorkKind::directive && item.id() == directiveId) known.push_back(std::move(item));
    }
    // closed_ is read here because close may have begun while the list was loading. front is
    // reached only with exactly one match.
    if (closed_ || known.size() != 1 || known.front().operationType() != "RECALL") {
        throw StateError("Active known Main Recall required");
    }
    co_await services_->recallDirectives().retryTechnical(std::move(known.front()));
    co_await services_->discovery().refresh();
}

}  // namespace tovera
