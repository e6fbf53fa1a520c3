/*
 * Reads call-centre orders from JSON into checked records and compares one order intent with
 * another. Each record is read in its constructor, so an object that exists has passed its checks,
 * and bad input ends in a FormatException. A view holds a whole intent, which holds its lines and,
 * if given, its insurance; building the outer record therefore checks the inner ones. The view
 * then ties its own ids to those of the intent and lets its state decide which decision and order
 * members must be present.
 */
#include "protocol/sales/call_center_order.h"

#include "protocol/core/members.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "protocol/core/business_days.h"
#include "protocol/sales/counter_order_view.h"
#include "protocol/core/failures.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

constexpr std::size_t kMaxLines = 1000;
constexpr DecimalForm kQuantityForm{.integerDigits = 14, .fractionDigits = 6, .noLeadingZero = true};

// Exactly these keys: as many members as keys, and every key among them.
void callCenterKeys(const Json& object, const std::vector<std::string_view>& keys) {
    // The listed keys must be distinct. With a key listed twice, the expected count would be one
    // too high and an unknown member could fill the gap.
    const bool exact = object.is_object() && object.size() == keys.size() &&
                       std::all_of(keys.begin(), keys.end(), [&](std::string_view key) { return object.contains(key); });
    if (!exact) {
        throw FormatException("Exact Call Center request fields required");
    }
}

// "0" to "99" with up to two decimals, or 100 with only zero decimals.
bool isCopayPercent(std::string_view text) {
    const std::optional<DecimalParts> parts = matchDecimal(text, {.integerDigits = 3, .fractionDigits = 2});
    if (!parts) {
        return false;
    }
    // A whole part of one or two digits cannot pass 99.99, so it needs no further test. Of the
    // three-digit ones "100" and "100.00" pass, while "100.01" and "101" do not.
    if (parts->integerDigits.size() < 3) {
        return true;
    }
    return parts->integerDigits == "100" &&
           parts->fractionDigits.find_first_not_of('0') == std::string_view::npos;
}

// Checks the order inside an approved view against the id the view itself gave. Nothing is
// returned or kept: the order stays readable only through the record's JSON.
void checkApprovedOrder(const Json& view, std::string_view orderId) {
    const Json& order = objectField(view, "order");
    if (!sameIdText(uuidField(order, "id"), orderId)) {
        throw FormatException("Approved commercial order identity differs");
    }
    // The values of the status and the date are dropped; these calls are here for the checks they
    // make. The status may be any text as far as this function goes.
    stringField(order, "status");
    calendarDate(stringField(order, "business_date"));
    for (const std::string_view key : {"subtotal", "discount_total", "tax_total", "grand_total"}) {
        if (Money(stringField(order, key)).units() < 0) {
            throw FormatException("Nonnegative commercial totals required");
        }
    }
}

}  // namespace

// The base is built before fields_, so read works on the JSON the record holds, not on the
// argument.
CallCenterRequestedLine::CallCenterRequestedLine(const Json& object)
    : FrozenRecord(object), fields_(read(toJson())) {}

CallCenterRequestedLine::Fields CallCenterRequestedLine::read(const Json& line) {
    callCenterKeys(line, {"id", "branch_batch_stock_id", "packaging_unit_id", "sale_quantity"});
    std::string id = uuidField(line, "id");
    std::string stockId = uuidField(line, "branch_batch_stock_id");
    std::string unitId = uuidField(line, "packaging_unit_id");
    const std::string text = stringField(line, "sale_quantity");
    if (!matchDecimal(text, kQuantityForm)) {
        throw FormatException("Bounded exact Call Center quantity required");
    }
    Quantity quantity(text);
    // The units are tested, not the text, so a zero is caught however it was written, with or
    // without decimals.
    if (quantity.units().is_zero()) {
        throw FormatException("Positive requested quantity required");
    }
    return Fields{std::move(id), std::move(stockId), std::move(unitId), std::move(quantity)};
}

CallCenterInsurance::CallCenterInsurance(const Json& object) : fields_(read(object)) {}

// Unlike the intent and its lines, this object is not held to an exact set of keys: members not
// read here are passed over.
CallCenterInsurance::Fields CallCenterInsurance::read(const Json& object) {
    Fields fields;
    // When a company copy is given, the id comes from it and company_id is not looked at. The copy
    // is kept whole, though only its id is checked.
    if (givenMember(object, "company") != nullptr) {
        const Json& company = object.at("company");
        if (!company.is_object()) {
            throw FormatException("Insurance company copy required");
        }
        fields.companyJson = company;
        fields.companyId = uuidField(company, "id");
    } else {
        fields.companyId = uuidField(object, "company_id");
    }
    const Json* copay = findMember(object, "copay_percent");
    // A JSON number is refused even when in range: the percentage must come as text, which is then
    // kept as written.
    if (copay == nullptr || !copay->is_string() || !isCopayPercent(copay->get_ref<const std::string&>())) {
        throw FormatException("Co-pay must be 0 to 100%");
    }
    fields.copayPercent = copay->get<std::string>();
    fields.cardNumber = trimmedStringField(object, "card_number");
    fields.memberName = trimmedStringField(object, "member_name");
    // Both were trimmed first, so a value of blanks alone counts as missing.
    if (fields.cardNumber.empty() || fields.memberName.empty()) {
        throw FormatException("Card number and member name required");
    }
    if (givenMember(object, "approval_number") != nullptr) {
        const Json& approval = object.at("approval_number");
        if (!approval.is_string()) {
            throw FormatException("Approval number must be text");
        }
        const std::string_view trimmed = trimWhiteSpace(approval.get_ref<const std::string&>());
        // Blank text leaves the approval number unset, so sameAs treats it like one that was not
        // given.
        if (!trimmed.empty()) {
            fields.approvalNumber = std::string(trimmed);
        }
    }
    return fields;
}

