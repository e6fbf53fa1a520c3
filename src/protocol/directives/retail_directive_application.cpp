/*
 * Checks the result of carrying out a retail directive against the directive's kind, which the
 * caller passes in. RetailDirectiveApplication::read checks the members, the outcome and the day
 * or baseline, then runs one EffectCheck over all effects. EffectMembers indexes the members of
 * each effect, and EffectCheck compares them with the kind's movement, the application instant and
 * the identities already seen. The constructor keeps the resulting fields, while check() runs the
 * same read and drops them.
 */
#include "protocol/directives/retail_directive_application.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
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

// The last return serves every kind not named above it, so read() must refuse unsupported kinds
// before it calls this.
KindMovement movementOf(std::string_view kind) {
    if (kind == "RECALL") {
        return {"RECALL_QUARANTINE", "AVAILABLE", "QUARANTINE"};
    }
    if (kind == "SUPPLIER_RETURN") {
        return {"SUPPLIER_RETURN_OUT", "QUARANTINE", "OUTSIDE"};
    }
    return {"EXPIRY_OUT", "AVAILABLE", "OUTSIDE"};
}

// APPLIED fits every kind, and the other two outcomes each fit two kinds. DECLINED_BEFORE_COMMIT
// for a RECALL gives false, as does an outcome not listed here.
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
    // A baseline installed at the very instant of application is accepted; only a later one is
    // refused.
    if (directiveInstantField(baseline, "installed_at").compareTo(appliedAt) > 0) {
        throw FormatException("Initial baseline follows application");
    }
}

// The keys of an effect, the required first, in the order the rules write them.
constexpr std::array<std::string_view, 16> kEffectKeys = {
    "line_id",           "movement_id",        "inventory_lot_id", "branch_batch_stock_id",
    "manufacturing_batch_id", "movement_correlation_id", "base_unit_quantity", "occurred_at",
    "movement_type",     "from_bucket",        "to_bucket",        "unit_cost_snapshot",
    "reason",            "effective_expiry_date", "original_expiry_value", "expiry_precision"};
// Splits kEffectKeys into places 0 to 10, which are required, and 11 to 15, which are optional. A
// key moved across that border changes whether it is required.
constexpr std::size_t kRequiredEffectKeys = 11;

// Each value is an index into both kEffectKeys and members_, so the enumerators must stay in the
// order of the key array. A new key needs its place in both lists, and a required one also raises
// kRequiredEffectKeys.
enum EffectKey : std::size_t {
    lineId,
    movementId,
    inventoryLotId,
    branchBatchStockId,
    manufacturingBatchId,
    movementCorrelationId,
    baseUnitQuantity,
    occurredAt,
    movementType,
    fromBucket,
    toBucket,
    unitCostSnapshot,
    reason,
    effectiveExpiryDate,
    originalExpiryValue,
    expiryPrecision,
};

// An effect's members by key, found in one pass over them: each is looked for
// at the place after the one before it first, which is where the rules write it.
class EffectMembers {
public:
    // Expects an object, which EffectCheck tests first. The stored pointers lead into the effect,
    // so it must outlive this index.
    explicit EffectMembers(const Json& effect) {
        std::size_t next = 0;
        std::size_t required = 0;
        for (const auto& [key, value] : effect.get_ref<const Json::object_t&>()) {
            // After line_id at place 0, next is 1, so a movement_id that follows is found with one
            // comparison. A key out of turn costs a search but is still accepted.
            const std::size_t at = placeOf(key, next);
            if (at == kEffectKeys.size()) refuse(effect);
            // A required place counts only the first time it is filled, so a repeated key could
            // not make up for a missing one.
            if (at < kRequiredEffectKeys && members_[at] == nullptr) ++required;
            members_[at] = &value;
            next = at + 1;
        }
        if (required != kRequiredEffectKeys) refuse(effect);
    }

