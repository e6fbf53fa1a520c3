/*
 * An HTTP error answer becomes a value that callers can question by condition. fromJson picks the
 * known members out of the body, and refusalCode then settles on one code from the code, the
 * details and the wording of the detail, in that order. Some conditions ask for that settled code
 * and so also recognise an answer by its wording, while others compare the code exactly as it
 * came. ProblemFailure carries the same value through a throw.
 */
#include "protocol/core/problem_details.h"

#include <array>
#include <utility>

#include "protocol/core/members.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

// These codes name only a broad class of refusal, so refusalCode looks for something more precise
// before it settles for one of them.
constexpr std::array<std::string_view, 5> kGenericCodes = {
    "CONFLICT", "FORBIDDEN", "NOT_FOUND", "VALIDATION_ERROR", "BUSINESS_RULE_VIOLATION",
};

bool isGenericCode(std::string_view code) {
    return isOneOf(code, kGenericCodes);
}

// The "reason" of the details when it is a non-empty text.
std::optional<std::string> detailsReason(const std::optional<Json>& details) {
    if (!details) {
        return std::nullopt;
    }
    std::optional<std::string> reason = textOrNone(*details, "reason");
    // An empty reason counts as none, so refusalCode goes on to the wording instead of returning
    // an empty code.
    if (reason && reason->empty()) {
        return std::nullopt;
    }
    return reason;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// One row of the word table: which statuses it applies to (0: any) and what
// the detail must hold.
struct LegacyRow {
    int status;
    int otherStatus;
    bool (*holds)(std::string_view detail);
    std::string_view code;
};

constexpr int kAnyStatus = 0;
// Not 0, because 0 is a status a problem can carry and appliesTo would then match it against every
// row without a second status.
constexpr int kNoOtherStatus = -1;

// The first matching row wins, so order matters: a 409 detail holding both "overlaps" and "name"
// gives DELIVERY_FEE_OVERLAP. Broad words such as "name" also hide the 409 rows below them.
// Matching is case-sensitive except in the first row, which lowers the detail first. The array
// size must equal the number of rows, since a spare element would have status 0, which applies to
// any answer, and a null holds to call.
constexpr std::array<LegacyRow, 13> kLegacyRows = {{
    {409, kNoOtherStatus, [](std::string_view d) { return contains(lowerAscii(d), "session was released"); },
     "MAIN_SESSION_RELEASED"},
    {404, kNoOtherStatus, [](std::string_view d) { return d == "The requested route does not exist."; },
     "ROUTE_NOT_FOUND"},
    {409, kNoOtherStatus, [](std::string_view d) { return contains(d, "capture and apply a fresh checkpoint"); },
     "CHECKPOINT_STALE"},
    {409, kNoOtherStatus, [](std::string_view d) { return contains(d, "overlaps"); }, "DELIVERY_FEE_OVERLAP"},
    {409, 422, [](std::string_view d) { return contains(d, "initiali"); }, "ITEM_ALREADY_INITIALIZED"},
    {409, kNoOtherStatus, [](std::string_view d) { return contains(d, "paid orders"); }, "PAYMENT_METHOD_IN_USE"},
    {409, kNoOtherStatus, [](std::string_view d) { return contains(d, "name"); }, "NAME_TAKEN"},
    {403, kNoOtherStatus,
     [](std::string_view d) { return contains(d, "every branch") || contains(d, "كل الفروع"); },
     "EVERY_BRANCH_REQUIRED"},
    {409, kNoOtherStatus, [](std::string_view d) { return contains(d, "already being written off"); },
     "EXPIRY_WRITE_OFF_IN_PROGRESS"},
    {409, kNoOtherStatus, [](std::string_view d) { return contains(d, "done on Main"); }, "RETURNS_DONE_ON_MAIN"},
    {409, kNoOtherStatus, [](std::string_view d) { return contains(d, "unresolved return"); }, "RETURN_UNRESOLVED"},
    {kAnyStatus, kNoOtherStatus, [](std::string_view d) { return contains(d, "Not enough"); },
     "SUPPLIER_RETURN_NOT_ENOUGH_STOCK"},
    {kAnyStatus, kNoOtherStatus, [](std::string_view d) { return contains(d, "Only stock bought"); },
     "SUPPLIER_RETURN_NOT_FROM_SUPPLIER"},
}};

bool appliesTo(const LegacyRow& row, int status) {
    return row.status == kAnyStatus || row.status == status || row.otherStatus == status;
}

}  // namespace

