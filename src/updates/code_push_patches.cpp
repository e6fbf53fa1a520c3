/*
 * Turns the updater's status answers into one yes or no, whether a patch is staged for the next
 * start, and supplies an updater that never has one.
 */
#include "updates/code_push_patches.h"

#include "protocol/core/failures.h"

namespace tovera {

QCoro::Task<std::optional<int>> NoPatchUpdater::currentPatch() { co_return std::nullopt; }

QCoro::Task<PatchStatus> NoPatchUpdater::status() { co_return PatchStatus::unavailable; }

QCoro::Task<void> NoPatchUpdater::update() {
    throw UnsupportedError("Code patches are not available in this build");
    // Never reached, but it makes the body a coroutine, so the error surfaces where the task is
    // awaited, not at the call.
    co_return;
}

CodePushPatches::CodePushPatches(PatchUpdater& updater) : updater_(updater) {}

bool CodePushPatches::available() const { return updater_.available(); }

QCoro::Task<std::optional<int>> CodePushPatches::currentPatch() {
    QCoro::Task<std::optional<int>> reading = updater_.currentPatch();
    co_return co_await std::move(reading);
}

QCoro::Task<bool> CodePushPatches::downloadNewPatch() {
    QCoro::Task<PatchStatus> asking = updater_.status();
    PatchStatus status = co_await std::move(asking);
    // A patch staged earlier skips the download and still gives true; after a download the first
    // answer is stale, so it is asked again.
    if (status == PatchStatus::outdated) {
        QCoro::Task<void> staging = updater_.update();
        co_await std::move(staging);
        QCoro::Task<PatchStatus> askingAgain = updater_.status();
        status = co_await std::move(askingAgain);
    }
    co_return status == PatchStatus::restartRequired;
}

}  // namespace tovera
