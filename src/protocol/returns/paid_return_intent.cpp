/*
 * Checks the JSON of a paid return while the intent is being built, so an intent that exists has
 * passed all the rules below. The check goes from the whole return to its lines and from each line
 * to its allocations. Two things travel down with it: whether the goods are written off, decided
 * by the return note, and one set of identities that catches an id used twice at any level. Ids
 * that point to the original sale are kept in separate sets. The hash of the checked record is
 * what the service's answers are compared with.
 */
#include "protocol/returns/paid_return_intent.h"

#include <string_view>
#include <unordered_set>

#include "protocol/core/business_days.h"
#include "protocol/core/members.h"
#include "protocol/core/failures.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

// All four limits are inclusive. The allocation limit holds for each line, not for the whole
// return.
constexpr std::size_t kMaxLines = 1000;
constexpr std::size_t kMaxAllocations = 1000;
constexpr std::size_t kMaxSplitEntries = 100;
constexpr std::size_t kMaxNoteUnits = 500;

// The identities of the records the return writes: none may be written twice.
class EffectIdentities {
public:
    // insert reports false when the id is already there. The caller supplies the message because
    // one set serves records of different kinds.
    void enter(const std::string& id, const char* reusedMessage) {
        if (!ids_.insert(id).second) {
            throw FormatException(reusedMessage);
        }
    }

private:
    std::unordered_set<std::string> ids_;
};

// The two members come together or not at all. Presence is what counts here, so a refund_to that
// is present but null still has to get past the value check and fails there.
void checkAccountPart(const Json& intent) {
    const bool refundTo = findMember(intent, "refund_to") != nullptr;
    if (refundTo != (findMember(intent, "account_amount") != nullptr)) {
        throw FormatException("Refund to the account needs its amount");
    }
    if (!refundTo) {
        return;
    }
    if (!isOneOf(findMember(intent, "refund_to"), {"ACCOUNT"})) {
        throw FormatException("Refund to the account needs its amount");
    }
    // An account part of zero is refused; a return that puts nothing on the account leaves both
    // members out.
    if (receiptMoney(intent, "account_amount").units().is_zero()) {
        throw FormatException("Refund to the account needs its amount");
    }
}

// True when the returned goods are written off again (the pack is not sealed).
bool checkReturnNote(const Json& intent) {
    // Without a note the goods count as sealed, so no write-off movement is expected further down.
    if (givenMember(intent, "return_note") == nullptr) {
        return false;
    }
    const Json& note = *findMember(intent, "return_note");
    if (!note.is_object()) {
        throw FormatException("Return note object required");
    }
    receiptFields(note, {"reason", "pack"}, {"note"});
    const Json* pack = findMember(note, "pack");
    bool supported = isOneOf(findMember(note, "reason"),
                                {"WRONG_MEDICINE", "DOCTOR_CHANGED", "NOT_NEEDED", "SIDE_EFFECTS", "OTHER"}) &&
                     isOneOf(pack, {"SEALED", "OPENED", "DAMAGED"});
    // The text is optional, but when present it must be a non-blank string. Length is counted in
    // UTF-16 units, so a character outside the basic plane, such as most emoji, uses two of the
    // 500.
    if (const Json* text = findMember(note, "note"); text != nullptr) {
        supported = supported && text->is_string() && !isBlank(text->get_ref<const std::string&>()) &&
                    utf16Length(text->get_ref<const std::string&>()) <= kMaxNoteUnits;
    }
    if (!supported) {
        throw FormatException("Supported return reason and pack required");
    }
    // Reading pack as a string is sound only after the test above, which lets through just the
    // three known words. OPENED and DAMAGED give true.
    return pack->get_ref<const std::string&>() != "SEALED";
}

// A value equal to another as JSON, type included (1 never equals "1").
bool sameJson(const Json& left, const Json& right) { return left.type() == right.type() && left == right; }

