/*
 * Turns the refusal of a count start into the transfers and holds that stand in its way.
 * fromProblem first filters on the exception's type, status and code, then decodes the raw
 * response and checks its shape, and only then builds one blocker for each item. The blocker
 * constructors throw on a bad item, and the catch in fromProblem turns that into an empty result.
 * The caller therefore gets complete lists or nothing.
 */
#include "protocol/counts/count_start_blockers.h"

#include "protocol/core/decode.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

constexpr std::string_view kLogTag = "count_start_blockers";
constexpr std::string_view kReconciliationRequired = "COUNT_TRANSFER_RECONCILIATION_REQUIRED";

// The sign is left to the callers, whose limits differ: a transfer's quantity may be zero, a held
// quantity may not.
Quantity diagnosticQuantity(std::string_view text) {
    return Quantity::fromUnits(ExactDecimal::parseUnits(text, Quantity::kScale, Quantity::kDigits));
}

}  // namespace

CountTransferBlocker::CountTransferBlocker(const Json& object, const MainStoreScope& scope)
    : fields_(read(object, scope)) {}

CountTransferBlocker::Fields CountTransferBlocker::read(const Json& object, const MainStoreScope& scope) {
    Fields fields;
    // Checked but not kept, like the destination branch below.
    uuidField(object, "transferId");
    fields.requestNumber = stringField(object, "requestNumber");
    fields.category = stringField(object, "category");
    fields.headerStatus = stringField(object, "headerStatus");
    uuidField(object, "destinationBranchId");
    // Both ids are lowered first, so the same UUID in another letter case still matches. Only the
    // source has to be this branch; the destination may be another one.
    if (lowerAscii(uuidField(object, "sourceBranchId")) != lowerAscii(scope.branchId())) {
        throw FormatException("Foreign Count transfer diagnostic");
    }
    const Json& details = objectField(object, "details");
    fields.reason = stringField(details, "reason");
    fields.allocationId = nullableString(details, "allocationId");
    if (fields.allocationId) {
        uuidField(details, "allocationId");
    }
    for (const std::string_view key : {"heldQuantity", "shippedRemainderQuantity", "baselineReceivedQuantity",
                                       "currentReceivedQuantity", "outstandingQuantity"}) {
        // A quantity that was not given is skipped, so its absence is not mistaken for zero.
        if (givenMember(details, key) != nullptr) {
            fields.quantities.emplace_back(std::string(key), diagnosticQuantity(stringField(details, key)));
        }
    }
    for (const auto& [key, quantity] : fields.quantities) {
        if (quantity.units() < 0) {
            throw FormatException("Negative diagnostic quantity");
        }
    }
    return fields;
}

CountHoldBlocker::CountHoldBlocker(const Json& object) : fields_(read(object)) {}

CountHoldBlocker::Fields CountHoldBlocker::read(const Json& object) {
    uuidField(object, "stockId");
    std::optional<std::string> lotId = nullableString(object, "lotId");
    Quantity held = diagnosticQuantity(stringField(object, "heldQuantity"));
    if (lotId) {
        uuidField(object, "lotId");
    }
    // A hold of zero units would hold nothing, so it is refused as malformed.
    if (held.units() <= 0) {
        throw FormatException("Invalid Hold diagnostic");
    }
    return Fields{std::move(lotId), std::move(held)};
}

std::optional<CountStartBlockers> CountStartBlockers::fromProblem(const std::exception& error,
                                                                  const MainStoreScope& scope) {
    const auto* failure = dynamic_cast<const ProblemFailure*>(&error);
    if (failure == nullptr) {
        return std::nullopt;
    }
    const ProblemDetails& problem = failure->problem();
    // The raw response is required because the lists of blockers are read from its text.
    if (problem.status() != 422 || problem.code() != "BUSINESS_RULE_VIOLATION" || !problem.rawResponse()) {
        return std::nullopt;
    }
    // Decoding and building share one block, so a single bad item among ten drops the other nine
    // as well.
    try {
        const Json response = syncObject(*problem.rawResponse());
        const Json& details = objectField(response, "details");
        const Json* status = findMember(response, "status");
        const Json* blockItems = findMember(details, "blockItems");
        const Json* holdItems = findMember(details, "holdItems");
        // The body must repeat the status and code that the problem reported. The code is known to
        // have a value here, since it was compared above. "blockItems" must be an array, though it
        // may be empty, while "holdItems" may also be missing or null.
        const bool reconciliation = status != nullptr && status->is_number_integer() && *status == 422 &&
                                    memberIs(response, "code", *problem.code()) &&
                                    memberIs(details, "reason", kReconciliationRequired) && blockItems != nullptr &&
                                    blockItems->is_array() &&
                                    (holdItems == nullptr || holdItems->is_null() || holdItems->is_array());
        if (!reconciliation) {
            return std::nullopt;
        }
        std::vector<CountTransferBlocker> transfers;
        for (const Json& item : *blockItems) {
            transfers.emplace_back(item, scope);
        }
        std::vector<CountHoldBlocker> holds;
        // Tested again because a missing or null list passed the check above and leaves no holds.
        if (holdItems != nullptr && holdItems->is_array()) {
            for (const Json& item : *holdItems) {
                holds.emplace_back(item);
            }
        }
        return CountStartBlockers(std::move(transfers), std::move(holds));
    } catch (const std::exception& malformed) {
        // Only content that throws is logged; the earlier returns for other failures stay silent.
        logFailure(kLogTag, malformed);
        return std::nullopt;
    }
}

}  // namespace tovera