std::int64_t CallCenterInsurance::copayHundredths() const {
    // Dereferenced without a test because read has let through only text that isCopayPercent
    // matched. The same check limits the fraction to two digits, so the resize below can pad but
    // not cut. For "33.3" the whole part gives 33, the fraction "3" becomes "30", and the result
    // is 3300 + 30 = 3330.
    const DecimalParts parts = *matchDecimal(fields_.copayPercent);
    std::int64_t hundredths = 0;
    for (const char digit : parts.integerDigits) {
        hundredths = hundredths * 10 + (digit - '0');
    }
    std::string fraction(parts.fractionDigits);
    fraction.resize(2, '0');
    return hundredths * 100 + (fraction[0] - '0') * 10 + (fraction[1] - '0');
}

bool CallCenterInsurance::sameAs(const CallCenterInsurance& other) const {
    // Co-pays are compared as numbers, so "7.5" and "7.50" are the same. Card number, member name
    // and approval number must match character for character.
    return sameIdText(fields_.companyId, other.fields_.companyId) && copayHundredths() == other.copayHundredths() &&
           fields_.cardNumber == other.fields_.cardNumber && fields_.memberName == other.fields_.memberName &&
           fields_.approvalNumber == other.fields_.approvalNumber;
}

CallCenterOrderIntent::CallCenterOrderIntent(const Json& object)
    : FrozenRecord(object), fields_(read(toJson())) {}

CallCenterOrderIntent::Fields CallCenterOrderIntent::read(const Json& intent) {
    Fields fields;
    std::vector<std::string_view> keys{"request_id", "inventory_refresh_id", "order_id", "customer_id", "lines"};
    // Optional keys join the required list only when present, so the exact-key check allows their
    // absence but still refuses unknown members. With order_type and insurance given, the list
    // holds seven keys and the object must have exactly seven members.
    for (const std::string_view optional : {"order_type", "delivery_fee_id", "delivery_fee", "insurance"}) {
        if (intent.contains(optional)) {
            keys.push_back(optional);
        }
    }
    callCenterKeys(intent, keys);

    if (givenMember(intent, "insurance") != nullptr) {
        const Json& insurance = intent.at("insurance");
        if (!insurance.is_object()) {
            throw FormatException("Insurance object required");
        }
        fields.insurance.emplace(insurance);
    }
    // A missing order type is stored as PICK_UP, so requireSame sees no difference between an
    // intent that leaves it out and one that spells it out.
    fields.orderType = intent.contains("order_type") ? pickUpOrDelivery(intent.at("order_type")) : "PICK_UP";
    if (givenMember(intent, "delivery_fee_id") != nullptr) {
        // Checked for its form only; the id does not go into the fields.
        uuidField(intent, "delivery_fee_id");
    }
    if (givenMember(intent, "delivery_fee") != nullptr) {
        fields.deliveryFee = DeliveryFee::fromJson(intent.at("delivery_fee"));
    }
    fields.requestId = uuidField(intent, "request_id");
    fields.refreshId = uuidField(intent, "inventory_refresh_id");
    fields.orderId = uuidField(intent, "order_id");
    fields.customerId = uuidField(intent, "customer_id");

    const Json& lines = intent.at("lines");
    // Between 1 and 1000 lines are accepted. The check comes before the reserve and the loop, so
    // an oversized list is refused before any line is read.
    if (!lines.is_array() || lines.empty() || lines.size() > kMaxLines) {
        throw FormatException("Complete nonempty requested lines required");
    }
    // Seeded with the order's own id, so a line can repeat neither another line's id nor that of
    // the order. Ids are lowered first because two spellings that differ only in case name the
    // same thing.
    std::unordered_set<std::string> identities{lowerAscii(fields.orderId)};
    fields.lines.reserve(lines.size());
    for (const Json& line : lines) {
        if (!line.is_object()) {
            throw FormatException("Requested line object required");
        }
        const CallCenterRequestedLine& read = fields.lines.emplace_back(line);
        if (!identities.insert(lowerAscii(read.id())).second) {
            throw FormatException("Distinct stable order/line identities required");
        }
    }
    return fields;
}

