/*
 * Does calendar arithmetic on date texts and decodes the service's business-day answers. The date
 * functions parse text through dateOf, compute on chrono types and format with dayText, so an
 * impossible date throws before it is used. DayOpeningRequest checks its ids and date before it
 * can be turned into JSON. DayOpeningResult::decode reads the answer either as a pending
 * settlement or as a BranchDayControl that must show a recorded opening.
 */
#include "protocol/core/business_days.h"
#include "protocol/core/calendar_months.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>

#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/shapes.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

using namespace std::chrono;

year_month_day dateOf(std::string_view text);

std::string dayText(const year_month_day& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

class SystemLocalClock final : public LocalClock {
public:
    LocalDateTime now() const override {
        const auto utcNow = system_clock::now();
        const std::time_t seconds = system_clock::to_time_t(utcNow);
        std::tm local{};
#ifdef _WIN32
        localtime_s(&local, &seconds);
#else
        localtime_r(&seconds, &local);
#endif
        // The tm structure counts years from 1900 and months from 0, so 125 and 2 mean March 2025.
        const local_days day{year{local.tm_year + 1900} / (local.tm_mon + 1) / local.tm_mday};
        // The calendar fields hold whole seconds, so the rest of the second is taken from the UTC
        // reading and added back.
        const auto sinceSecond = floor<microseconds>(utcNow) - floor<microseconds>(system_clock::from_time_t(seconds));
        return LocalDateTime{day.time_since_epoch() + hours{local.tm_hour} + minutes{local.tm_min} +
                             std::chrono::seconds{local.tm_sec} + sinceSecond};
    }
};

void requireOptionalIdText(const std::optional<std::string>& text) {
    if (text) {
        requireUuidId(*text);
    }
}

bool isDayState(std::string_view state) {
    return isOneOf(state, {"OPEN", "COUNTING_LOCKED", "CLOSED_PENDING_NEXT_DAY"});
}

bool isCountWorkflowTwo(const Json& control) {
    const Json* version = findMember(control, "count_workflow_version");
    // The integer test is needed because the JSON comparison treats 2.0 as equal to 2; both 2.0
    // and the text "2" are refused.
    return version != nullptr && version->is_number_integer() && *version == 2;
}

}  // namespace

namespace {

year_month_day dateOf(std::string_view text) {
    // The shape must hold before the fixed positions are cut out and read as digits.
    if (!isDateShape(text)) {
        throw FormatException("Expected calendar date");
    }
    const year_month_day date{year{asciiDigitsValue(text.substr(0, 4))},
                              month{static_cast<unsigned>(asciiDigitsValue(text.substr(5, 2)))},
                              day{static_cast<unsigned>(asciiDigitsValue(text.substr(8, 2)))}};
    // The chrono calendar accepts year 0, so it is refused separately; 2023-02-29 has the right
    // shape but fails ok().
    if (static_cast<int>(date.year()) < 1 || !date.ok()) {
        throw FormatException("Invalid calendar date");
    }
    return date;
}

}  // namespace

std::string calendarDate(std::string_view text) {
    dateOf(text);
    return std::string(text);
}

// Moves by whole months, then cuts the day to the target month's length: 2024-01-31 plus 1 gives
// 2024-02-29. Going back 1 from there gives 2024-01-29, so repeated steps can lose the original
// day.
std::string plusMonths(std::string_view date, int months) {
    const year_month_day from = dateOf(date);
    const year_month target = year_month{from.year(), from.month()} + std::chrono::months{months};
    const day last = year_month_day_last{target.year(), month_day_last{target.month()}}.day();
    return dayText(year_month_day{target.year(), target.month(), std::min(from.day(), last)});
}

std::string plusDays(std::string_view date, int count) {
    // Counting in serial days carries over month ends: 2024-02-28 plus 2 is 2024-03-01.
    return dayText(year_month_day{sys_days{dateOf(date)} + days{count}});
}

std::string mondayOf(std::string_view date) {
    const sys_days day{dateOf(date)};
    // Weekday subtraction wraps into 0 to 6, so a Sunday steps back six days, 2024-03-10 to
    // 2024-03-04, and a Monday stays.
    return dayText(year_month_day{day - (weekday{day} - Monday)});
}

// Negative when the second date is earlier: from 2024-03-01 to 2024-02-28 is -2.
int daysBetween(std::string_view from, std::string_view to) {
    return static_cast<int>((sys_days{dateOf(to)} - sys_days{dateOf(from)}).count());
}

// Rounding down, unlike a truncating cast, also gives the right day for times before 1970.
std::string isoDay(LocalDateTime at) { return dayText(year_month_day{floor<days>(at)}); }

std::string isoDay(UtcDateTime at) { return dayText(year_month_day{floor<days>(at)}); }

const LocalClock& systemLocalClock() {
    // Built on first use and kept until the program ends, so callers may hold the reference.
    static const SystemLocalClock clock;
    return clock;
}

std::string todayIso(const LocalClock& clock) { return isoDay(clock.now()); }

