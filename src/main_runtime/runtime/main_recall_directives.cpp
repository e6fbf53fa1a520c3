/*
 * Adapts the directive owner to the interface used by Full Sync. Calls that carry a work item or a
 * checkpoint go straight to the owner, while those that carry only a directive ID first look up
 * the held item in the work store.
 */
#include "main_runtime/runtime/main_recall_directives.h"

#include "main_runtime/directives/recall_owner.h"
#include "main_runtime/write/required_work_store.h"

namespace tovera {

QCoro::Task<void> MainRecallDirectives::prepareSharedDrain(std::vector<RemoteRequiredWork> ordered,
                                                           FullSyncTechnicalPermit permit) {
    co_await owner_.prepareSharedDrain(std::move(ordered), std::move(permit));
}

QCoro::Task<void> MainRecallDirectives::apply(RemoteRequiredWork item, FullSyncTechnicalPermit permit) {
    co_await owner_.apply(std::move(item), std::move(permit));
}

QCoro::Task<void> MainRecallDirectives::recordCurrentCheckpoint(RemoteRequiredWork item) {
    co_await owner_.recordCurrentCheckpoint(std::move(item));
}

QCoro::Task<std::optional<RemoteRequiredWork>> MainRecallDirectives::held(std::string directiveId) const {
    for (RemoteRequiredWork& item : co_await work_.all()) {
        // Both kind and ID must match: other required work with ID "a" is passed over when
        // directive "a" is sought. The first match ends the search.
        if (item.kind() == RequiredWorkKind::directive && item.id() == directiveId) co_return std::move(item);
    }
    co_return std::nullopt;
}

QCoro::Task<bool> MainRecallDirectives::prepared(std::string directiveId) {
    std::optional<RemoteRequiredWork> item = co_await held(std::move(directiveId));
    if (!item) co_return false;
    const std::optional<StoredLocalResult> result = co_await owner_.prepared(std::move(*item));
    // A stored result, whatever it holds, counts as prepared.
    co_return result.has_value();
}

QCoro::Task<bool> MainRecallDirectives::checkpointRecorded(std::string directiveId) {
    std::optional<RemoteRequiredWork> item = co_await held(std::move(directiveId));
    if (!item) co_return false;
    co_return co_await owner_.checkpointRecorded(std::move(*item));
}

QCoro::Task<bool> MainRecallDirectives::incorporated(InstalledCheckpoint checkpoint) {
    // Concerns a whole checkpoint and not one directive, so no held item is looked up.
    co_return co_await owner_.incorporated(std::move(checkpoint));
}

}  // namespace tovera
