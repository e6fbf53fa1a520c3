/*
 * Merges two sources into the one signal `due`: switch changes pass straight through, while sync
 * reports are first compared with the last one heard.
 */
#include "features/counter/main_counter_refreshes.h"

#include "main_runtime/runtime/main_display_refresh.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/runtime/main_services.h"
#include "main_runtime/sync/routine_synchronizer.h"

namespace tovera {

MainCounterRefreshes::MainCounterRefreshes(MainRuntime& runtime, QObject* parent) : QObject(parent) {
    connect(&runtime.display(), &MainDisplayRefresh::switchesChanged, this, &MainCounterRefreshes::due);
    connect(&runtime.services().routine(), &RoutineSynchronizer::reported, this, &MainCounterRefreshes::heard);
}

// An operation rejected in three reports in a row gives one signal from its rejection, not three.
// Both remembered values are updated before the signal goes out.
void MainCounterRefreshes::heard(const RoutineReport& report) {
    const bool rejected = report.upload.state == UploadState::rejected;
    const bool newlyRejected = rejected && report.upload.operationId != rejected_;
    rejected_ = rejected ? report.upload.operationId : std::nullopt;
    // `applied_` starts empty, so the first report with a revision counts as a change.
    const bool applied = report.appliedRevision.value() != applied_;
    applied_ = report.appliedRevision.value();
    if (report.upload.uploaded > 0 || newlyRejected || applied) emit due();
}

}  // namespace tovera
