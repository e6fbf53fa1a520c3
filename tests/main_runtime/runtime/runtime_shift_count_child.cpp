// A second process that saves shift counts through its runtime against the
// test's fake cloud, for the crash test of the shift counts.
//
//   tovera_shift_count_child <file> <cloud origin> <cloud authority PEM> <sign-in answer JSON file> <now>
//       opens the Main's file at the Main time <now>, attaches a runtime from
//       the sign-in answer and prints "open"; then counts the shifts
//       06:00-10:00, 10:00-14:00 and 14:00-06:00 (not started yet) in turn,
//       printing "saved <n> <shift id> <answer>" after each, until it is killed.
//
// The database key arrives in TOVERA_TEST_DATABASE_KEY.

#include <QCoreApplication>

#include <string>

#include "main_runtime/full_sync/staging_fixture.h"
#include "main_runtime/reports/shift_count.h"
#include "main_runtime/reports/shift_count_samples.h"
#include "main_runtime/runtime/cloud_child_runtime.h"
#include "main_runtime/runtime/main_services.h"
#include "main_runtime/storage_child.h"
#include "protocol/core/failure_log.h"

using namespace tovera;

namespace {

std::string answerOf(const CountSaveResult& result) {
    if (const auto* saved = std::get_if<CountSaveResult::Saved>(&result.value)) {
        return "Saved " + std::to_string(saved->count.revision);
    }
    if (const auto* waiting = std::get_if<CountSaveResult::Unconfirmed>(&result.value)) {
        return "Unconfirmed " + std::to_string(waiting->count.revision);
    }
    if (std::holds_alternative<CountSaveResult::NotAllowed>(result.value)) return "NotAllowed";
    return "Offline";
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 6) return 64;
    test::CloudChildRuntime child(argv, argv[5], {}, test::stagingSchemas());
    MainServices& services = child.runtime().services();
    auto closingShiftOf = [](std::string date, std::string from, std::string to) -> QCoro::Task<ClosingShift> {
        co_return test::closingShift(from, to, 1587000, 0, 0, 0, true, date);
    };
    MainShiftCounts counts(services.storage(), services.environment().newId,
                           services.shiftCountDependencies(closingShiftOf));
    test::tellParent("open");
    const char* const shifts[][2] = {{"06:00", "10:00"}, {"10:00", "14:00"}, {"14:00", "06:00"}};
    for (int n = 1;; ++n) {
        const auto& [from, to] = shifts[n % 3];
        const ClosingShift shift = test::closingShift(from, to, 1587000);
        std::string answer;
        try {
            answer = answerOf(test::runTask(counts.save(shift, std::to_string(n) + ".50")));
        } catch (...) {
            answer = "failed " + failureSummary(std::current_exception());
        }
        test::tellParent("saved " + std::to_string(n) + " " + shift.shiftId() + " " + answer);
    }
}