void CallCenterOrderIntent::requireSame(const CallCenterOrderIntent& other) const {
    // Insurance must be absent on both sides or present on both; only in the second case are the
    // two values dereferenced.
    const bool sameInsurance = fields_.insurance.has_value() == other.fields_.insurance.has_value() &&
                               (!fields_.insurance || fields_.insurance->sameAs(*other.fields_.insurance));
    const Fields& theirs = other.fields_;
    // The line counts are compared here, before the loop below uses one index for both lists.
    const bool same = sameIdText(fields_.requestId, theirs.requestId) && fields_.orderType == theirs.orderType &&
                      sameInsurance && sameIdText(fields_.refreshId, theirs.refreshId) &&
                      sameIdText(fields_.orderId, theirs.orderId) &&
                      sameIdText(fields_.customerId, theirs.customerId) && fields_.lines.size() == theirs.lines.size();
    if (!same) {
        throw FormatException("Original Call Center intent differs");
    }
    // Lines are matched by position, so the same lines in another order count as a different
    // request. Quantities are compared by units, so 1 and 1.0 agree.
    for (std::size_t at = 0; at < fields_.lines.size(); ++at) {
        const CallCenterRequestedLine& mine = fields_.lines[at];
        const CallCenterRequestedLine& theirs = other.fields_.lines[at];
        if (!sameIdText(mine.id(), theirs.id()) || !sameIdText(mine.stockId(), theirs.stockId()) ||
            !sameIdText(mine.unitId(), theirs.unitId()) ||
            mine.quantity().units() != theirs.quantity().units()) {
            throw FormatException("Original Call Center requested line differs");
        }
    }
}

CallCenterOrderView::CallCenterOrderView(std::string text, std::string_view branchId,
                                         const CallCenterViewFilter& filter)
    : PlainJsonRecord(std::move(text)), fields_(read(toJson(), branchId, filter)) {}

// Works from the outside in: scope, then state, then the nested request, then the decision. Each
// step relies on the ones before it, so a view of another branch is refused before its request is
// read.
CallCenterOrderView::Fields CallCenterOrderView::read(const Json& view, std::string_view branchId,
                                                      const CallCenterViewFilter& filter) {
    Fields fields;
    fields.id = uuidField(view, "id");
    fields.mainId = uuidField(view, "main_terminal_id");
    fields.orderId = uuidField(view, "order_id");
    fields.customerId = uuidField(view, "customer_id");
    // The branch must always match; a filter left unset restricts nothing.
    if (!sameIdText(uuidField(view, "branch_id"), branchId) ||
        (filter.mainId && !sameIdText(fields.mainId, *filter.mainId)) ||
        (filter.requestId && !sameIdText(fields.id, *filter.requestId))) {
        throw FormatException("Foreign Call Center order view");
    }
    fields.requestHash = stringField(view, "request_hash");
    fields.state = stringField(view, "state");
    if (!isSha256Hex(fields.requestHash) || !isOneOf(fields.state, {"PENDING", "APPROVED", "REJECTED"}) ||
        (filter.pendingOnly && fields.state != "PENDING")) {
        throw FormatException("Supported Call Center state/hash required");
    }
    // Building the intent runs all its own checks. The ids are then compared with the view's, so
    // that a valid request cannot sit under another view's identity. The result and order members
    // must exist even when null, which lets the code below use at() on them.
    fields.intent.emplace(objectField(view, "request"));
    if (!sameIdText(fields.intent->requestId(), fields.id) || !sameIdText(fields.intent->orderId(), fields.orderId) ||
        !sameIdText(fields.intent->customerId(), fields.customerId) || !view.contains("result") ||
        !view.contains("order")) {
        throw FormatException("Call Center view/request identity differs");
    }
    // While pending, both members must be null, and the view is complete without a decision.
    if (fields.state == "PENDING") {
        if (!view.at("result").is_null() || !view.at("order").is_null()) {
            throw FormatException("Pending request cannot contain a decision/order");
        }
        return fields;
    }
    // A decision must repeat the request id, the order id and the state of the view, so the two
    // cannot tell different outcomes.
    const Json& result = objectField(view, "result");
    if (!memberIsSameId(result, "request_id", fields.id) || !memberIsSameId(result, "order_id", fields.orderId) ||
        !memberIs(result, "state", fields.state)) {
        throw FormatException("Call Center decision identity differs");
    }
    uuidField(result, "bundle_id");
    // The one rejection accepted is a stock shortage found before commit, and it must come without
    // an order.
    if (fields.state == "REJECTED") {
        if (!view.at("order").is_null() || !memberIs(result, "code", "INSUFFICIENT_STOCK") ||
            !memberIs(result, "commit_state", "BEFORE_COMMIT")) {
            throw FormatException("Precommit shortage decision required");
        }
        return fields;
    }
    // Only APPROVED can reach this point, since the state was limited to three values and the
    // other two have returned.
    checkApprovedOrder(view, fields.orderId);
    return fields;
}

}  // namespace tovera
