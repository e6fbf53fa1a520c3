// The runtime's near-expiry watch: one per runtime object, its child, so it
// goes with the runtime and a new runtime gets a new one.
#include <memory>
#include <optional>
#include <string>

#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/installed_checkpoint.h"
#include "main_runtime/waste/near_expiry_watch.h"
#include "main_runtime/write/main_clock.h"
#include "main_runtime/write/main_execution_authority.h"

namespace tovera {

namespace {

// The pharmacy's calendar date now, from a clock built afresh for the read;
// none before the first install, which brings the pharmacy's clock and its lots.
QCoro::Task<std::optional<std::string>> pharmacyToday(MainStorage& storage, MainExecutionAuthority execution,
                                                      std::shared_ptr<const MainClock> clock) {
    // The job keeps its own copy of the authority and a share of the clock, so it does not lean on
    // this coroutine's parameters.
    auto job = [execution = std::move(execution), clock](StorageTransaction& transaction) -> std::optional<std::string> {
        SqliteConnection& db = transaction.connection();
        // Must come before pharmacyClock, since without an installed checkpoint there is no
        // pharmacy clock to ask.
        if (!currentCheckpointInstallation(db)) return std::nullopt;
        return execution.pharmacyClock(db).calendarDate(clock->now());
    };
    QCoro::Task<std::optional<std::string>> reading = storage.read(std::move(job));
    std::optional<std::string> today = co_await std::move(reading);
    co_return today;
}

// Reads the date first, then loads the lots for that date.
QCoro::Task<std::vector<NearExpiryLot>> lotsNow(std::shared_ptr<MainNearExpiry> nearExpiry, MainStorage& storage,
                                                MainExecutionAuthority execution,
                                                std::shared_ptr<const MainClock> clock) {
    QCoro::Task<std::optional<std::string>> dating = pharmacyToday(storage, std::move(execution), std::move(clock));
    std::optional<std::string> today = co_await std::move(dating);
    // No date means nothing is installed yet, which gives an empty list and not an error.
    if (!today) co_return std::vector<NearExpiryLot>{};
    QCoro::Task<std::vector<NearExpiryLot>> loading = nearExpiry->load(std::move(*today));
    std::vector<NearExpiryLot> lots = co_await std::move(loading);
    co_return lots;
}

}  // namespace

NearExpiryWatch& NearExpiryWatch::of(MainRuntime& runtime) {
    // The empty name matches any object name, and the search stays with the runtime's direct
    // children. The first call finds none and makes a watch; a second call returns that same one.
    if (auto* watch = runtime.findChild<NearExpiryWatch*>(QString(), Qt::FindDirectChildrenOnly)) return *watch;
    MainStorage& storage = runtime.services().storage();
    // Shared by the three lot operations below, so they all work on one object, which lives as
    // long as any of them.
    const auto nearExpiry = std::make_shared<MainNearExpiry>(storage);
    const MainExecutionAuthority& execution = runtime.execution();
    const std::shared_ptr<const MainClock> clock = runtime.services().environment().clock;
    // The read closure refers to the runtime's execution authority, but lotsNow takes it by value,
    // so each read works on a copy made when it starts.
    Operations operations{
        .read = [nearExpiry, &storage, &execution, clock] { return lotsNow(nearExpiry, storage, execution, clock); },
        .notShown = [nearExpiry](std::vector<NearExpiryLot> lots) { return nearExpiry->notShown(std::move(lots)); },
        .markShown = [nearExpiry](std::vector<NearExpiryLot> lots) { return nearExpiry->markShown(std::move(lots)); },
        .now = [clock] { return clock->utc(); },
    };
    // Passing the runtime as parent gives it ownership and is also what lets findChild return this
    // watch next time.
    return *new NearExpiryWatch(std::move(operations), &runtime);
}

}  // namespace tovera
