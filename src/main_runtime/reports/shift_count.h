#pragma once

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "main_runtime/sync/joined_run.h"
#include "main_runtime/sync/upload_progress.h"
#include "main_runtime/write/branch_writer.h"
#include "main_runtime/write/main_clock.h"
#include "main_runtime/write/main_sale_context.h"
#include "protocol/core/failures.h"
#include "protocol/core/json.h"
#include "protocol/reports/closing_shift.h"

namespace tovera {

class MainStorage;
class SqliteConnection;

// The parts of a shift id "<YYYY-MM-DD>/<HH:MM>-<HH:MM>".
struct ShiftIdParts {
    std::string businessDate;
    std::string from;
    std::string to;
};

// None for a text of any other shape: such ids are ignored wherever they are read.
std::optional<ShiftIdParts> parseShiftId(std::string_view shiftId);

// How far the cloud service has taken a count, from its upload's receipt.
enum class CountState {
    synced,   // APPLIED
    waiting,  // no receipt yet, or any other status
    refused,  // REJECTED
};

// The latest count of a shift as the Main keeps it.
struct SavedShiftCount {
    std::int64_t revision = 0;
    ReportAmount counted;
    ReportAmount expected;
    CountState state = CountState::waiting;

    // Negative when the drawer is short.
    ReportAmount shortOrOver() const { return counted - expected; }
};

// The answer of a count's save.
struct CountSaveResult {
    // Taken and applied by the cloud service.
    struct Saved {
        SavedShiftCount count;
    };
    // Saved on the Main and queued, not yet applied by the cloud service.
    struct Unconfirmed {
        SavedShiftCount count;
    };
    // Refused with one of the reasons below.
    struct NotAllowed {
        std::string reason;
    };
    // The cloud service could not be reached; nothing was saved.
    struct Offline {};

    std::variant<Saved, Unconfirmed, NotAllowed, Offline> value;
};

// The reasons of NotAllowed, in the order of the save's checks.
inline constexpr const char* kTypeCountedCash = "Type the counted cash, like 15,870.00";
inline constexpr const char* kServerCountsUnread =
    "Main could not read the counts already saved on the server. Counted cash is saved only online; try again.";
inline constexpr const char* kPastBusinessDay = "Past business day: counted cash is typed on the day";
inline constexpr const char* kRefundsAboveCash = "Cash refunds are more than the cash taken";
inline constexpr const char* kShiftNotStarted = "This shift has not started yet. Count the drawer when it ends.";
inline constexpr const char* kCountRejected =
    "The server did not take this count. It stays on Main; ask Tovera support.";

// Raised inside the count's write when the figures forbid it; its message is the reason.
TOVERA_FAILURE_TYPE(ShiftCountNotAllowed, StateError);

// The typed counted cash: blanks around it and "," anywhere dropped, then up
// to 15 digits and at most two decimals, no sign. None otherwise.
std::optional<ReportAmount> parseCountedCash(std::string_view text);

// Refused when the shift's cash refunds are more than its cash taken.
std::optional<CountSaveResult::NotAllowed> countBlock(const ClosingShift& shift);

// Whether the shift's first minute is not after `now`.
bool shiftStarted(const ClosingShift& shift, const MainPharmacyClock& clock, const ProtocolInstant& now);

// The instant the shift opens; a wrapping shift opens at the day start.
UtcDateTime shiftOpenedAt(std::string_view businessDate, std::string_view from, std::string_view to,
                          const MainPharmacyClock& clock);

// Whether another counted shift of the shift's business date shares a minute with it.
bool overlapsSavedCount(const ClosingShift& shift, const std::vector<std::string>& savedShiftIds,
                        std::string_view dayStart);

// The SHIFT_COUNT payload of a count, keys in the order uploaded; raises
// ShiftCountNotAllowed for a blocked shift or an unreadable counted cash.
Json shiftCountPayload(const MainPharmacyClock& clock, std::string_view countedCash, const ProtocolInstant& now,
                       std::string_view openingId, std::int64_t revision, const ClosingShift& shift,
                       std::string_view shiftCountId);

// The cloud service's counts of a business date: "Shift counts required" for
// an answer without an items list, "Shift count row unreadable" for a bad item.
std::vector<ShiftCount> parseServerShiftCounts(const Json& answer);

// The latest count of a shift, inside a job on the storage's connection.
std::optional<SavedShiftCount> savedShiftCount(SqliteConnection& db, const std::string& shiftId);

// Saves the counted cash of a shift as one SHIFT_COUNT command, uploads it at
// once and answers how far the cloud service took it. Counting a shift again
// replaces its row with a higher revision. Lives on the UI thread; its
// dependencies must outlive it.
class MainShiftCounts {
public:
    struct Dependencies {
        std::function<QCoro::Task<MainPharmacyClock>()> clock;
        std::function<QCoro::Task<MainSaleContext>()> saleContext;
        // The shift's figures worked out now.
        std::function<QCoro::Task<ClosingShift>(std::string businessDate, std::string from, std::string to)>
            closingShiftOf;
        std::function<QCoro::Task<std::vector<ShiftCount>>(std::string businessDate)> serverCounts;
        std::function<QCoro::Task<UploadProgress>(int limit)> drain;
        std::function<bool()> uploadsPaused;
        LeaseCheck verifyLease;
        // Runs inside the count's write.
        std::function<void(SqliteConnection&, const MainSaleContext&)> verifyContext;
    };

    MainShiftCounts(MainStorage& storage, std::function<std::string()> newId, Dependencies dependencies);

    // A save of the same shift still running answers for this one too; the
    // write path's refusals and database failures reach the caller.
    QCoro::Task<CountSaveResult> save(ClosingShift shift, std::string countedCash);
    QCoro::Task<std::optional<SavedShiftCount>> saved(std::string shiftId);

private:
    QCoro::Task<CountSaveResult> run(ClosingShift shift, std::string countedCash);
    // The server's counts of the date, none when they could not be read.
    QCoro::Task<std::optional<std::vector<ShiftCount>>> serverCountsOf(std::string businessDate);

    MainStorage& storage_;
    std::function<std::string()> newId_;
    Dependencies dependencies_;
    // The save running per shift id; idle entries answer nothing.
    std::map<std::string, JoinedRun<CountSaveResult>> inFlight_;
};

}  // namespace tovera
