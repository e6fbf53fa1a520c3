/*
 * Builds the body of a counted line and its allocation rows from typed text. The two allocation
 * factories each check their input and produce one row. The entry constructor takes rows as plain
 * JSON, so entryObject checks each again through requireAllocation, whoever made it. It assembles
 * the object only after all checks have passed, and FrozenRecord receives the finished result. For
 * expiry, newLotExpiry writes the three members of a new lot and countLotExpiryDate checks them
 * when the row is read.
 */
#include "protocol/counts/count_requests.h"

#include "protocol/core/business_days.h"
#include "protocol/core/members.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/receiving/lot_expiry.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

constexpr std::size_t kMaxAllocations = 10000;

bool isDirection(std::string_view direction) { return direction == "IN" || direction == "OUT"; }

// substr throws when the start lies past the end of the text, so callers test the size before
// calling this.
bool digitsAt(std::string_view text, std::size_t from, std::size_t count) {
    return isAsciiDigits(text.substr(from, count));
}

// The last day of the typed month "YYYY-MM", "YYYY/MM", "MM-YYYY" or "MM/YYYY".
std::string typedMonthEnd(std::string_view typed) {
    // "2027-02" has its separator at index 4 and "02/2027" at index 2. Both forms cannot match at
    // once, because each needs a digit where the other has its separator.
    const bool separatorAt4 = typed.size() == 7 && (typed[4] == '-' || typed[4] == '/') && digitsAt(typed, 0, 4) &&
                              digitsAt(typed, 5, 2);
    const bool separatorAt2 = typed.size() == 7 && (typed[2] == '-' || typed[2] == '/') && digitsAt(typed, 0, 2) &&
                              digitsAt(typed, 3, 4);
    if (!separatorAt4 && !separatorAt2) {
        throw FormatException("MONTH requires YYYY-MM or MM/YYYY");
    }
    const std::string_view year = separatorAt4 ? typed.substr(0, 4) : typed.substr(3, 4);
    const std::string_view month = separatorAt4 ? typed.substr(5, 2) : typed.substr(0, 2);
    const std::string firstDay = std::string(year) + "-" + std::string(month) + "-01";
    // Two-digit texts compare in number order. A month such as 13 skips monthEnd, and the
    // impossible "2027-13-01" is left for calendarDate to judge.
    const bool knownMonth = month >= "01" && month <= "12";
    return calendarDate(knownMonth ? LotExpiry::monthEnd(firstDay) : firstDay);
}

// Gives the date used for expiry along with what was entered. For DAY both are the checked date;
// for MONTH the typed form is kept, so "02/2027" is stored beside 2027-02-28.
Json newLotExpiry(std::string_view precision, std::string_view expiryText) {
    // Trimming comes first, so a text of spaces counts as empty and is accepted for "NONE".
    const std::string_view typed = trimWhiteSpace(expiryText);
    if (precision == "NONE") {
        if (!typed.empty()) {
            throw FormatException("Stock with no expiry has no date");
        }
        return Json{{"effective_expiry_date", nullptr}, {"expiry_precision", "NONE"}, {"original_expiry_value", nullptr}};
    }
    if (precision == "DAY") {
        const std::string date = calendarDate(typed);
        return Json{{"effective_expiry_date", date}, {"expiry_precision", "DAY"}, {"original_expiry_value", date}};
    }
    if (precision == "MONTH") {
        return Json{{"effective_expiry_date", typedMonthEnd(typed)},
                    {"expiry_precision", "MONTH"},
                    {"original_expiry_value", std::string(typed)}};
    }
    throw FormatException("Unknown expiry precision");
}

void requireAllocation(const Json& allocation) {
    const Json* direction = findMember(allocation, "direction");
    if (direction == nullptr || !direction->is_string() || !isDirection(direction->get_ref<const std::string&>())) {
        throw FormatException("Unknown Count allocation direction");
    }
    if (Quantity(stringField(allocation, "allocated_base_quantity")).units() <= 0) {
        throw FormatException("Allocation quantity must be positive");
    }
    if (const auto lotId = nullableString(allocation, "inventory_lot_id")) {
        requireUuidId(*lotId);
    }
    const Json* newLot = findMember(allocation, "new_lot");
    // A null "new_lot" is treated like a missing one, and the row needs no further checks.
    if (newLot == nullptr || newLot->is_null()) {
        return;
    }
    const Json& lot = objectField(allocation, "new_lot");
    // Called for its checks alone; the date it returns is not needed here.
    countLotExpiryDate(lot);
    if (Money(stringField(lot, "unit_acquisition_cost")).units() < 0) {
        throw FormatException("Invalid Count new-lot metadata");
    }
    // The id of a new lot may be missing or null at this point, but a given one must be a UUID.
    const Json* id = findMember(lot, "id");
    if (id != nullptr && !id->is_null()) {
        uuidField(lot, "id");
    }
}

