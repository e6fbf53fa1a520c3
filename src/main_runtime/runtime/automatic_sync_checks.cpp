/*
 * Answers two yes-or-no questions: whether a shift must be closed before the day turns, and
 * whether unresolved work blocks the branch. The first reads the recorded day and the pharmacy
 * clock, hands both to the gate, then publishes; the second only inspects stored work.
 */
#include "main_runtime/runtime/automatic_sync_checks.h"

#include <algorithm>

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/write/required_work_store.h"
#include "protocol/core/failure_log.h"

namespace tovera {

MainShiftCloseCheck::MainShiftCloseCheck(MainStorage& storage, MainBusinessDay days,
                                         MainExecutionAuthority execution, Gate gate, Publish publish)
    : storage_(storage),
      days_(std::move(days)),
      execution_(std::move(execution)),
      gate_(std::move(gate)),
      publish_(std::move(publish)) {}

QCoro::Task<bool> MainShiftCloseCheck::required() const {
    // This read and the publishing sit outside the try, so their failures reach the caller instead
    // of becoming a yes.
    const std::optional<RecordedBusinessDay> day = co_await days_.recorded();
    if (!day || !gate_) co_return false;
    std::optional<ShiftToClose> shift;
    try {
        // The job holds its own copy of execution_, so it does not depend on this object while the
        // read runs.
        auto job = [execution = execution_](StorageTransaction& transaction) {
            return execution.pharmacyClock(transaction.connection());
        };
        QCoro::Task<MainPharmacyClock> reading = storage_.read(std::move(job));
        MainPharmacyClock clock = co_await std::move(reading);
        QCoro::Task<std::optional<ShiftToClose>> checking = gate_(day->control.businessDate(), std::move(clock));
        shift = co_await std::move(checking);
    } catch (...) {
        // While the shift state is unknown the day does not turn.
        logFailure("automatic_sync_checks", std::current_exception());
        co_return true;
    }
    // The gate clears a stored requirement as well as writing one: the status follows both.
    QCoro::Task<void> publishing = publish_();
    co_await std::move(publishing);
    co_return shift.has_value();
}

QCoro::Task<bool> MainBlockingWorkCheck::pending() const {
    const std::vector<RemoteRequiredWork> work = co_await store_.unresolved();
    co_return std::any_of(work.begin(), work.end(), [this](const RemoteRequiredWork& item) {
        // A directive blocks by its kind alone; other items are put to execution_.
        return item.kind() == RequiredWorkKind::directive || execution_.blocksSales(item);
    });
}

}  // namespace tovera
