// A second process that applies WASTE commands in routine passes of its
// runtime against the test's fake cloud, for the crash test of the waste
// command owner.
//
//   tovera_waste_command_child <file> <cloud origin> <cloud authority PEM> <sign-in answer JSON file> <now>
//       opens the Main's file at the Main time <now>, attaches a runtime from
//       the sign-in answer and prints "open"; then runs routine passes,
//       printing "pass <n>" after each, or "failed <n> <failure>", until it
//       is killed.
//
// The database key arrives in TOVERA_TEST_DATABASE_KEY.

#include <QCoreApplication>

#include <string>

#include "main_runtime/full_sync/staging_fixture.h"
#include "main_runtime/runtime/cloud_child_runtime.h"
#include "main_runtime/storage_child.h"
#include "protocol/core/failure_log.h"

using namespace tovera;

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 6) return 64;
    test::CloudChildRuntime child(argv, argv[5], {}, test::stagingSchemas());
    MainRuntime& runtime = child.runtime();
    test::tellParent("open");
    for (int pass = 1;; ++pass) {
        const MainRuntimeSnapshot answered = test::runTask(runtime.refresh());
        const std::string number = std::to_string(pass);
        test::tellParent(answered.error ? "failed " + number + " " + failureSummary(answered.error) : "pass " + number);
    }
}