Json entryObject(const std::vector<Json>& allocations, std::string_view entryId, std::string_view expectedRowVersion,
                 bool openingPriceCarried, const std::optional<std::string>& openingPrice,
                 std::string_view countedQuantity, std::string_view stockId) {
    // Zero is a valid count, meaning nothing was found, whereas the quantity of an allocation must
    // be above zero.
    const Quantity counted(countedQuantity);
    if (counted.units() < 0) {
        throw FormatException("Count quantity must be nonnegative");
    }
    std::optional<Money> price;
    // A given price is checked even when openingPriceCarried is false and the price will not
    // appear in the object.
    if (openingPrice) {
        price.emplace(*openingPrice);
        if (price->units() < 0) {
            throw FormatException("Negative initialization price");
        }
    }
    if (allocations.size() > kMaxAllocations) {
        throw FormatException("Too many Count allocations");
    }
    for (const Json& allocation : allocations) {
        requireAllocation(allocation);
    }
    requireUuidId(entryId);
    const ProtocolInt64 rowVersion = ProtocolInt64::parse(expectedRowVersion, true);
    requireUuidId(stockId);

    Json object = Json::object();
    object["entry_id"] = std::string(entryId);
    object["expected_row_version"] = rowVersion.toWire();
    object["branch_batch_stock_id"] = std::string(stockId);
    object["counted_base_quantity"] = counted.toWire();
    // There are three outcomes: no member when the price is not carried, null when it is carried
    // but none was given, and the wire text otherwise.
    if (openingPriceCarried) {
        object["initialization_box_selling_price"] = price ? Json(price->toWire()) : Json();
    }
    object["allocations"] = Json(allocations);
    return object;
}

}  // namespace

CountAllocationRequest CountAllocationRequest::existing(std::string_view direction, std::string_view lotId,
                                                        std::string_view quantity) {
    if (!isDirection(direction)) {
        throw FormatException("Invalid allocation direction");
    }
    // The row carries the parsed amount written back by toWire, not the text as typed.
    const Quantity amount(quantity);
    if (amount.units() <= 0) {
        throw FormatException("Allocation amount must be positive");
    }
    requireUuidId(lotId);
    return CountAllocationRequest(Json{{"inventory_lot_id", std::string(lotId)},
                                       {"direction", std::string(direction)},
                                       {"allocated_base_quantity", amount.toWire()}});
}

CountAllocationRequest CountAllocationRequest::newLot(std::string_view cost, std::string_view precision,
                                                      std::string_view lotId, std::string_view expiryText,
                                                      std::string_view quantity) {
    const Quantity amount(quantity);
    const Money unitCost(cost);
    // A cost of zero is accepted, but a quantity of zero is not.
    if (amount.units() <= 0 || unitCost.units() < 0) {
        throw FormatException("Invalid new-lot amount/cost");
    }
    const Json expiry = newLotExpiry(precision, expiryText);
    requireUuidId(lotId);
    Json lot{{"id", std::string(lotId)}};
    for (const auto& member : expiry.items()) {
        lot[member.key()] = member.value();
    }
    lot["unit_acquisition_cost"] = unitCost.toWire();
    // The direction is fixed: a lot first found during the count can only add stock, so this
    // factory takes no direction.
    return CountAllocationRequest(
        Json{{"direction", "IN"}, {"allocated_base_quantity", amount.toWire()}, {"new_lot", std::move(lot)}});
}

// The base is built before entryId_, so a bad entry id has already thrown by the time it is
// stored.
CountEntryRequest::CountEntryRequest(const std::vector<Json>& allocations, std::string_view entryId,
                                     std::string_view expectedRowVersion, bool openingPriceCarried,
                                     const std::optional<std::string>& openingPrice, std::string_view countedQuantity,
                                     std::string_view stockId)
    : FrozenRecord(entryObject(allocations, entryId, expectedRowVersion, openingPriceCarried, openingPrice,
                               countedQuantity, stockId)),
      entryId_(entryId) {}

std::optional<std::string> countLotExpiryDate(const Json& lot) {
    // Missing and null are treated alike, so a lot without expiry may leave the two members out or
    // send them as null.
    const auto isNull = [&](std::string_view key) {
        const Json* value = findMember(lot, key);
        return value == nullptr || value->is_null();
    };
    if (memberIs(lot, "expiry_precision", "NONE")) {
        if (!isNull("effective_expiry_date") || !isNull("original_expiry_value")) {
            throw FormatException("Stock with no expiry has no date");
        }
        return std::nullopt;
    }
    std::string date = calendarDate(stringField(lot, "effective_expiry_date"));
    const bool day = memberIs(lot, "expiry_precision", "DAY");
    const bool month = memberIs(lot, "expiry_precision", "MONTH");
    // A DAY lot may carry whatever date calendarDate accepts, while a MONTH lot's date must also
    // pass monthExpiryDay. Another precision, or none, is refused.
    if (!(day || (month && monthExpiryDay(date)))) {
        throw FormatException("Invalid Count lot expiry");
    }
    // The original text only has to be there; it is not compared with the date.
    if (stringField(lot, "original_expiry_value").empty()) {
        throw FormatException("Invalid Count lot expiry");
    }
    return date;
}

}  // namespace tovera
