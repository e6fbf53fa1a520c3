/*
 * Checks, numbers, stores and uploads the cash count of a shift. A save first recomputes the shift
 * and reads the server's counts, then refuses by result whatever may not be counted, and only then
 * commits the local row and its payload together. After the commit it tries an upload and rereads
 * the row, whose receipt decides the answer. The free functions hold the shared rules: minutes are
 * measured from the day start, spans are half-open, and a shift whose start is not before its end
 * wraps around the business day.
 */
#include "main_runtime/reports/shift_count.h"

#include <algorithm>
#include <utility>

#include "main_runtime/reports/main_reports.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/members.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"
#include "protocol/core/utc_text.h"

namespace tovera {
namespace {

constexpr int kDayMinutes = 1440;

// A half-open span of minutes of the business day.
struct MinuteRange {
    int start;
    int end;
};

// (a, b) of a shift: b is 1440 for a shift that ends at the day start.
std::pair<int, int> minutesOf(std::string_view from, std::string_view to, std::string_view dayStart) {
    // With a day start of 06:00, 22:00 to 06:00 gives (960, 1440). Without the change from 0 to
    // 1440, a shift ending at the day start would look like a wrapping one.
    const int a = shiftMinute(from, dayStart);
    const int b = shiftMinute(to, dayStart);
    return {a, b == 0 ? kDayMinutes : b};
}

// One range, or for a wrapping shift the start of the day and its end.
std::vector<MinuteRange> ranges(std::string_view from, std::string_view to, std::string_view dayStart) {
    const auto [a, b] = minutesOf(from, to, dayStart);
    if (a < b) return {{a, b}};
    // With a day start of 06:00, a shift from 04:00 to 08:00 has a = 1320 and b = 120, so it
    // covers 0 to 120 and 1320 to 1440.
    return {{0, b}, {a, kDayMinutes}};
}

// Opening to close; a wrapping shift spans the whole business day.
std::pair<int, int> openClose(std::string_view from, std::string_view to, std::string_view dayStart) {
    const auto [a, b] = minutesOf(from, to, dayStart);
    if (a < b) return {a, b};
    return {0, kDayMinutes};
}

UtcDateTime utcOf(const ProtocolInstant& instant) {
    return UtcDateTime{std::chrono::microseconds{instant.microseconds()}};
}

bool isTime(std::string_view text) {
    return text.size() == 5 && isAsciiDigitsAt(text, 0, 2) && text[2] == ':' && isAsciiDigitsAt(text, 3, 2);
}

// A missing receipt, or one with any other status, reads as waiting.
CountState stateOf(const std::optional<std::string>& status) {
    if (status == "APPLIED") return CountState::synced;
    if (status == "REJECTED") return CountState::refused;
    return CountState::waiting;
}

CountSaveResult notAllowed(std::string reason) { return {CountSaveResult::NotAllowed{std::move(reason)}}; }

}  // namespace

// The layout is YYYY-MM-DD/HH:MM-HH:MM, 22 characters. The length is tested first, so the fixed
// positions that follow are within the text.
std::optional<ShiftIdParts> parseShiftId(std::string_view shiftId) {
    const bool shaped = shiftId.size() == 22 && isAsciiDigitsAt(shiftId, 0, 4) && shiftId[4] == '-' &&
                        isAsciiDigitsAt(shiftId, 5, 2) && shiftId[7] == '-' && isAsciiDigitsAt(shiftId, 8, 2) &&
                        shiftId[10] == '/' && isTime(shiftId.substr(11, 5)) && shiftId[16] == '-' &&
                        isTime(shiftId.substr(17, 5));
    if (!shaped) return std::nullopt;
    return ShiftIdParts{std::string(shiftId.substr(0, 10)), std::string(shiftId.substr(11, 5)),
                        std::string(shiftId.substr(17, 5))};
}

// Commas are dropped wherever they stand, so " 1,250.5 " is read as 1250.5. One to 15 whole digits
// are required, and a point must be followed by one or two digits: "12.", ".5" and "-3" all give
// none. A second point fails because the decimals must be digits.
std::optional<ReportAmount> parseCountedCash(std::string_view text) {
    std::string plain;
    for (const char c : trimWhiteSpace(text)) {
        if (c != ',') plain += c;
    }
    const std::size_t point = plain.find('.');
    // Without a point the position is npos, and the substring is then the whole text.
    const std::string_view whole = std::string_view(plain).substr(0, point);
    const bool wholeOk = !whole.empty() && whole.size() <= 15 && isAsciiDigits(whole);
    bool decimalsOk = true;
    if (point != std::string::npos) {
        const std::string_view decimals = std::string_view(plain).substr(point + 1);
        decimalsOk = !decimals.empty() && decimals.size() <= 2 && isAsciiDigits(decimals);
    }
    if (!wholeOk || !decimalsOk) return std::nullopt;
    return ReportAmount::parse(plain);
}

// Only a negative cash total blocks the count; exactly zero may be counted.
std::optional<CountSaveResult::NotAllowed> countBlock(const ClosingShift& shift) {
    if (shift.cashTaken() < ReportAmount::zero()) return CountSaveResult::NotAllowed{kRefundsAboveCash};
    return std::nullopt;
}

bool shiftStarted(const ClosingShift& shift, const MainPharmacyClock& clock, const ProtocolInstant& now) {
    // For a wrapping shift the first range begins at minute 0, so it counts as started from the
    // start of the business day.
    const int start = ranges(shift.from(), shift.to(), clock.dayStart()).front().start;
    return clock.wallTime(shift.businessDay(), start).instant <= utcOf(now);
}

UtcDateTime shiftOpenedAt(std::string_view businessDate, std::string_view from, std::string_view to,
                          const MainPharmacyClock& clock) {
    // Uses the same opening rule as the payload's opened_at, but without limiting it to the
    // present moment.
    return clock.wallTime(businessDate, openClose(from, to, clock.dayStart()).first).instant;
}

bool overlapsSavedCount(const ClosingShift& shift, const std::vector<std::string>& savedShiftIds,
                        std::string_view dayStart) {
    const std::string own = shift.shiftId();
    const std::vector<MinuteRange> mine = ranges(shift.from(), shift.to(), dayStart);
    for (const std::string& id : savedShiftIds) {
        const std::optional<ShiftIdParts> saved = parseShiftId(id);
        // The shift's own id is skipped so that a recount does not collide with its earlier count.
        if (!saved || saved->businessDate != shift.businessDay() || id == own) continue;
        for (const MinuteRange& theirs : ranges(saved->from, saved->to, dayStart)) {
            for (const MinuteRange& ours : mine) {
                // Half-open spans that only touch do not overlap: 120 to 600 and 600 to 960 pass,
                // while 120 to 601 and 600 to 960 collide.
                if (theirs.start < ours.end && ours.start < theirs.end) return true;
            }
        }
    }
    return false;
}

Json shiftCountPayload(const MainPharmacyClock& clock, std::string_view countedCash, const ProtocolInstant& now,
                       std::string_view openingId, std::int64_t revision, const ClosingShift& shift,
                       std::string_view shiftCountId) {
    // Both refusals throw here, while run tests the same conditions beforehand and reports them as
    // results, before a transaction is open.
    if (const std::optional<CountSaveResult::NotAllowed> blocked = countBlock(shift)) {
        throw ShiftCountNotAllowed(blocked->reason);
    }
    const std::optional<ReportAmount> counted = parseCountedCash(countedCash);
    if (!counted) throw ShiftCountNotAllowed(kTypeCountedCash);
    const auto [open, close] = openClose(shift.from(), shift.to(), clock.dayStart());
    PharmacyWallTime opened = clock.wallTime(shift.businessDay(), open);
    PharmacyWallTime closed = clock.wallTime(shift.businessDay(), close);
    const UtcDateTime at = utcOf(now);
    // A shift counted before its planned end closes at the moment of counting: 08:00 to 16:00
    // counted at 14:30 carries 14:30. The text and the instant are replaced together so they stay
    // the same moment.
    if (closed.instant > at) closed = {clock.wallTimeOf(at), at};
    // Keeps the opening from lying after the shortened close; such a shift gets zero length.
    if (opened.instant > closed.instant) opened = closed;
    Json payload{{"shift_count_id", std::string(shiftCountId)},
                 {"shift_id", shift.shiftId()},
                 {"business_date", shift.businessDay()},
                 {"business_day_opening_id", std::string(openingId)},
                 {"occurred_at", utcIsoText(at)},
                 {"expected_cash", shift.expectedCash().toWire()},
                 {"counted_cash", counted->toWire()},
                 {"revision", revision},
                 {"opened_at", opened.text},
                 {"closed_at", closed.text},
                 {"cash_taken", shift.cashTaken().toWire()},
                 {"payouts", shift.payoutTotal().toWire()}};
    // The member is present only for a non-zero total, so readers of the payload must take its
    // absence as zero.
    if (shift.supplierCashTotal() != ReportAmount::zero()) {
        payload["supplier_cash"] = shift.supplierCashTotal().toWire();
    }
    return payload;
}

// One unreadable row fails the whole answer. Skipping it could hide a revision, and run would then
// number a new count too low.
std::vector<ShiftCount> parseServerShiftCounts(const Json& answer) {
    const Json* items = answer.is_object() ? findMember(answer, "items") : nullptr;
    if (items == nullptr || !items->is_array()) throw FormatException("Shift counts required");
    std::vector<ShiftCount> counts;
    for (const Json& item : *items) {
        const std::string* shiftId = item.is_object() ? textMember(item, "shift_id") : nullptr;
        const std::optional<std::int64_t> revision =
            item.is_object() ? jsonInt64Member(item, "revision") : std::nullopt;
        const std::string* counted = item.is_object() ? textMember(item, "counted_cash") : nullptr;
        const std::string* expected = item.is_object() ? textMember(item, "expected_cash") : nullptr;
        if (shiftId == nullptr || !revision || counted == nullptr || expected == nullptr) {
            throw FormatException("Shift count row unreadable");
        }
        counts.push_back({ReportAmount::parse(*counted), ReportAmount::parse(*expected), *revision, *shiftId});
    }
    return counts;
}

std::optional<SavedShiftCount> savedShiftCount(SqliteConnection& db, const std::string& shiftId) {
    auto statement = db.prepare(
        "SELECT s.revision,s.counted_cash,s.expected_cash,s.saved_at,r.status FROM local_shift_counts s "
        "LEFT JOIN local_cloud_receipts r ON r.operation_id=s.operation_id WHERE s.shift_id=?");
    statement.bindText(1, shiftId);
    if (!statement.step()) return std::nullopt;
    // The receipt is joined through the row's current operation id, so the state belongs to the
    // latest count of the shift and not to an earlier one.
    return SavedShiftCount{statement.int64(0), ReportAmount::parse(statement.text(1)),
                           ReportAmount::parse(statement.text(2)), stateOf(statement.optionalText(4))};
}

MainShiftCounts::MainShiftCounts(MainStorage& storage, std::function<std::string()> newId,
                                 Dependencies dependencies)
    : storage_(storage), newId_(std::move(newId)), dependencies_(std::move(dependencies)) {}

QCoro::Task<CountSaveResult> MainShiftCounts::save(ClosingShift shift, std::string countedCash) {
    // Runs are keyed by shift id, so saves of different shifts do not share one. The key is taken
    // before the shift is moved into the lambda.
    JoinedRun<CountSaveResult>& running = inFlight_[shift.shiftId()];
    QCoro::Task<CountSaveResult> joined = running.join(
        [this, shift = std::move(shift), countedCash = std::move(countedCash)] { return run(shift, countedCash); });
    co_return co_await std::move(joined);
}

QCoro::Task<std::optional<SavedShiftCount>> MainShiftCounts::saved(std::string shiftId) {
    auto job = [shiftId = std::move(shiftId)](StorageTransaction& transaction) {
        return savedShiftCount(transaction.connection(), shiftId);
    };
    co_return co_await storage_.read(std::move(job));
}

// Turns a failure into none after logging it, which lets run tell an unread list from an empty
// one. The call itself is inside the try, so a throw before the first await is caught too.
QCoro::Task<std::optional<std::vector<ShiftCount>>> MainShiftCounts::serverCountsOf(std::string businessDate) {
    try {
        QCoro::Task<std::vector<ShiftCount>> reading = dependencies_.serverCounts(std::move(businessDate));
        co_return co_await std::move(reading);
    } catch (...) {
        logFailure("shift_count", std::current_exception());
        co_return std::nullopt;
    }
}

QCoro::Task<CountSaveResult> MainShiftCounts::run(ClosingShift shown, std::string countedCash) {
    // Tested before any read is started, since unreadable cash text needs no figures to be
    // refused.
    if (!parseCountedCash(countedCash)) co_return notAllowed(kTypeCountedCash);
    // Both reads run at once; the server's is awaited first since it never fails.
    QCoro::Task<std::optional<std::vector<ShiftCount>>> reading = serverCountsOf(shown.businessDay());
    QCoro::Task<ClosingShift> recomputing = dependencies_.closingShiftOf(shown.businessDay(), shown.from(), shown.to());
    const std::optional<std::vector<ShiftCount>> server = co_await std::move(reading);
    // From here on the recomputed shift is used; the shown one supplied only the date and the two
    // times, so stale figures on the screen are not saved.
    const ClosingShift shift = co_await std::move(recomputing);
    // Tested before the server list, so when both are unavailable the answer is Offline.
    if (!shift.payoutsLive()) co_return CountSaveResult{CountSaveResult::Offline{}};
    if (!server) co_return notAllowed(kServerCountsUnread);
    const std::string shiftId = shift.shiftId();
    // Takes the highest revision listed for this shift, or 0 when the server has none.
    std::int64_t serverRevision = 0;
    for (const ShiftCount& count : *server) {
        if (count.shiftId == shiftId) serverRevision = std::max(serverRevision, count.revision);
    }
    QCoro::Task<MainSaleContext> contextReading = dependencies_.saleContext();
    const MainSaleContext context = co_await std::move(contextReading);
    // Only a shift of the sale context's own business day can be counted, because the payload
    // carries that context's opening id.
    if (context.businessDate() != shift.businessDay()) co_return notAllowed(kPastBusinessDay);
    if (const std::optional<CountSaveResult::NotAllowed> blocked = countBlock(shift)) {
        co_return CountSaveResult{*blocked};
    }
    QCoro::Task<MainPharmacyClock> clockReading = dependencies_.clock();
    const MainPharmacyClock clock = co_await std::move(clockReading);
    // One instant serves both the started check and the payload's occurred_at, so the two cannot
    // disagree.
    const ProtocolInstant now = context.at();
    if (!shiftStarted(shift, clock, now)) co_return notAllowed(kShiftNotStarted);

    // The ids are made before the commit body, so the intent, the local row, the payload and the
    // result all name the same operation and count.
    const std::string operationId = newId_();
    const std::string countId = newId_();
    MainCommitIntent intent{
        .requestId = newId_(),
        .actorKey = "MAIN_SHIFT_COUNT/" + storage_.scope().key() + "/" + context.actor(),
        .operationId = operationId,
        .operation = SupportedOperation::parse("SHIFT_COUNT", "2"),
        .intent = Json{{"shift_id", shiftId}, {"counted_cash", countedCash}}};
    // Everything the body needs is captured by value, so it does not depend on this coroutine's
    // local variables.
    CommitBody body = [verifyContext = dependencies_.verifyContext, context, clock, countedCash, now, shift, shiftId,
                       countId, operationId, serverRevision](const MainTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        // Runs inside the transaction and before any write, so a throw here comes ahead of the
        // count's row. An empty function skips the check.
        if (verifyContext) verifyContext(db, context);
        auto local = db.prepare("SELECT revision FROM local_shift_counts WHERE shift_id=?");
        local.bindText(1, shiftId);
        const std::int64_t localRevision = local.step() ? local.int64(0) : 0;
        // One above the higher of both sides: server 3 and local 4 give 5, and a first count gets
        // 1. The local revision is read in this transaction, next to the write that replaces it.
        const std::int64_t revision = std::max(serverRevision, localRevision) + 1;
        Json payload = shiftCountPayload(clock, countedCash, now, context.openingId(), revision, shift, countId);
        // There is one row per shift, and a recount overwrites it. The new operation id cuts the
        // link to the earlier receipt, so the state reads as waiting until a receipt for this
        // operation arrives. Cash texts and time come from the payload, so the row holds the same
        // values that are sent.
        db.prepare(
              "INSERT INTO local_shift_counts(shift_id,revision,shift_count_id,counted_cash,saved_at,expected_cash,"
              "operation_id) VALUES(?,?,?,?,?,?,?) ON CONFLICT(shift_id) DO UPDATE SET revision=excluded.revision,"
              "shift_count_id=excluded.shift_count_id,counted_cash=excluded.counted_cash,saved_at=excluded.saved_at,"
              "expected_cash=excluded.expected_cash,operation_id=excluded.operation_id")
            .bindText(1, shiftId)
            .bindInt64(2, revision)
            .bindText(3, countId)
            .bindText(4, stringField(payload, "counted_cash"))
            .bindText(5, stringField(payload, "occurred_at"))
            .bindText(6, stringField(payload, "expected_cash"))
            .bindText(7, operationId)
            .run();
        Json result{{"shift_count_id", countId}, {"shift_id", shiftId}, {"revision", revision},
                    {"operation_id", operationId}};
        return CommitProjection{std::move(payload), std::move(result)};
    };
    BranchWriter writer(storage_, dependencies_.verifyLease);
    QCoro::Task<StoredLocalResult> committing = writer.commit(std::move(intent), std::move(body));
    // A failed commit leaves by its exception, so neither the upload nor the reread below runs.
    co_await std::move(committing);

    // An empty uploadsPaused function means uploads are not paused. When they are, the count is
    // normally answered as Unconfirmed.
    if (!dependencies_.uploadsPaused || !dependencies_.uploadsPaused()) {
        try {
            QCoro::Task<UploadProgress> draining = dependencies_.drain(100);
            co_await std::move(draining);
        } catch (...) {
            // The count stays waiting; routine sync uploads it later.
            logFailure("shift_count", std::current_exception());
        }
    }
    // Read again after the upload attempt, because the state rests on the receipt, which may have
    // been stored meanwhile.
    QCoro::Task<std::optional<SavedShiftCount>> rereading = saved(shiftId);
    const std::optional<SavedShiftCount> count = co_await std::move(rereading);
    if (!count) throw StateError("Saved shift count is missing");
    // A rejected count is reported as not allowed although its local row remains; a waiting one is
    // returned with its figures, since it is stored but has no verdict yet.
    switch (count->state) {
        case CountState::refused: co_return notAllowed(kCountRejected);
        case CountState::waiting: co_return CountSaveResult{CountSaveResult::Unconfirmed{*count}};
        case CountState::synced: break;
    }
    co_return CountSaveResult{CountSaveResult::Saved{*count}};
}

}  // namespace tovera
