/*
 * Decides whether an expired lot may be written off, turns that into at most one stock effect, and
 * later checks the service's answer and the checkpoint's rows against it. A directive's payload is
 * checked on its own text first; `lots` then ties it to catalogue rows, and `plan` takes the one
 * lot picked there and settles quantity and outcome. `requireResult` and `rootsIncorporated` read
 * back the document and effects that `plan` produced. The manual flag is the sole state: it
 * switches between sweeping all that is available and writing off a fixed quantity.
 */
#include "main_runtime/directives/expiry_directive_rules.h"

#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/write/installed_rows.h"
#include "main_runtime/write/main_clock.h"
#include "protocol/core/business_days.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/directives/directive_fields.h"
#include "protocol/directives/directive_recovery.h"
#include "protocol/receiving/lot_expiry.h"

namespace tovera {
namespace {

constexpr const char* kNoExpiry = "Stock with no expiry date cannot be written off as expired.";

void requireEpisode(bool holds) {
    if (!holds) throw FormatException("Original expiry episode manifest required");
}

void requireFixedManual(bool holds) {
    if (!holds) throw FormatException("Original fixed manual expiry required");
}

}  // namespace

// Keeps the installed rows whose id is the scope's pharmacy. None or several is a state error, so
// no date is worked out from a missing or ambiguous time configuration.
MainPharmacyClock installedPharmacyClock(const DirectiveStore& store) {
    std::vector<Json> pharmacies;
    for (const Json& row : installedRows(store.transaction.connection(), "identity.pharmacies")) {
        if (memberIs(row, "id", store.scope().pharmacyId())) pharmacies.push_back(row);
    }
    if (pharmacies.size() != 1) throw StateError("Installed pharmacy time configuration required");
    return MainPharmacyClock(pharmacies.front());
}

// The sweep key carries the directive id, so two sweeps of one lot get different keys, while two
// manual directives for the same lot and date share one. For lot L, date E and directive D, manual
// gives EXPIRY:L:E and a sweep gives EXPIRY:L:E:EPISODE:D.
std::string ExpiryDirectiveRules::expiryKey(const Json& payload, const std::string& directiveId) const {
    std::string key = "EXPIRY:" + stringField(payload, "inventory_lot_id") + ":" +
                      stringField(payload, "effective_expiry_date");
    return manual_ ? key : key + ":EPISODE:" + directiveId;
}

void ExpiryDirectiveRules::validate(const RetailDirectiveRecovery& recovery) const {
    const Json intent = recovery.intent();
    const Json& payload = objectField(intent, "payload");
    std::vector<std::string_view> keys{"inventory_lot_id",      "branch_batch_stock_id", "manufacturing_batch_id",
                                       "effective_expiry_date", "expiry_precision",      "original_expiry_value",
                                       "eligibility_date",      "prior_intent_id",       "prior_write_off_id",
                                       "trigger_movement_id"};
    // The list of payload members differs by kind: a sweep has no quantity or key to state in
    // advance, because `plan` works both out at execution.
    if (manual_) {
        keys.push_back("base_unit_quantity");
        keys.push_back("expiry_key");
    }
    receiptFields(payload, keys);
    for (const char* key : {"inventory_lot_id", "branch_batch_stock_id", "manufacturing_batch_id"}) {
        directiveUuid(payload, key);
    }
    // These three may be null or absent; when one is given, it has to pass the same check as the
    // ids above.
    for (const char* key : {"prior_intent_id", "prior_write_off_id", "trigger_movement_id"}) {
        if (!memberOrNull(payload, key).is_null()) directiveUuid(payload, key);
    }
    // Tested ahead of the date parsing, so that stock without an expiry date fails with its own
    // message and not with one about an unreadable field.
    if (memberIs(payload, "expiry_precision", "NONE") || memberOrNull(payload, "effective_expiry_date").is_null()) {
        throw FormatException(kNoExpiry);
    }
    const std::string effective = calendarDate(stringField(payload, "effective_expiry_date"));
    const std::string eligibility = calendarDate(stringField(payload, "eligibility_date"));
    const Json& original = memberOrNull(payload, "original_expiry_value");
    // The dates are compared as text, which orders them correctly as long as both are in a
    // fixed-width, year-first form. Equal dates pass, so a lot is eligible on its expiry date
    // itself.
    requireEpisode(effective <= eligibility);
    requireEpisode(memberIs(payload, "expiry_precision", "DAY") || memberIs(payload, "expiry_precision", "MONTH"));
    requireEpisode(original.is_string() && !original.get<std::string>().empty());
    // An episode that follows an earlier intent has to name the movement that triggered it. The
    // reverse is not asked: a trigger without a prior intent passes.
    requireEpisode(memberOrNull(payload, "prior_intent_id").is_null() ||
                   !memberOrNull(payload, "trigger_movement_id").is_null());
    if (!manual_) return;
    const std::string quantity = stringField(payload, "base_unit_quantity");
    requireFixedManual(!memberOrNull(intent, "requested_by_user_id").is_null());
    // The form is checked before a Quantity is built from the text. That form admits zero, which
    // the second half refuses.
    requireFixedManual(isDirectiveQuantity(quantity) && Quantity(quantity).units() > 0);
    // The stated key has to equal the one derived from the payload's own lot and date; the
    // directive id passed here does not enter a manual key.
    requireFixedManual(memberIs(payload, "expiry_key", expiryKey(payload, recovery.id())));
    requireFixedManual(memberOrNull(payload, "prior_intent_id").is_null() &&
                       memberOrNull(payload, "prior_write_off_id").is_null());
}

// Looks up the payload's stock, batch and lot in the transaction's catalogue, requires them to
// agree with each other and with the payload, and returns the one lot to act on with all lots of
// its stock.
DirectiveLots ExpiryDirectiveRules::lots(const DirectiveStore& store, const Json& payload) const {
    const SaleCatalogueSnapshot& snapshot = store.catalogue();
    const std::vector<Json> stocks =
        recordsWithId(snapshot, "inventory.branch_batch_stocks", payload.at("branch_batch_stock_id"));
    const std::vector<Json> batches =
        recordsWithId(snapshot, "catalog.manufacturing_batches", payload.at("manufacturing_batch_id"));
    const std::vector<Json> lotRows = recordsWithId(snapshot, "inventory.inventory_lots", payload.at("inventory_lot_id"));
    // A single lot row without an expiry date gets the specific message. No row or several rows
    // fall through to the general check below.
    if (lotRows.size() == 1 && !LotExpiry::read(lotRows.front()).effectiveDate()) throw StateError(kNoExpiry);
    const MainStoreScope& scope = store.scope();
    const auto sameAsPayload = [&payload](const Json& row, const char* key) {
        return memberOrNull(row, key) == memberOrNull(payload, key);
    };
    // The size tests must stay first: `&&` stops there, and `front()` on an empty vector is
    // undefined. The expiry members are compared as well, so a lot whose expiry data no longer
    // matches the directive is refused.
    const bool scoped =
        stocks.size() == 1 && batches.size() == 1 && lotRows.size() == 1 &&
        memberIs(stocks.front(), "pharmacy_id", scope.pharmacyId()) &&
        memberIs(stocks.front(), "branch_id", scope.branchId()) &&
        sameAsPayload(stocks.front(), "manufacturing_batch_id") &&
        sameAsPayload(lotRows.front(), "branch_batch_stock_id") &&
        sameAsPayload(lotRows.front(), "effective_expiry_date") && sameAsPayload(lotRows.front(), "expiry_precision") &&
        sameAsPayload(lotRows.front(), "original_expiry_value");
    if (!scoped) throw StateError("Expiry lot scope or immutable expiry metadata differs");
    requireInitializedItem(store, snapshot, batches.front(), "Expiry");
    const std::string lotId = payload.at("inventory_lot_id").get<std::string>();
    DirectiveLotsGathering lots;
    // If the stock's lots do not include the payload's lot, nothing is picked and none of them
    // join; `plan` then refuses the empty list.
    lots.add(stockLots(store, stringField(payload, "branch_batch_stock_id")),
             [&lotId](const FefoLot& lot) { return lot.lotId() == lotId; });
    return std::move(lots).ordered();
}

// Fills the document before choosing between its three endings (declined, no effect, one effect),
// so each of them carries the key and the execution date.
DirectivePlan ExpiryDirectiveRules::plan(const DirectiveStore& store, const ProtocolInstant& instant,
                                         const std::string& directiveId, const DirectiveEffectIds& effectIds,
                                         const std::vector<FefoLot>& lots, Json payload) const {
    if (lots.size() != 1) throw StateError("Expiry requires its one original lot");
    const FefoLot& lot = lots.front();
    const MainPharmacyClock clock = installedPharmacyClock(store);
    // The two dates serve different ends: the business date is recorded as the execution date,
    // while the calendar date decides below whether the lot has expired.
    const std::string businessDate = clock.businessDate(instant);
    const std::string today = clock.calendarDate(instant);
    if (stringField(payload, "effective_expiry_date") > today) {
        throw StateError("Expiry lot is not expired at its execution instant");
    }
    const Quantity available = lot.available();
    // Without this check a sweep would take the negative balance as its quantity.
    if (available.units() < 0) throw StateError("Expiry AVAILABLE projection is negative");
    const Quantity quantity = manual_ ? Quantity(stringField(payload, "base_unit_quantity")) : available;

    DirectivePlan plan;
    // A copy: the effect below reads the payload too.
    plan.document = payload;
    plan.document["expiry_key"] = expiryKey(payload, directiveId);
    plan.document["execution_eligibility_date"] = businessDate;
    // A request is met in full or not at all: 5 requested with 3 available declines and records 3,
    // while 5 with 5 goes on. `requireResult` later compares that recorded figure with the
    // service's.
    if (manual_ && quantity.units() > available.units()) {
        plan.document["decline_reason"] = "INSUFFICIENT_AVAILABLE";
        plan.document["available_quantity"] = available.toWire();
        plan.outcome = "DECLINED_BEFORE_COMMIT";
        return plan;
    }
    // Reached by a sweep of a lot with nothing available; a manual zero is refused in `validate`.
    if (quantity.units().is_zero()) {
        plan.outcome = "NO_STOCK_EFFECT";
        return plan;
    }
    // Asked for after the two endings without an effect, since the lookup fails when no ids were
    // retained for the lot.
    const Json identity = effectIds(lot.lotId());
    // The line id also serves as the correlation id, and the feed owner's `movementOf` expects it
    // there for expiry movements.
    Json effect = directiveEffect(identity, lot, stringField(payload, "manufacturing_batch_id"),
                                  stringField(identity, "line_id"), quantity, instant, "EXPIRY_OUT", "AVAILABLE",
                                  "OUTSIDE");
    addEffectMember(effect, "unit_cost_snapshot", lot.cost().toWire());
    for (const char* key : {"effective_expiry_date", "expiry_precision", "original_expiry_value"}) {
        addEffectMember(effect, key, payload.at(key));
    }
    plan.effects.push_back(std::move(effect));
    plan.outcome = "APPLIED";
    return plan;
}

void ExpiryDirectiveRules::requireResult(const Json& serverResult, const Json& localResult,
                                         const Json& application) const {
    const Json& document = objectField(application, "document");
    const Json& effects = listField(application, "effects");
    // Both id lists are compared as canonical text, so count and order matter. With no effects the
    // service has to send empty lists; a missing member reads as null and differs.
    bool same = memberOrNull(serverResult, "expiry_key") == memberOrNull(document, "expiry_key") &&
                WireJson::canonical(memberOrNull(serverResult, "write_off_ids")) ==
                    canonicalTexts(effectTexts(effects, "line_id")) &&
                WireJson::canonical(memberOrNull(serverResult, "movement_ids")) ==
                    canonicalTexts(effectTexts(effects, "movement_id"));
    if (same && manual_) {
        const Json& requested = memberOrNull(serverResult, "requested_quantity");
        const Json& available = memberOrNull(serverResult, "available_quantity");
        // The text tests come first because `sameQuantityMember` throws on a non-text member, and
        // here that should end in the common message. The available quantity is compared for a
        // decline alone, the one case in which the document holds it.
        same = requested.is_string() && available.is_string() &&
               sameQuantityMember(serverResult, "requested_quantity",
                                  memberOrNull(objectField(localResult, "manifest"), "base_unit_quantity")) &&
               (!memberIs(application, "outcome", "DECLINED_BEFORE_COMMIT") ||
                sameQuantityMember(serverResult, "available_quantity", memberOrNull(document, "available_quantity")));
    }
    if (!same) throw FormatException("Expiry owner result differs from original key/effects");
}

bool ExpiryDirectiveRules::rootsIncorporated(const Json&, const Json& application, const DirectiveRowsByKind& rows,
                                             const MainStoreScope&) const {
    const Json& document = objectField(application, "document");
    // Without effects the loop does not run and the application counts as incorporated at once. A
    // write-off not found as exactly one row means "not yet", while a found row that differs is an
    // error.
    for (const Json& effect : listField(application, "effects")) {
        const std::vector<Json> writeOffs = rowsWhere(rows, "inventory.expiry_write_offs", "id", effect.at("line_id"));
        if (writeOffs.size() != 1) return false;
        const Json& row = writeOffs.front();
        // Compared outside the chain below, so a row whose quantity is not text fails even when
        // another member already differs.
        const bool quantitySame = sameQuantityMember(row, "base_unit_quantity", effect.at("base_unit_quantity"));
        const bool same = memberOrNull(row, "inventory_lot_id") == effect.at("inventory_lot_id") &&
                          memberOrNull(row, "expiry_key") == memberOrNull(document, "expiry_key") &&
                          memberOrNull(row, "stock_movement_id") == effect.at("movement_id") &&
                          memberOrNull(row, "effective_business_date") ==
                              memberOrNull(document, "execution_eligibility_date") &&
                          quantitySame;
        if (!same) throw StateError("Checkpoint expiry write-off differs");
    }
    return true;
}

}  // namespace tovera