ProblemDetails::ProblemDetails(int status, std::string detail, std::optional<std::string> code,
                               std::optional<std::string> title, std::optional<std::string> type,
                               std::optional<std::string> rawResponse, std::optional<Json> details)
    : status_(status),
      detail_(std::move(detail)),
      code_(std::move(code)),
      title_(std::move(title)),
      type_(std::move(type)),
      rawResponse_(std::move(rawResponse)),
      details_(std::move(details)) {}

ProblemDetails ProblemDetails::fromJson(int status, const Json& body, std::optional<std::string> serializedBody) {
    std::optional<Json> details;
    // Details of another kind are dropped, so the later lookups of "reason" work on an object.
    if (const Json* value = findMember(body, "details"); value != nullptr && value->is_object()) {
        details = *value;
    }
    return ProblemDetails(status, textOrNone(body, "detail").value_or(fallbackDetail(status)),
                          textOrNone(body, "code"), textOrNone(body, "title"), textOrNone(body, "type"),
                          std::move(serializedBody), std::move(details));
}

std::string ProblemDetails::fallbackDetail(int status) {
    return "Request failed (HTTP " + std::to_string(status) + ")";
}

std::optional<std::string> ProblemDetails::refusalCode(const std::optional<std::string>& code, std::string_view detail,
                                                       int status, const std::optional<Json>& details) {
    // A specific code ends the search at once. With CONFLICT, status 409, no reason and a detail
    // holding "paid orders", the result is PAYMENT_METHOD_IN_USE; if no row matches either,
    // CONFLICT itself is returned.
    if (code && !isGenericCode(*code)) {
        return code;
    }
    if (std::optional<std::string> reason = detailsReason(details)) {
        return reason;
    }
    if (std::optional<std::string> legacy = legacyRefusalCode(status, detail)) {
        return legacy;
    }
    return code;
}

std::optional<std::string> ProblemDetails::legacyRefusalCode(int status, std::string_view detail) {
    for (const LegacyRow& row : kLegacyRows) {
        if (appliesTo(row, status) && row.holds(detail)) {
            return std::string(row.code);
        }
    }
    return std::nullopt;
}

std::string ProblemDetails::toString() const {
    std::string text = "HTTP " + std::to_string(status_);
    if (code_) {
        text += " " + *code_;
    }
    return text + ": " + detail_;
}

std::optional<std::string> ProblemDetails::refusal() const { return refusalCode(code_, detail_, status_, details_); }

bool ProblemDetails::uploadsPaused() const { return status_ == 503 && code_ == "UPLOADS_PAUSED"; }

bool ProblemDetails::staleCheckpoint() const { return refusal() == "CHECKPOINT_STALE"; }

bool ProblemDetails::mainReleased() const { return refusal() == "MAIN_SESSION_RELEASED"; }

bool ProblemDetails::signedOutByPlatform() const { return status_ == 401 && code_ == "SIGNED_OUT_BY_PLATFORM"; }

// A 404 without a code counts as a missing route whatever its detail says. One with NOT_FOUND
// counts only if refusal() reaches ROUTE_NOT_FOUND, through the reason or the exact sentence in
// the table.
bool ProblemDetails::routeMissing() const { return status_ == 404 && (!code_ || refusal() == "ROUTE_NOT_FOUND"); }

bool ProblemDetails::hasServerDetail() const {
    // fromJson fills a missing detail with the fallback sentence, so a detail equal to it is taken
    // as not coming from the service.
    return !isBlank(detail_) && detail_ != fallbackDetail(status_);
}

std::optional<std::string> ProblemDetails::branchPausedReason() const {
    if (status_ != 422 || !details_) {
        return std::nullopt;
    }
    // Read straight from the details rather than through refusal(), where a specific code would
    // hide the reason. A missing reason differs from both names and gives none.
    std::optional<std::string> reason = textOrNone(*details_, "reason");
    if (reason != "BRANCH_FULL_SYNC_PAUSED" && reason != "BRANCH_DAY_CLOSED") {
        return std::nullopt;
    }
    return reason;
}

ProblemFailure::ProblemFailure(ProblemDetails problem)
    : ToveraFailure(problem.toString()), problem_(std::move(problem)) {}

}  // namespace tovera
