#include "protocol/directives/retail_directive_application.h"

#include <unordered_set>
#include <utility>

#include "protocol/core/bounded_text.h"
#include "protocol/core/business_days.h"
#include "protocol/core/members.h"
#include "protocol/directives/directive_fields.h"
#include "protocol/core/failures.h"
#include "protocol/core/shapes.h"

namespace tovera {

namespace {

constexpr std::size_t kMaxEffects = 1000;
constexpr std::size_t kMaxReasonUnits = 2000;
constexpr std::size_t kMaxOriginalExpiryUnits = 32;

// The one stock movement a directive kind makes.
struct KindMovement {
    std::string_view movementType;
    std::string_view fromBucket;
    std::string_view toBucket;
};

KindMovement movementOf(std::string_view kind) {
    if (kind == "RECALL") {
        return {"RECALL_QUARANTINE", "AVAILABLE", "QUARANTINE"};
    }
    if (kind == "SUPPLIER_RETURN") {
        return {"SUPPLIER_RETURN_OUT", "QUARANTINE", "OUTSIDE"};
    }
    return {"EXPIRY_OUT", "AVAILABLE", "OUTSIDE"};
}

bool outcomeBelongsToKind(std::string_view outcome, std::string_view kind) {
    if (outcome == "APPLIED") {
        return true;
    }
    if (outcome == "NO_STOCK_EFFECT") {
        return kind == "RECALL" || kind == "EXPIRY_SWEEP";
    }
    return outcome == "DECLINED_BEFORE_COMMIT" && (kind == "EXPIRY_MANUAL" || kind == "SUPPLIER_RETURN");
}

void checkBaseline(const Json& application, const ProtocolInstant& appliedAt) {
    const Json& baseline = objectField(application, "initial_baseline");
    receiptFields(baseline, {"checkpoint_id", "checkpoint_hash", "installation_id", "installed_at"});
    directiveUuid(baseline, "checkpoint_id");
    directiveUuid(baseline, "installation_id");
    directiveHash(baseline, "checkpoint_hash");
    if (directiveInstantField(baseline, "installed_at").compareTo(appliedAt) > 0) {
        throw FormatException("Initial baseline follows application");
    }
}

// One effect object, its identities entered into the application's one set.
class EffectCheck {
public:
    EffectCheck(const KindMovement& movement, const ProtocolInstant& appliedAt)
        : movement_(movement), appliedAt_(appliedAt) {}

    void operator()(const Json& effect) {
        if (!effect.is_object()) {
            throw FormatException("Invalid directive effect");
        }
        receiptFields(effect,
                      {"line_id", "movement_id", "inventory_lot_id", "branch_batch_stock_id", "manufacturing_batch_id",
                       "movement_correlation_id", "base_unit_quantity", "occurred_at", "movement_type", "from_bucket",
                       "to_bucket"},
                      {"unit_cost_snapshot", "reason", "effective_expiry_date", "original_expiry_value",
                       "expiry_precision"});
        const std::string& lineId = directiveUuid(effect, "line_id");
        for (const std::string_view key : {"inventory_lot_id", "branch_batch_stock_id", "manufacturing_batch_id"}) {
            directiveUuid(effect, key);
        }
        const std::string& movementId = directiveUuid(effect, "movement_id");
        directiveUuid(effect, "movement_correlation_id");
        enterIdentity(lineId);
        enterIdentity(movementId);
        checkQuantity(stringField(effect, "base_unit_quantity"));
        if (directiveInstant(stringField(effect, "occurred_at")).compareTo(appliedAt_) > 0) {
            throw FormatException("Directive effect follows application");
        }
        if (!memberIs(effect, "movement_type", movement_.movementType) ||
            !memberIs(effect, "from_bucket", movement_.fromBucket) || !memberIs(effect, "to_bucket", movement_.toBucket)) {
            throw FormatException("Directive movement/buckets differ");
        }
        checkOptionalMembers(effect);
    }

private:
    void enterIdentity(const std::string& identity) {
        if (!identities_.insert(identity).second) {
            throw FormatException("Duplicate directive effect identity");
        }
    }

    static void checkQuantity(std::string_view text) {
        const auto parts = matchDecimal(text, {.integerDigits = 14, .fractionDigits = 6, .noLeadingZero = true});
        if (!parts || Quantity(text).units() <= 0) {
            throw FormatException("Positive bounded directive quantity required");
        }
    }

