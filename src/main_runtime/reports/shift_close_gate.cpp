/*
 * Works out whether a business day has money past its last counted shift and records the answer in
 * storage. The check drains uploads, gathers money times, then joins the server's counted shifts
 * with the local ones, and hands them to a pure function that finds the latest counted end. Its
 * result either replaces the stored requirement or removes it. Minutes are counted from the day
 * start throughout, and only the final text goes back to wall-clock time.
 */
#include "main_runtime/reports/shift_close_gate.h"

#include <algorithm>
#include <set>

#include "main_runtime/data/screen_states.h"
#include "main_runtime/reports/shift_count.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/shift_close_gate.h"

namespace tovera {
namespace {

constexpr int kDayMinutes = 1440;

// The day's local counts, except those whose upload the cloud service rejected.
std::vector<std::string> localCountedShifts(SqliteConnection& db, const std::string& businessDate) {
    // A count without a receipt joins to a null status and must be kept; the inequality alone
    // would evaluate to null for it and drop the row.
    auto statement = db.prepare(
        "SELECT s.shift_id FROM local_shift_counts s LEFT JOIN local_cloud_receipts r "
        "ON r.operation_id=s.operation_id WHERE s.shift_id LIKE ? AND (r.status IS NULL OR r.status!='REJECTED')");
    statement.bindText(1, businessDate + "/%");
    std::vector<std::string> ids;
    while (statement.step()) ids.push_back(statement.text(0));
    return ids;
}

}  // namespace

std::optional<std::string> shiftCloseFrom(std::string_view businessDate, const std::vector<std::string>& countedShiftIds,
                                          std::string_view dayStart, const std::vector<BusinessMinute>& moneyTimes) {
    // With no counted shift the end stays 0, so money at any minute of the day asks for a closing
    // from the day start.
    int end = 0;
    for (const std::string& id : countedShiftIds) {
        const std::optional<ShiftIdParts> shift = parseShiftId(id);
        if (!shift || shift->businessDate != businessDate) continue;
        const int a = shiftMinute(shift->from, dayStart);
        int e = shiftMinute(shift->to, dayStart);
        // A shift that ends at the day start, or wraps, covers the day to its end.
        if (e == 0 || a >= e) e = kDayMinutes;
        end = std::max(end, e);
    }
    if (end >= kDayMinutes) return std::nullopt;
    // The end is the first minute after the shift, so money in exactly that minute is not yet
    // counted.
    const bool moneyAfter = std::any_of(moneyTimes.begin(), moneyTimes.end(), [&](const BusinessMinute& money) {
        return money.date == businessDate && money.minute >= end;
    });
    if (!moneyAfter) return std::nullopt;
    // Shifts the business minute back to the wall clock: with a day start of 06:00, end 600 gives
    // 960, or "16:00", and end 1200 gives 1560, which wraps to 120, or "02:00".
    return clockText((end + shiftMinute(dayStart, "00:00")) % kDayMinutes);
}

MainShiftCloseGate::MainShiftCloseGate(MainStorage& storage, Dependencies dependencies)
    : storage_(storage), dependencies_(std::move(dependencies)) {}

QCoro::Task<std::optional<ShiftToClose>> MainShiftCloseGate::check(std::string businessDate,
                                                                   MainPharmacyClock clock) const {
    QCoro::Task<UploadProgress> draining = dependencies_.drain(100);
    co_await std::move(draining);
    QCoro::Task<std::vector<BusinessMinute>> moneyReading = dependencies_.moneyTimes(businessDate, clock);
    const std::vector<BusinessMinute> money = co_await std::move(moneyReading);
    QCoro::Task<std::vector<ShiftCount>> serverReading = dependencies_.serverCounts(businessDate);
    const std::vector<ShiftCount> server = co_await std::move(serverReading);
    auto reading = [businessDate](StorageTransaction& transaction) {
        return localCountedShifts(transaction.connection(), businessDate);
    };
    QCoro::Task<std::vector<std::string>> localReading = storage_.read(std::move(reading));
    std::vector<std::string> local = co_await std::move(localReading);
    // A shift known both locally and to the server is kept once. Local ids matter when a count has
    // not reached the server's list.
    std::set<std::string> counted(local.begin(), local.end());
    for (const ShiftCount& count : server) counted.insert(count.shiftId);
    const std::string dayStart = clock.dayStart();
    const std::optional<std::string> from =
        shiftCloseFrom(businessDate, std::vector<std::string>(counted.begin(), counted.end()), dayStart, money);
    // Removal and saving go through the same serialized write, so each completed check leaves the
    // stored requirement matching its own answer. The shift to close always runs to the day start,
    // the end of the business day.
    auto storing = [businessDate, from, dayStart](StorageTransaction& transaction) {
        if (!from) {
            ScreenStates::removeInTransaction(transaction.connection(), kCloseShiftRequiredKey);
            return;
        }
        ScreenStates::saveInTransaction(transaction.connection(), kCloseShiftRequiredKey,
                                        Json{{"business_date", businessDate}, {"from", *from}, {"to", dayStart}});
    };
    QCoro::Task<void> storingRequirement = storage_.serialized(std::move(storing));
    co_await std::move(storingRequirement);
    if (!from) co_return std::nullopt;
    co_return ShiftToClose{businessDate, *from, dayStart};
}

}  // namespace tovera
