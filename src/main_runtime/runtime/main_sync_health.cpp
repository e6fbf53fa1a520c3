#include "main_runtime/runtime/main_sync_health.h"

#include "main_runtime/sync/routine_synchronizer.h"
#include "platform/clock.h"
#include "protocol/core/problem_details.h"

namespace tovera {

namespace {

bool pausesUploads(const std::exception_ptr& problem) {
    try {
        std::rethrow_exception(problem);
    } catch (const ProblemFailure& failure) {
        return failure.problem().uploadsPaused();
    } catch (...) {
        return false;
    }
}

}  // namespace

void MainSyncHealth::observe(const RoutineReport& report) {
    const UploadProgress& upload = report.upload;
    const bool rejected = upload.state == UploadState::rejected;
    uploadsPaused_ = upload.problem && pausesUploads(upload.problem);
    uploadProblem_ = (upload.problem && !uploadsPaused_) || rejected;
    unsupportedRejection_ = rejected && upload.errorCode == "UNSUPPORTED_OPERATION";
    if (!upload.problem && !report.failure && upload.state == UploadState::empty) lastCleanSync_ = clock_.now();
}

}  // namespace tovera
