/*
 * Turns the state row under kCloseShiftRequiredKey into a ShiftToClose, either on a connection the
 * caller already holds or, through the storage overload, inside a read job of its own.
 */
#include "main_runtime/write/shift_to_close.h"

#include "main_runtime/data/screen_states.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/write/shift_close_gate.h"
#include "protocol/core/members.h"

namespace tovera {

std::optional<ShiftToClose> readShiftToClose(SqliteConnection& db) {
    const std::optional<Json> stored = ScreenStates::readInTransaction(db, kCloseShiftRequiredKey);
    if (!stored) return std::nullopt;
    return ShiftToClose{stringField(*stored, "business_date"), stringField(*stored, "from"),
                        stringField(*stored, "to")};
}

QCoro::Task<std::optional<ShiftToClose>> readShiftToClose(MainStorage& storage) {
    auto job = [](StorageTransaction& transaction) { return readShiftToClose(transaction.connection()); };
    co_return co_await storage.read(std::move(job));
}

}  // namespace tovera
