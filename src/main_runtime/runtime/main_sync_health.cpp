/*
 * Reduces upload and routine sync reports to the flags the status shows, and tells the caller
 * whether they changed.
 */
#include "main_runtime/runtime/main_sync_health.h"

#include "main_runtime/sync/routine_synchronizer.h"
#include "platform/clock.h"
#include "protocol/core/problem_details.h"

namespace tovera {

namespace {

// An exception_ptr can only be inspected by rethrowing it; a failure other than ProblemFailure
// does not count as a pause.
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

bool MainSyncHealth::observeUpload(const UploadProgress& upload) {
    const bool rejected = upload.state == UploadState::rejected;
    const bool paused = upload.problem && pausesUploads(upload.problem);
    // A pause alone is no problem, but a rejected upload that also carries a pause sets both
    // flags.
    const bool problem = (upload.problem && !paused) || rejected;
    const bool unsupported = rejected && upload.errorCode == "UNSUPPORTED_OPERATION";
    const bool changed = paused != uploadsPaused_ || problem != uploadProblem_ || unsupported != unsupportedRejection_;
    uploadsPaused_ = paused;
    uploadProblem_ = problem;
    unsupportedRejection_ = unsupported;
    return changed;
}

bool MainSyncHealth::observe(const RoutineReport& report) {
    const UploadProgress& upload = report.upload;
    const bool firstClean = !lastCleanSync_.has_value();
    bool changed = observeUpload(upload);
    changed = changed || report.feedRefusal != feedRefusal_;
    feedRefusal_ = report.feedRefusal;
    if (!upload.problem && !report.failure && upload.state == UploadState::empty) {
        lastCleanSync_ = clock_.now();
        // Later clean cycles move the time forward without reporting a change.
        changed = changed || firstClean;
    }
    return changed;
}

}  // namespace tovera
