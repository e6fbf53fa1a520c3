/*
 * Wires what shift counting and shift closing need from MainServices: a server read of the counts,
 * a database read of the pharmacy clock, and the callbacks handed to the count workflow and the
 * close gate. Most of those callbacks capture `this`, so the services object has to outlive
 * whoever holds them.
 */
#include "main_runtime/runtime/main_services.h"

#include "main_runtime/reports/money_times.h"
#include "main_runtime/storage/main_storage.h"
#include "transport/main_cloud_client.h"

namespace tovera {

QCoro::Task<std::vector<ShiftCount>> MainServices::serverShiftCounts(std::string businessDate) const {
    QCoro::Task<Json> reading = client_.mainShiftCounts(login_, std::move(businessDate));
    const Json answer = co_await std::move(reading);
    co_return parseServerShiftCounts(answer);
}

QCoro::Task<MainPharmacyClock> MainServices::pharmacyClock() const {
    // The job carries its own copy of the authority and does not reach back into this object when
    // storage runs it. `execution_` must already be set, since it is dereferenced here.
    auto job = [authority = *execution_](StorageTransaction& transaction) {
        return authority.pharmacyClock(transaction.connection());
    };
    QCoro::Task<MainPharmacyClock> reading = storage_.read(std::move(job));
    co_return co_await std::move(reading);
}

MainShiftCounts::Dependencies MainServices::shiftCountDependencies(ClosingShiftOf closingShiftOf) {
    // The callback below captures the health object itself, not this local name, so it stays valid
    // after the return for as long as that object lives, and it reads the pause at call time.
    const MainSyncHealth& health = syncHealth();
    return {.clock = [this] { return pharmacyClock(); },
            .saleContext = [this] { return mainSaleContext(); },
            .closingShiftOf = std::move(closingShiftOf),
            .serverCounts = [this](std::string businessDate) { return serverShiftCounts(std::move(businessDate)); },
            .drain = [this](int limit) { return uploader_->drain(limit); },
            .uploadsPaused = [&health] { return health.uploadsPaused(); },
            .verifyLease = execution_->leaseVerifier(),
            .verifyContext = [authority = *execution_](SqliteConnection& db, const MainSaleContext& context) {
                authority.verifyContext(db, context);
            }};
}

const MainShiftCloseGate& MainServices::shiftCloseGate() {
    return shiftCloseGate_.get([this] {
        return std::make_unique<MainShiftCloseGate>(
            storage_,
            MainShiftCloseGate::Dependencies{
                .drain = [this](int limit) { return uploader_->drain(limit); },
                .moneyTimes =
                    [this](std::string businessDate, MainPharmacyClock clock) {
                        // The gate passes the date first and the clock second; mainMoneyTimes
                        // takes them the other way round.
                        return mainMoneyTimes(storage_, std::move(clock), std::move(businessDate));
                    },
                .serverCounts =
                    [this](std::string businessDate) { return serverShiftCounts(std::move(businessDate)); }});
    });
}

}  // namespace tovera