    const Json* operator[](EffectKey key) const { return members_[key]; }
    const std::string& uuid(EffectKey key) const { return directiveUuidValue(members_[key], kEffectKeys[key]); }
    const std::string& text(EffectKey key) const { return stringValue(members_[key], kEffectKeys[key]); }
    // Treats an explicit null like a missing member, which lets the optional members be written as
    // null.
    const Json* given(EffectKey key) const {
        return members_[key] != nullptr && !members_[key]->is_null() ? members_[key] : nullptr;
    }
    bool is(EffectKey key, std::string_view text) const {
        return members_[key] != nullptr && members_[key]->is_string() &&
               members_[key]->get_ref<const std::string&>() == text;
    }

private:
    static std::size_t placeOf(const std::string& key, std::size_t next) {
        if (next < kEffectKeys.size() && kEffectKeys[next] == key) return next;
        // For an unknown key the search ends at the array's end, giving 16, the size that the
        // constructor tests for.
        return static_cast<std::size_t>(std::find(kEffectKeys.begin(), kEffectKeys.end(), key) - kEffectKeys.begin());
    }

    // As the receipt's field check refuses it.
    [[noreturn]] static void refuse(const Json& effect) {
        // Runs the shared field check again so that the error is the one it raises. The
        // logic_error is reached only if that check accepts members this class refused.
        const std::span<const std::string_view> keys(kEffectKeys);
        receiptFields(effect, keys.first(kRequiredEffectKeys), keys.subspan(kRequiredEffectKeys));
        throw std::logic_error("effect members differ from the receipt's field check");
    }

    std::array<const Json*, kEffectKeys.size()> members_{};
};

// One effect object, its identities entered into the application's one set.
class EffectCheck {
public:
    // Keeps a reference to appliedAt, so the instant must stay alive and unmoved while effects are
    // being checked.
    EffectCheck(const KindMovement& movement, const ProtocolInstant& appliedAt)
        : movement_(movement), appliedAt_(appliedAt) {}

    // The effect is part of the application, which outlives the check.
    void operator()(const Json& effect) {
        if (!effect.is_object()) {
            throw FormatException("Invalid directive effect");
        }
        const EffectMembers members(effect);
        // This local hides the enumerator of the same name, hence the qualified EffectKey here and
        // below.
        const std::string& lineId = members.uuid(EffectKey::lineId);
        for (const EffectKey key : {inventoryLotId, branchBatchStockId, manufacturingBatchId}) {
            members.uuid(key);
        }
        const std::string& movementId = members.uuid(EffectKey::movementId);
        members.uuid(EffectKey::movementCorrelationId);
        // Line and movement IDs share one set, so a movement ID may not equal its own line ID or
        // any earlier ID of either sort. Lot, stock, batch and correlation IDs are not entered and
        // may repeat between effects.
        enterIdentity(lineId);
        enterIdentity(movementId);
        checkQuantity(members.text(EffectKey::baseUnitQuantity));
        checkOccurredAt(members.text(EffectKey::occurredAt));
        if (!members.is(EffectKey::movementType, movement_.movementType) ||
            !members.is(EffectKey::fromBucket, movement_.fromBucket) ||
            !members.is(EffectKey::toBucket, movement_.toBucket)) {
            throw FormatException("Directive movement/buckets differ");
        }
        checkOptionalMembers(members);
    }

private:
    // insert reports false when the identity is already there, so one lookup both tests and
    // records it. The set holds views, not copies.
    void enterIdentity(std::string_view identity) {
        if (!identities_.insert(identity).second) {
            throw FormatException("Duplicate directive effect identity");
        }
    }

    // Every digit is read by the form, so the quantity is positive when any of them is not zero.
    static void checkQuantity(std::string_view text) {
        const auto parts = matchDecimal(text, {.integerDigits = 14, .fractionDigits = 6, .noLeadingZero = true});
        // Looks at the digits themselves, so no conversion can round a small quantity away:
        // integer part 0 with fraction 000001 passes, and 0 with 000000 is refused.
        const auto nonZero = [](std::string_view digits) { return digits.find_first_not_of('0') != std::string_view::npos; };
        if (!parts || !(nonZero(parts->integerDigits) || nonZero(parts->fractionDigits))) {
            throw FormatException("Positive bounded directive quantity required");
        }
    }

    // The effects of one application share their instant: a text read once is not read again.
    void checkOccurredAt(std::string_view text) {
        // The optional starts empty and then equals no text, so the first effect is always parsed.
        // A text is remembered only after it has passed.
        if (text == checkedOccurredAt_) return;
        if (directiveInstant(text).compareTo(appliedAt_) > 0) {
            throw FormatException("Directive effect follows application");
        }
        checkedOccurredAt_ = text;
    }