    static void checkOptionalMembers(const Json& effect) {
        if (givenMember(effect, "unit_cost_snapshot") != nullptr) {
            const std::string cost = stringField(effect, "unit_cost_snapshot");
            if (!matchDecimal(cost, {.integerDigits = 15, .fractionDigits = 4, .noLeadingZero = true})) {
                throw FormatException("Exact bounded cost required");
            }
        }
        if (givenMember(effect, "reason") != nullptr &&
            !hasUnitLength(stringField(effect, "reason"), 1, kMaxReasonUnits)) {
            throw FormatException("Invalid effect reason");
        }
        if (givenMember(effect, "effective_expiry_date") != nullptr) {
            calendarDate(stringField(effect, "effective_expiry_date"));
        }
        if (givenMember(effect, "original_expiry_value") != nullptr &&
            !hasUnitLength(stringField(effect, "original_expiry_value"), 1, kMaxOriginalExpiryUnits)) {
            throw FormatException("Invalid original expiry");
        }
        if (const Json* precision = givenMember(effect, "expiry_precision");
            precision != nullptr && !isOneOf(precision, {"DAY", "MONTH"})) {
            throw FormatException("Invalid expiry precision");
        }
    }

    KindMovement movement_;
    const ProtocolInstant& appliedAt_;
    std::unordered_set<std::string> identities_;
};

}  // namespace

RetailDirectiveApplication::RetailDirectiveApplication(const Json& object, std::string kind)
    : FrozenRecord(object), fields_(read(object, std::move(kind))) {}

void RetailDirectiveApplication::check(const Json& writtenObject, std::string kind) {
    read(writtenObject, std::move(kind));
}

RetailDirectiveApplication::Fields RetailDirectiveApplication::read(const Json& object, std::string kind) {
    receiptFields(object,
                  {"directive_id", "intent_id", "payload_hash", "boundary_id", "expected_retry_count", "business_date",
                   "business_day_opening_id", "applied_at", "outcome", "document", "effects"},
                  {"initial_baseline"});
    if (!isDirectiveKind(kind)) {
        throw FormatException("Unsupported directive kind");
    }
    std::string directiveId = directiveUuid(object, "directive_id");
    const std::string intentId = directiveUuid(object, "intent_id");
    std::string boundaryId = directiveUuid(object, "boundary_id");
    if (directiveId != intentId) {
        throw FormatException("Directive and intent differ");
    }
    std::string payloadHash = directiveHash(object, "payload_hash");
    const int expectedRetryCount = attemptField(object, "expected_retry_count");
    ProtocolInstant appliedAt = directiveInstantField(object, "applied_at");
    objectField(object, "document");
    std::string outcome = stringField(object, "outcome");
    if (!isDirectiveOutcome(outcome) || !outcomeBelongsToKind(outcome, kind)) {
        throw FormatException("Directive outcome does not belong to its owner");
    }

    const auto businessDate = nullableString(object, "business_date");
    const auto openingId = nullableString(object, "business_day_opening_id");
    const bool hasBaseline = object.contains("initial_baseline");
    const bool recordedDay = businessDate && openingId && !hasBaseline;
    const bool initialBaseline = !businessDate && !openingId && hasBaseline;
    if (!recordedDay && !initialBaseline) {
        throw FormatException("Recorded day or explicit initial baseline required");
    }
    if (recordedDay) {
        calendarDate(*businessDate);
        directiveUuid(object, "business_day_opening_id");
    } else {
        checkBaseline(object, appliedAt);
    }

    const Json* effects = findMember(object, "effects");
    const bool applied = outcome == "APPLIED";
    if (effects == nullptr || !effects->is_array() || effects->size() > kMaxEffects ||
        effects->empty() == applied) {
        throw FormatException("Directive outcome/effects mismatch");
    }
    EffectCheck checkEffect(movementOf(kind), appliedAt);
    for (const Json& effect : *effects) {
        checkEffect(effect);
    }
    return Fields{std::move(kind),   std::move(directiveId), std::move(payloadHash), std::move(boundaryId),
                  expectedRetryCount, std::move(appliedAt),   std::move(outcome)};
}

}  // namespace tovera
