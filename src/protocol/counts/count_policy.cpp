/*
 * Builds the bodies that set a count policy or decide one count, and reads policy answers and rows
 * of waiting counts. Constructors do the checking and throw, so an object that exists has passed
 * its checks. The two readers work through a static read that returns a Fields struct, stored
 * whole by the constructor. A review request is also used after sending: validateResult holds the
 * answered count against the ids, row version and decision it was built with.
 */
#include "protocol/counts/count_policy.h"

#include <utility>

#include "protocol/core/bounded_text.h"
#include "protocol/core/business_days.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/counts/stock_count_readback.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

constexpr std::size_t kMaxReviewReasonUnits = 2000;

// Hands the id back after the check, so an initializer list can check and move it in one step.
std::string checkedId(std::string id) {
    requireUuidId(id);
    return id;
}

}  // namespace

CountPolicyRequest::CountPolicyRequest(bool active, std::string_view expectedRowVersion, std::string policy)
    : active_(active), expectedRowVersion_(ProtocolInt64::parse(expectedRowVersion)), policy_(std::move(policy)) {
    // The next row version must still fit.
    if (!isOneOf(policy_, {"AUTO_APPROVE", "AUTO_CANCEL"}) ||
        expectedRowVersion_.value() == ProtocolInt64::maximum) {
        throw FormatException("Invalid or exhausted Count policy intent");
    }
}

Json CountPolicyRequest::toJson() const {
    return Json{{"policy", policy_}, {"is_active", active_}, {"expected_row_version", expectedRowVersion_.toWire()}};
}

std::string CountPolicyRequest::rawJson() const { return WireJson::javascript(toJson()); }

CountResolutionPolicy::CountResolutionPolicy(const Json& answer, std::string_view pharmacyId)
    : fields_(read(answer, pharmacyId)) {}

CountResolutionPolicy::Fields CountResolutionPolicy::read(const Json& answer, std::string_view pharmacyId) {
    // Read only for its check: the id is dropped, as are the two instants below.
    uuidField(answer, "id");
    std::optional<std::string> branchId = nullableString(answer, "branch_id");
    std::string policy = stringField(answer, "policy");
    const bool active = memberIsTrue(answer, "is_active");
    std::string configuredBy = uuidField(answer, "configured_by_user_id");
    const ProtocolInt64 rowVersion = int64Field(answer, "row_version", true);
    responseInstantField(answer, "created_at");
    responseInstantField(answer, "updated_at");
    std::string storedText = WireJson::javascript(answer);
    // The bool above cannot show whether the member was missing or of another type, so the member
    // itself is looked up and must be a boolean.
    const Json* isActive = findMember(answer, "is_active");
    // "branch_id" must be present even when it is null: null means the policy of the whole
    // pharmacy, while a missing member is refused.
    if (!answer.contains("branch_id") || uuidField(answer, "pharmacy_id") != pharmacyId || isActive == nullptr ||
        !isActive->is_boolean() || !isOneOf(policy, {"AUTO_APPROVE", "AUTO_CANCEL"})) {
        throw FormatException("Foreign or unsupported Count policy");
    }
    if (branchId) {
        uuidField(answer, "branch_id");
    }
    return Fields{std::move(branchId), std::move(policy), active, std::move(configuredBy), rowVersion,
                  std::move(storedText)};
}

// Members are initialized in the order the class declares them, so with several bad inputs the row
// version fails first, then the count, branch and terminal ids, and the decision and reason last.
CountReviewRequest::CountReviewRequest(std::string branchId, std::string countId, std::string decision,
                                       std::string_view expectedRowVersion, std::string mainTerminalId,
                                       std::optional<std::string> reason)
    : expectedRowVersion_(ProtocolInt64::parse(expectedRowVersion, true)),
      countId_(checkedId(std::move(countId))),
      branchId_(checkedId(std::move(branchId))),
      mainTerminalId_(checkedId(std::move(mainTerminalId))),
      decision_(std::move(decision)),
      reason_(std::move(reason)) {
    // No reason at all is accepted, but a given one needs 1 to 2000 units, so an empty text is
    // refused and not taken as none.
    if (!isOneOf(decision_, {"APPROVE", "CANCEL"}) ||
        (reason_ && !hasUnitLength(*reason_, 1, kMaxReviewReasonUnits))) {
        throw FormatException("Invalid Count review request");
    }
    Json body{{"expected_row_version", expectedRowVersion_.toWire()}};
    // Without a reason the member is left out of the body, not sent as null.
    if (reason_) {
        body["reason"] = *reason_;
    }
    rawJson_ = WireJson::javascript(body);
}

Json CountReviewRequest::toJson() const { return syncObject(rawJson_); }

void CountReviewRequest::validateResult(const StockCountReadback& answer, std::string_view pharmacyId) const {
    const Json count = answer.toJson();
    // A cancel must already be settled, while an approval may still wait to be applied at the
    // terminal or be confirmed.
    const bool settled = decision_ == "CANCEL"
                             ? answer.status() == "CANCELLED"
                             : isOneOf(answer.status(), {"PENDING_TERMINAL_APPLY", "CONFIRMED"});
    // The row version must have grown: for a request sent at 7, an answer still at 7 is refused,
    // while 8 or 12 passes.
    const bool same = answer.id() == countId_ && uuidField(count, "pharmacy_id") == pharmacyId &&
                      uuidField(count, "branch_id") == branchId_ &&
                      uuidField(count, "terminal_id") == mainTerminalId_ &&
                      answer.rowVersion().compareTo(expectedRowVersion_) > 0 && settled;
    if (!same) {
        throw FormatException("Count review response differs from original request");
    }
}

PendingCount::PendingCount(const Json& row, std::string_view pharmacyId, std::string_view branchId)
    : fields_(read(row, pharmacyId, branchId)) {}

PendingCount::Fields PendingCount::read(const Json& row, std::string_view pharmacyId, std::string_view branchId) {
    Fields fields;
    fields.id = uuidField(row, "id");
    fields.countType = stringField(row, "count_type");
    fields.status = stringField(row, "status");
    fields.businessDate = calendarDate(stringField(row, "business_date"));
    int64Field(row, "row_version", true);
    // The zero only fills the field. The optional itself is tested below, so a missing line count
    // is refused and does not pass as an empty count.
    const std::optional<std::int64_t> lineCount = jsonInt64Member(row, "line_count");
    fields.lineCount = lineCount.value_or(0);
    fields.varianceLineCount = jsonInt64Member(row, "variance_line_count");
    if (givenMember(row, "sealed_at") != nullptr) {
        fields.sealedAt = responseInstantField(row, "sealed_at");
    }
    // A "sealed_by" that is missing or not an object leaves the name empty and does not fail the
    // row.
    if (const Json* sealedBy = findMember(row, "sealed_by"); sealedBy != nullptr && sealedBy->is_object()) {
        fields.sealedBy = nullableString(*sealedBy, "name");
    }
    // Separates a variance count that was not given, which is allowed, from one that was given but
    // did not read as an integer, which fails the row.
    const bool varianceGiven = givenMember(row, "variance_line_count") != nullptr;
    const bool own = uuidField(row, "pharmacy_id") == pharmacyId && uuidField(row, "branch_id") == branchId &&
                     isOneOf(fields.countType, {"INITIAL", "FULL", "CYCLE"}) && lineCount &&
                     fields.lineCount >= 0 && (!varianceGiven || fields.varianceLineCount);
    if (!own) {
        throw FormatException("Branch Count row differs");
    }
    return fields;
}

}  // namespace tovera