    static void checkOptionalMembers(const EffectMembers& members) {
        // Each optional member is checked only when it is present and not null. Unlike the
        // quantity, a cost of zero is not refused here, since only its decimal form is tested.
        if (members.given(EffectKey::unitCostSnapshot) != nullptr) {
            const std::string& cost = members.text(EffectKey::unitCostSnapshot);
            if (!matchDecimal(cost, {.integerDigits = 15, .fractionDigits = 4, .noLeadingZero = true})) {
                throw FormatException("Exact bounded cost required");
            }
        }
        if (members.given(EffectKey::reason) != nullptr &&
            !hasUnitLength(members.text(EffectKey::reason), 1, kMaxReasonUnits)) {
            throw FormatException("Invalid effect reason");
        }
        if (members.given(EffectKey::effectiveExpiryDate) != nullptr) {
            calendarDate(members.text(EffectKey::effectiveExpiryDate));
        }
        if (members.given(EffectKey::originalExpiryValue) != nullptr &&
            !hasUnitLength(members.text(EffectKey::originalExpiryValue), 1, kMaxOriginalExpiryUnits)) {
            throw FormatException("Invalid original expiry");
        }
        if (const Json* precision = members.given(EffectKey::expiryPrecision);
            precision != nullptr && !isOneOf(precision, {"DAY", "MONTH"})) {
            throw FormatException("Invalid expiry precision");
        }
    }

    KindMovement movement_;
    const ProtocolInstant& appliedAt_;
    std::unordered_set<std::string_view> identities_;
    std::optional<std::string_view> checkedOccurredAt_;
};

}  // namespace

RetailDirectiveApplication::RetailDirectiveApplication(const Json& object, std::string kind)
    : FrozenRecord(object), fields_(read(object, std::move(kind))) {}

// Runs the same read as the constructor but builds no record; the fields are dropped and only a
// thrown exception tells the caller of a refusal.
void RetailDirectiveApplication::check(const Json& writtenObject, std::string kind) {
    read(writtenObject, std::move(kind));
}

RetailDirectiveApplication::Fields RetailDirectiveApplication::read(const Json& object, std::string kind) {
    receiptFields(object,
                  {"directive_id", "intent_id", "payload_hash", "boundary_id", "expected_retry_count", "business_date",
                   "business_day_opening_id", "applied_at", "outcome", "document", "effects"},
                  {"initial_baseline"});
    // Must come before outcomeBelongsToKind and movementOf, which take the kind as already
    // supported.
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
    // Tests for the key alone, so an initial_baseline that is null still counts as present and
    // rules out a recorded day.
    const bool hasBaseline = object.contains("initial_baseline");
    // Exactly one of two forms is allowed: date and opening ID without a baseline, or a baseline
    // without either. A date with no opening ID fits neither and is refused.
    const bool recordedDay = businessDate && openingId && !hasBaseline;
    const bool initialBaseline = !businessDate && !openingId && hasBaseline;
    if (!recordedDay && !initialBaseline) {
        throw FormatException("Recorded day or explicit initial baseline required");
    }
    if (recordedDay) {
        calendarDate(*businessDate);
        // The opening ID was read above only as nullable text; this second read checks its form.
        directiveUuid(object, "business_day_opening_id");
    } else {
        checkBaseline(object, appliedAt);
    }

    const Json* effects = findMember(object, "effects");
    const bool applied = outcome == "APPLIED";
    // The last test refuses both mismatches at once: APPLIED with no effects, and any other
    // outcome with some. APPLIED therefore needs 1 to 1000 effects, and the others need an array
    // that is present but empty.
    if (effects == nullptr || !effects->is_array() || effects->size() > kMaxEffects ||
        effects->empty() == applied) {
        throw FormatException("Directive outcome/effects mismatch");
    }
    // One check serves the whole loop, so duplicate identities are found across effects and not
    // just within one.
    EffectCheck checkEffect(movementOf(kind), appliedAt);
    for (const Json& effect : *effects) {
        checkEffect(effect);
    }
    // appliedAt is moved only now, after the last effect, because checkEffect refers to it.
    return Fields{std::move(kind),   std::move(directiveId), std::move(payloadHash), std::move(boundaryId),
                  expectedRetryCount, std::move(appliedAt),   std::move(outcome)};
}

}  // namespace tovera