BranchDayControl::BranchDayControl(std::string id, std::string state, std::string businessDate, std::string rawText,
                                   std::optional<std::string> activeStockCountId,
                                   std::optional<std::string> businessDayOpeningId, ProtocolInt64 rowVersion,
                                   std::optional<ProtocolInstant> openedAt)
    : id_(std::move(id)),
      state_(std::move(state)),
      businessDate_(std::move(businessDate)),
      rawText_(std::move(rawText)),
      activeStockCountId_(std::move(activeStockCountId)),
      businessDayOpeningId_(std::move(businessDayOpeningId)),
      rowVersion_(rowVersion),
      openedAt_(std::move(openedAt)) {}

BranchDayControl BranchDayControl::fromJson(const Json& control, std::string_view pharmacyId,
                                            std::string_view branchId) {
    std::string id = uuidField(control, "id");
    std::string state = stringField(control, "state");
    std::string businessDate = calendarDate(stringField(control, "current_business_date"));
    std::optional<std::string> activeStockCountId = nullableString(control, "active_stock_count_id");
    std::optional<std::string> businessDayOpeningId = nullableString(control, "business_day_opening_id");
    const ProtocolInt64 rowVersion = int64Field(control, "row_version", true);
    std::optional<ProtocolInstant> openedAt;
    if (const auto openedText = nullableString(control, "opened_at")) {
        openedAt = ProtocolInstant::parseResponse(*openedText);
    }
    // Serialised again from the parsed object, so it need not equal the received text byte for
    // byte.
    std::string rawText = WireJson::javascript(control);

    const std::string controlPharmacy = uuidField(control, "pharmacy_id");
    const std::string controlBranch = uuidField(control, "branch_id");
    if (controlPharmacy != pharmacyId || controlBranch != branchId || !isCountWorkflowTwo(control) ||
        !isDayState(state)) {
        throw FormatException("Foreign or unsupported branch day control");
    }
    requireOptionalIdText(activeStockCountId);
    requireOptionalIdText(businessDayOpeningId);
    // An open day may not have an active count and a locked one must have it;
    // CLOSED_PENDING_NEXT_DAY is accepted with or without one.
    if ((state == "OPEN" && activeStockCountId) || (state == "COUNTING_LOCKED" && !activeStockCountId)) {
        throw FormatException("Branch Count gate state differs");
    }
    return BranchDayControl(std::move(id), std::move(state), std::move(businessDate), std::move(rawText),
                            std::move(activeStockCountId), std::move(businessDayOpeningId), rowVersion,
                            std::move(openedAt));
}

// fromJson accepts an open control without an opening id or time, so the state alone does not
// prove a recorded opening.
bool BranchDayControl::hasRecordedOpening() const noexcept {
    return state_ == "OPEN" && businessDayOpeningId_.has_value() && openedAt_.has_value();
}

DayOpeningRequest::DayOpeningRequest(std::optional<std::string> businessDate, std::string requestId,
                                     std::string syncRunId)
    : syncRunId_(std::move(syncRunId)), requestId_(std::move(requestId)), businessDate_(std::move(businessDate)) {
    // The members are checked, not the parameters, which have already been moved from.
    requireUuidId(syncRunId_);
    requireUuidId(requestId_);
    if (businessDate_) {
        calendarDate(*businessDate_);
    }
}

Json DayOpeningRequest::toJson() const {
    Json request = {{"sync_run_id", syncRunId_}, {"request_id", requestId_}};
    // Without a date the key is left out, not sent as null.
    if (businessDate_) {
        request["business_date"] = *businessDate_;
    }
    return request;
}

// decode fills either the control or the count id; an operation id can accompany only the count.
DayOpeningResult::DayOpeningResult(std::string rawText, std::optional<BranchDayControl> control,
                                   std::optional<std::string> countId, std::optional<std::string> operationId)
    : rawText_(std::move(rawText)),
      control_(std::move(control)),
      countId_(std::move(countId)),
      operationId_(std::move(operationId)) {}

DayOpeningResult DayOpeningResult::decode(std::string_view rawText, std::string_view pharmacyId,
                                          std::string_view branchId) {
    const Json answer = syncObject(rawText);
    const Json* state = findMember(answer, "state");
    // Tested before the control is decoded, because BranchDayControl::fromJson does not accept
    // this state and would throw.
    if (state != nullptr && state->is_string() && state->get_ref<const std::string&>() == "PENDING_SETTLEMENT") {
        std::string countId = uuidField(answer, "count_id");
        std::optional<std::string> operationId = nullableString(answer, "operation_id");
        requireOptionalIdText(operationId);
        return DayOpeningResult(std::string(rawText), std::nullopt, std::move(countId), std::move(operationId));
    }
    BranchDayControl control = BranchDayControl::fromJson(answer, pharmacyId, branchId);
    // A locked or closed control can decode without error but is no proof of an opening, so it is
    // refused here.
    if (!control.hasRecordedOpening()) {
        throw FormatException("Opening endpoint did not return recorded OPEN evidence");
    }
    return DayOpeningResult(std::string(rawText), std::move(control), std::nullopt, std::nullopt);
}

}  // namespace tovera