void checkRefundSplit(const Json& intent) {
    const Json* split = findMember(intent, "refund_split");
    if (split == nullptr || split->is_null()) {
        return;
    }
    // An absent or null split has already returned; one that is given needs 1 to 100 entries.
    if (!split->is_array() || split->empty() || split->size() > kMaxSplitEntries) {
        throw FormatException("Refund split required");
    }
    // The first entry must carry the refund's own id. checkIntent depends on this when it skips
    // that entry while collecting identities. A null first entry is not stopped by the type test,
    // but the loop below refuses it at the latest.
    const Json& first = split->front();
    if (!first.is_object() && !first.is_null()) {
        throw TypeError("Refund split entry must be an object");
    }
    const Json* firstId = findMember(first, "id");
    if (!sameJson(firstId == nullptr ? Json() : *firstId, intent.at("refund_id"))) {
        throw FormatException("Refund split required");
    }
    for (const Json& entry : *split) {
        if (!entry.is_object()) {
            throw FormatException("Refund split object required");
        }
        receiptFields(entry, {"id", "payment_id", "amount"});
        receiptUuid(entry, "id");
        receiptUuid(entry, "payment_id");
        receiptMoney(entry, "amount");
    }
}

// The caller has made sure the member exists, so it is dereferenced directly.
void checkRecallCompanion(const Json& allocation, const Quantity& baseQuantity, EffectIdentities& effects) {
    const Json& companion = *findMember(allocation, "recall_companion");
    if (!companion.is_object()) {
        throw FormatException("Expected object recall_companion");
    }
    receiptFields(companion, {"recall_id", "line_id", "movement_id", "origin_recall_id", "quantity"});
    // These three ids join the shared set and may not occur elsewhere in the return. The
    // origin_recall_id below is only checked for form, so several companions may name the same
    // one.
    for (const std::string_view key : {"recall_id", "line_id", "movement_id"}) {
        effects.enter(receiptUuid(companion, key), "Return Recall identity reused");
    }
    receiptUuid(companion, "origin_recall_id");
    // The companion covers the whole allocation: if 10 base units come back, its quantity must be
    // 10 as well.
    if (receiptQuantity(companion, "quantity", true).units() != baseQuantity.units()) {
        throw FormatException("Return Recall restoration quantity differs");
    }
}

void checkAllocation(const Json& allocation, bool writeOff, std::unordered_set<std::string>& saleAllocations,
                     EffectIdentities& effects) {
    if (!allocation.is_object()) {
        throw FormatException("Return allocation object required");
    }
    receiptFields(allocation,
                  {"id", "sale_allocation_id", "inventory_lot_id", "branch_batch_stock_id", "movement_id",
                   "base_unit_quantity"},
                  {"recall_companion", "write_off_movement_id"});
    const bool companion = (findMember(allocation, "recall_companion") != nullptr);
    const bool writeOffMovement = (findMember(allocation, "write_off_movement_id") != nullptr);
    // A write-off movement is required exactly when the pack is not sealed and there is no recall
    // companion. An opened pack without a companion needs one; an opened pack with a companion, or
    // a sealed pack, must not have one.
    if (writeOffMovement != (writeOff && !companion)) {
        throw FormatException("Return write-off movement differs");
    }
    if (writeOffMovement) {
        effects.enter(receiptUuid(allocation, "write_off_movement_id"), "Return write-off movement differs");
    }
    effects.enter(receiptUuid(allocation, "id"), "Return movement identity reused");
    effects.enter(receiptUuid(allocation, "movement_id"), "Return movement identity reused");
    // The original allocation is a reference, so it goes into the line's own set and not among the
    // written identities. The same holds for the lot and stock ids below, which may repeat.
    if (!saleAllocations.insert(receiptUuid(allocation, "sale_allocation_id")).second) {
        throw FormatException("Repeated original sale allocation");
    }
    receiptUuid(allocation, "inventory_lot_id");
    receiptUuid(allocation, "branch_batch_stock_id");
    const Quantity baseQuantity = receiptQuantity(allocation, "base_unit_quantity", true);
    if (companion) {
        checkRecallCompanion(allocation, baseQuantity, effects);
    }
}

void checkLine(const Json& line, bool writeOff, std::unordered_set<std::string>& saleLines,
               EffectIdentities& effects) {
    if (!line.is_object()) {
        throw FormatException("Return line object required");
    }
    receiptFields(line, {"id", "original_order_line_id", "sale_quantity", "allocations"}, {"refund_amount"});
    effects.enter(receiptUuid(line, "id"), "Repeated original return line");
    // An original line may appear once in the whole return. Three units from one sale line
    // therefore go into one return line with quantity 3, not into several lines.
    if (!saleLines.insert(receiptUuid(line, "original_order_line_id")).second) {
        throw FormatException("Repeated original return line");
    }
    receiptQuantity(line, "sale_quantity", true);
    if ((findMember(line, "refund_amount") != nullptr)) {
        receiptMoney(line, "refund_amount");
    }
    const Json* allocations = findMember(line, "allocations");
    // The pointer is used without a null test because receiptFields above lists allocations as
    // required.
    if (!allocations->is_array() || allocations->empty() || allocations->size() > kMaxAllocations) {
        throw FormatException("Original allocation restoration required");
    }
    // Created anew for each line, so repeats of an original allocation are looked for within one
    // line only, while effects spans all lines.
    std::unordered_set<std::string> saleAllocations;
    for (const Json& allocation : *allocations) {
        checkAllocation(allocation, writeOff, saleAllocations, effects);
    }
}

