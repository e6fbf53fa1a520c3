#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/json.h"

namespace tovera {

// A calendar date is "YYYY-MM-DD" text of a date that exists; it is kept and
// compared as text.

// The text unchanged: "Expected calendar date" for another shape,
// "Invalid calendar date" for a date that does not exist or year 0000.
std::string calendarDate(std::string_view text);

using LocalDateTime = std::chrono::local_time<std::chrono::microseconds>;
using UtcDateTime = std::chrono::sys_time<std::chrono::microseconds>;

// The date of the date-time in its own zone, as "YYYY-MM-DD".
std::string isoDay(LocalDateTime at);
std::string isoDay(UtcDateTime at);

// The computer's current local date-time; tests pass a clock of their own.
class LocalClock {
public:
    virtual ~LocalClock() = default;
    virtual LocalDateTime now() const = 0;
};

const LocalClock& systemLocalClock();

// Today's local date as "YYYY-MM-DD".
std::string todayIso(const LocalClock& clock = systemLocalClock());

// The service's business-day control of one branch.
class BranchDayControl {
public:
    // Refuses a control of another pharmacy or branch.
    static BranchDayControl fromJson(const Json& control, std::string_view pharmacyId, std::string_view branchId);

    const std::string& id() const noexcept { return id_; }
    // "OPEN", "COUNTING_LOCKED" or "CLOSED_PENDING_NEXT_DAY".
    const std::string& state() const noexcept { return state_; }
    const std::string& businessDate() const noexcept { return businessDate_; }
    const std::string& rawText() const noexcept { return rawText_; }
    const std::optional<std::string>& activeStockCountId() const noexcept { return activeStockCountId_; }
    const std::optional<std::string>& businessDayOpeningId() const noexcept { return businessDayOpeningId_; }
    const ProtocolInt64& rowVersion() const noexcept { return rowVersion_; }
    const std::optional<ProtocolInstant>& openedAt() const noexcept { return openedAt_; }

    // Open, with the opening that started the day and when it did.
    bool hasRecordedOpening() const noexcept;

private:
    BranchDayControl(std::string id, std::string state, std::string businessDate, std::string rawText,
                     std::optional<std::string> activeStockCountId, std::optional<std::string> businessDayOpeningId,
                     ProtocolInt64 rowVersion, std::optional<ProtocolInstant> openedAt);

    std::string id_;
    std::string state_;
    std::string businessDate_;
    std::string rawText_;
    std::optional<std::string> activeStockCountId_;
    std::optional<std::string> businessDayOpeningId_;
    ProtocolInt64 rowVersion_;
    std::optional<ProtocolInstant> openedAt_;
};

// The request to open the branch's next business day.
class DayOpeningRequest {
public:
    DayOpeningRequest(std::optional<std::string> businessDate, std::string requestId, std::string syncRunId);

    const std::string& syncRunId() const noexcept { return syncRunId_; }
    const std::string& requestId() const noexcept { return requestId_; }
    const std::optional<std::string>& businessDate() const noexcept { return businessDate_; }

    // "sync_run_id", "request_id" and, when there is one, "business_date".
    Json toJson() const;

private:
    std::string syncRunId_;
    std::string requestId_;
    std::optional<std::string> businessDate_;
};

// The answer to opening a day: either the opened control, or a count whose
// settlement the opening waits for.
class DayOpeningResult {
public:
    static DayOpeningResult decode(std::string_view rawText, std::string_view pharmacyId, std::string_view branchId);

    const std::string& rawText() const noexcept { return rawText_; }
    const std::optional<BranchDayControl>& control() const noexcept { return control_; }
    const std::optional<std::string>& countId() const noexcept { return countId_; }
    const std::optional<std::string>& operationId() const noexcept { return operationId_; }

private:
    DayOpeningResult(std::string rawText, std::optional<BranchDayControl> control,
                     std::optional<std::string> countId, std::optional<std::string> operationId);

    std::string rawText_;
    std::optional<BranchDayControl> control_;
    std::optional<std::string> countId_;
    std::optional<std::string> operationId_;
};

// A new business day is due but the branch has no completed count on the Main.
class DayCountRequired final : public ToveraFailure {
public:
    DayCountRequired() : ToveraFailure("NEW_DAY requires completed branch Main Count evidence") {}
    const char* typeName() const noexcept override { return "DayCountRequired"; }
};

}  // namespace tovera
