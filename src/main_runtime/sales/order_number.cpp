/*
 * Allocates order numbers inside a storage write transaction. A request already answered gets its
 * stored number back; a new one gets the next counter of its business day, and both the day's
 * counter and the number are then stored. Checks on the arguments come first, then the lookup of
 * the request, and only then is a counter worked out.
 */
#include "main_runtime/sales/order_number.h"

#include <algorithm>

#include "main_runtime/sales/order_number_marks.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/business_days.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"

namespace tovera {
namespace {

std::string withoutDashes(std::string date) {
    // "2024-03-05" becomes "20240305".
    std::erase(date, '-');
    return date;
}

std::string counterText(const BigInteger& counter) {
    std::string digits = counter.str();
    // Pads to at least six digits and never cuts: 42 gives "000042", 1234567 stays as it is.
    if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
    return digits;
}

}  // namespace

QCoro::Task<std::string> MainOrderNumbers::allocate(std::string branchCode, std::string businessDate,
                                                    std::string orderId, std::string requestId) {
    // The strings are copied into the job, which may run after a wait in the queue.
    auto job = [=, this](StorageTransaction& transaction) {
        return allocateInTransaction(transaction, branchCode, businessDate, orderId, requestId);
    };
    co_return co_await storage_.serialized(std::move(job));
}

std::optional<std::string> MainOrderNumbers::heldInTransaction(const StorageTransaction& transaction,
                                                             const std::string& orderId,
                                                             const std::string& requestId) const {
    auto held = transaction.connection().prepare(
        "SELECT order_number FROM local_order_numbers WHERE request_id=? AND order_id=?");
    held.bindText(1, requestId).bindText(2, orderId);
    if (!held.step()) return std::nullopt;
    return held.text(0);
}

std::string MainOrderNumbers::allocateInTransaction(const StorageTransaction& transaction,
                                                    const std::string& branchCode, const std::string& businessDate,
                                                    const std::string& orderId, const std::string& requestId) const {
    requireUuidId(requestId);
    requireUuidId(orderId);
    calendarDate(businessDate);
    if (branchCode.empty() || trimWhiteSpace(branchCode) != branchCode) throw StateError("Installed branch code required");
    // A storage without a last sequence hands out no numbers, not even one already stored.
    if (!transaction.lastSequence()) throw MissingEstablishedBoundary();

    SqliteConnection& db = transaction.connection();
    auto earlier = db.prepare(
        "SELECT order_id,business_date,branch_code,order_number FROM local_order_numbers WHERE request_id=?");
    earlier.bindText(1, requestId);
    if (earlier.step()) {
        // A repeated request must name the same order, day and branch code; otherwise its old
        // number would go to a different intent.
        if (earlier.text(0) != orderId || earlier.text(1) != businessDate || earlier.text(2) != branchCode) {
            throw StateError("Number allocation intent changed");
        }
        return earlier.text(3);
    }

    auto day = db.prepare("SELECT branch_code,last_counter FROM local_order_number_days WHERE business_date=?");
    day.bindText(1, businessDate);
    const bool dayNumbered = day.step();
    // One business day keeps one branch code, as its single counter row serves one prefix.
    if (dayNumbered && day.text(0) != branchCode) {
        throw StateError("Branch code changed during numbered business day");
    }
    const BigInteger stored = dayNumbered ? integerFromDigits(day.text(1)) : BigInteger(0);
    const std::string prefix = branchCode + "-" + withoutDashes(businessDate) + "-";
    // The higher of the day's own counter and the highest mark counts: with 41 stored and a mark
    // of 57 the next is 58, and with neither it is 1. Reading the mark also takes in newly listed
    // order texts and may throw, which a repeated request avoids by returning above.
    const BigInteger counter = std::max(stored, OrderNumberMarks(db).highest(prefix)) + 1;
    const std::string number = prefix + counterText(counter);

    // Numbered parameters let both statements share the same binds, although the update names the
    // date last.
    db.prepare(dayNumbered ? "UPDATE local_order_number_days SET branch_code=?2,last_counter=?3 WHERE business_date=?1"
                           : "INSERT INTO local_order_number_days(business_date,branch_code,last_counter) "
                             "VALUES(?1,?2,?3)")
        .bindText(1, businessDate)
        .bindText(2, branchCode)
        .bindText(3, counter.str())
        .run();
    // Stored under the request id, where the lookup above finds it when the request comes again.
    db.prepare("INSERT INTO local_order_numbers(request_id,order_id,business_date,branch_code,order_number) "
               "VALUES(?,?,?,?,?)")
        .bindText(1, requestId)
        .bindText(2, orderId)
        .bindText(3, businessDate)
        .bindText(4, branchCode)
        .bindText(5, number)
        .run();
    return number;
}

}  // namespace tovera