void checkIntent(const Json& intent) {
    // Must come first: later steps read required members directly and count on their presence.
    receiptFields(intent,
                  {"id", "return_id", "event_id", "original_order_id", "created_by_user_id",
                   "originating_terminal_id", "business_date", "business_day_opening_id", "refund_method",
                   "refund_id", "correlation_id", "lines"},
                  {"refund_split", "return_note", "refund_to", "account_amount"});
    checkAccountPart(intent);
    const bool writeOff = checkReturnNote(intent);
    for (const std::string_view key : {"id", "return_id", "event_id", "original_order_id", "created_by_user_id",
                                       "originating_terminal_id", "business_day_opening_id", "correlation_id"}) {
        receiptUuid(intent, key);
    }
    // Called for its check alone; the result is not used.
    calendarDate(stringField(intent, "business_date"));
    const Json* method = findMember(intent, "refund_method");
    if (!isOneOf(method, {"CASH", "CARD", "ORDER_PAYMENTS"})) {
        throw FormatException("Supported original refund method required");
    }
    const bool split = findMember(intent, "refund_split") != nullptr;
    // ORDER_PAYMENTS without the refund_split member is refused, and so is CASH or CARD with it.
    if ((method->get_ref<const std::string&>() == "ORDER_PAYMENTS") != split) {
        throw FormatException("Refund split goes with ORDER_PAYMENTS");
    }
    checkRefundSplit(intent);
    const std::optional<std::string> refundId = optionalOf(intent, "refund_id", receiptUuid);

    // One set for the whole return, so a movement id in a late line that equals the return_id or
    // an earlier line's id is caught. Of the ids checked above, those of the order, user, terminal
    // and day opening are left out because they are references.
    EffectIdentities effects;
    for (const std::string_view key : {"id", "return_id", "event_id", "correlation_id"}) {
        effects.enter(intent.at(key).get<std::string>(), "Paid-return effect identity reused");
    }
    if (refundId) {
        effects.enter(*refundId, "Paid-return effect identity reused");
    }
    if (givenMember(intent, "refund_split") != nullptr) {
        const Json& split = intent.at("refund_split");
        // Starts at 1 because the first entry's id equals refund_id, which was just entered;
        // starting at 0 would refuse a valid split. With refund_id A and entries A and B, A is
        // entered once and then B.
        for (std::size_t at = 1; at < split.size(); ++at) {
            effects.enter(split[at].at("id").get<std::string>(), "Paid-return effect identity reused");
        }
    }

    const Json* lines = findMember(intent, "lines");
    if (!lines->is_array() || lines->empty() || lines->size() > kMaxLines) {
        throw FormatException("Paid-return lines required");
    }
    // Shared by all lines, unlike the allocation set in checkLine.
    std::unordered_set<std::string> saleLines;
    for (const Json& line : *lines) {
        checkLine(line, writeOff, saleLines, effects);
    }
}

}  // namespace

// Checks the frozen record, not the caller's object, so the rules hold for what is kept. A failed
// check throws and no intent comes into being.
PaidReturnIntent::PaidReturnIntent(const Json& object) : FrozenRecord(object) { checkIntent(toJson()); }

// Returns copies, as the parsed record is local to this call. The array is known to hold at least
// one line.
std::vector<Json> PaidReturnIntent::lines() const {
    const Json intent = toJson();
    const Json& lines = intent.at("lines");
    return {lines.begin(), lines.end()};
}

// Computed from the record on each call. Preparations and authorizations must state this same
// value to be accepted, so a change to the canonical form would make them fail to match.
std::string PaidReturnIntent::hash() const { return WireJson::canonicalHash(toJson()); }

}  // namespace tovera
