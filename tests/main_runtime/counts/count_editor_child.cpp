// A second process that edits the Main's first count through its runtime
// against the test's fake cloud, for the crash test of the count editor.
//
//   tovera_count_editor_child <file> <cloud origin> <cloud authority PEM> <sign-in answer JSON file>
//                             <probe edit or 0> <first edit> <last edit>
//       opens the Main's file, attaches a runtime from the sign-in answer and
//       prints "open"; makes the probe edit first, when one is named, and
//       prints "probe <failure>" or "probe passed"; recovers the pending
//       edits and prints "recovered" or "failed <failure>"; then makes the
//       edits from first to last (count_edits.h), printing "edited <n>" after
//       each, and prints "done". The test kills it at one of its edits.
//
// The database key arrives in TOVERA_TEST_DATABASE_KEY.

#include <QCoreApplication>

#include "main_runtime/counts/count_edits.h"
#include "main_runtime/runtime/cloud_child_runtime.h"
#include "main_runtime/storage_child.h"
#include "main_runtime/sync/full_sync_requests.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"

using namespace tovera;

namespace {

// "passed", or the failure's own text.
std::string outcomeOf(const MainRuntimeSnapshot& snapshot) {
    if (!snapshot.error) return "passed";
    try {
        std::rethrow_exception(snapshot.error);
    } catch (const ToveraFailure& failure) {
        return failure.message();
    } catch (...) {
        return failureSummary(snapshot.error);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 8) return 64;
    const int probe = std::stoi(argv[5]);
    const int first = std::stoi(argv[6]);
    const int last = std::stoi(argv[7]);

    test::CloudChildRuntime child(argv, test::fullSyncRequestNamed("count").now);
    MainRuntime& runtime = child.runtime();
    test::tellParent("open");
    if (probe != 0) test::tellParent("probe " + outcomeOf(test::runTask(test::performCountEdit(runtime, probe))));
    const auto edit = [&]() -> std::string {
        const MainRuntimeSnapshot recovered = test::runTask(runtime.recoverCountEdits());
        if (recovered.error) return "failed " + outcomeOf(recovered);
        test::tellParent("recovered");
        for (int n = first; n <= last; ++n) {
            const MainRuntimeSnapshot edited = test::runTask(test::performCountEdit(runtime, n));
            if (edited.error) return "failed " + outcomeOf(edited);
            test::tellParent("edited " + std::to_string(n));
        }
        return "done";
    };
    test::tellParent(edit());
    test::runTask(runtime.close());
}
