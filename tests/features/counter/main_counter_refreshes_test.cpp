#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "features/counter/main_counter_refreshes.h"
#include "main_runtime/runtime/main_display_refresh.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/runtime/main_services.h"
#include "main_runtime/runtime/runtime_fixture.h"
#include "main_runtime/sync/routine_synchronizer.h"

namespace tovera::test {
namespace {

RoutineReport cycle(std::int64_t applied, UploadState upload = UploadState::empty, int uploaded = 0,
                    std::optional<std::string> head = std::nullopt) {
    RoutineReport report;
    report.upload.state = upload;
    report.upload.uploaded = uploaded;
    report.upload.operationId = std::move(head);
    report.appliedRevision = ProtocolInt64::fromValue(applied);
    report.acknowledgedRevision = report.appliedRevision;
    return report;
}

using MainCounterRefreshesTest = MainRuntimeTest;

// The counter reads its view again after a routine cycle that stored an answer for an upload, met a head
// rejected anew or applied the service's changes, and after a change of the display switches; a cycle
// that changed nothing the counter shows, or a rejection heard again, leaves it be.
TEST_F(MainCounterRefreshesTest, TheCounterReadsAgainAfterACycleThatChangedWhatItShows) {
    MainRuntime& runtime = attachRuntime();
    const MainCounterRefreshes refreshes(runtime);
    int due = 0;
    QObject::connect(&refreshes, &MainCounterRefreshes::due, [&due] { ++due; });
    struct Step {
        const char* cycle;
        RoutineReport report;
        bool due;
    };
    const Step steps[] = {
        {"the first cycle heard", cycle(4), true},
        {"nothing new", cycle(4), false},
        {"an upload answered", cycle(4, UploadState::empty, 1), true},
        {"the upload left bounded", cycle(4, UploadState::bounded, 2), true},
        {"changes applied", cycle(7), true},
        {"the same revision again", cycle(7), false},
        {"a head rejected", cycle(7, UploadState::rejected, 0, "op-1"), true},
        {"the same head rejected again", cycle(7, UploadState::rejected, 0, "op-1"), false},
        {"another head rejected", cycle(7, UploadState::rejected, 0, "op-2"), true},
        {"an upload awaiting its resolution", cycle(7, UploadState::awaitingResolution, 0, "op-3"), false},
        {"the first head rejected once more", cycle(7, UploadState::rejected, 0, "op-1"), true},
        {"a failed upload", cycle(7, UploadState::unknown), false},
        {"changes applied beside a rejection", cycle(9, UploadState::rejected, 0, "op-1"), true},
    };
    for (const Step& step : steps) {
        const int before = due;
        emit runtime.services().routine().reported(step.report);
        EXPECT_EQ(due - before, step.due ? 1 : 0) << step.cycle;
    }
    const int before = due;
    emit runtime.display().switchesChanged();
    EXPECT_EQ(due - before, 1) << "the display switches changed";
}

}  // namespace
}  // namespace tovera::test
