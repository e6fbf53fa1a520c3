/*
 * Covers what is sent when a counted entry is recorded: the allocations to lots, the entry that
 * carries them, and the reading of a counted lot's expiry. Allocations are built from typed text,
 * which is checked and normalized, and their JSON is then handed to the entry. The entry checks
 * that JSON again by itself, so its tests can feed it broken allocations that the builders would
 * not produce. Written output is compared as exact text, since the order of keys is part of what
 * is promised.
 */
#include "protocol/counts/count_requests.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "protocol/stock_fixtures.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::fixtureUuid;
using test::formatRefusal;

const std::string kEntry = fixtureUuid(1);
const std::string kStock = fixtureUuid(2);
const std::string kLot = fixtureUuid(3);

// The first argument of newLot is the unit cost and the last one the quantity; both are fixed here
// so that a test varies only the expiry. Returning by value lets the inner object outlive the
// request it came from.
Json newLot(const std::string& precision, const std::string& typed) {
    return CountAllocationRequest::newLot("1.5", precision, kLot, typed, "2").toJson()["new_lot"];
}

TEST(CountAllocationRequest, ExistingLotWritesItsThreeKeys) {
    // Quantities are written with six decimals, so "1.5" becomes "1.500000".
    const auto allocation = CountAllocationRequest::existing("OUT", kLot, "1.5");
    EXPECT_EQ(allocation.storedText(),
              R"({"inventory_lot_id":")" + kLot + R"(","direction":"OUT","allocated_base_quantity":"1.500000"})");
}

TEST(CountAllocationRequest, NewLotWritesTheTypedExpiry) {
    // The builder takes no direction, because a new lot is written as IN. A MONTH expiry takes
    // effect on the last day of the month: 2028/02 gives 2028-02-29, as 2028 is a leap year. The
    // original value keeps the typed spelling and loses only the outer spaces. The cost is written
    // with four decimals and the quantity with six.
    const auto allocation = CountAllocationRequest::newLot("0", "MONTH", kLot, " 2028/02 ", "2");
    EXPECT_EQ(allocation.storedText(),
              R"({"direction":"IN","allocated_base_quantity":"2.000000","new_lot":{"id":")" + kLot +
                  R"(","effective_expiry_date":"2028-02-29","expiry_precision":"MONTH",)"
                  R"("original_expiry_value":"2028/02","unit_acquisition_cost":"0.0000"}})");
    // The month may come first or last, with a slash or a dash between the parts.
    const Json monthFirst = newLot("MONTH", "11-2030");
    EXPECT_EQ(monthFirst["effective_expiry_date"], "2030-11-30");
    EXPECT_EQ(monthFirst["original_expiry_value"], "11-2030");
    const Json day = newLot("DAY", "2030-11-15");
    EXPECT_EQ(day["effective_expiry_date"], "2030-11-15");
    EXPECT_EQ(day["original_expiry_value"], "2030-11-15");
    // Blank text with NONE counts as no date, and both date fields come out as null; the blanks
    // are not kept as the original value.
    const Json none = newLot("NONE", "   ");
    EXPECT_TRUE(none["effective_expiry_date"].is_null());
    EXPECT_TRUE(none["original_expiry_value"].is_null());
}

TEST(CountAllocationRequest, RefusesEachFaultWithItsMessage) {
    // Each case holds a callable, so that the refusal happens inside formatRefusal and not while
    // the table is being filled. The month cases separate two checks: "2030-1" does not match the
    // pattern, while "2030-13" and "0000-01" match it and fail as dates. A cost with five decimals
    // is refused, not rounded.
    const struct {
        const char* name;
        std::function<void()> build;
        std::string message;
    } cases[] = {
        {"lower-case direction", [] { CountAllocationRequest::existing("out", kLot, "1"); }, "Invalid allocation direction"},
        {"zero amount", [] { CountAllocationRequest::existing("IN", kLot, "0"); }, "Allocation amount must be positive"},
        {"amount not decimal", [] { CountAllocationRequest::existing("IN", kLot, "one"); }, "Expected decimal text"},
        {"lot not uuid", [] { CountAllocationRequest::existing("IN", "lot", "1"); }, "Expected UUID id"},
        {"zero new quantity", [] { CountAllocationRequest::newLot("1", "NONE", kLot, "", "0"); },
         "Invalid new-lot amount/cost"},
        {"negative cost", [] { CountAllocationRequest::newLot("-0.01", "NONE", kLot, "", "1"); },
         "Invalid new-lot amount/cost"},
        {"cost scale", [] { CountAllocationRequest::newLot("1.00001", "NONE", kLot, "", "1"); }, "Excess decimal scale"},
        {"none with text", [] { CountAllocationRequest::newLot("1", "NONE", kLot, "2030-11", "1"); },
         "Stock with no expiry has no date"},
        {"day shape", [] { CountAllocationRequest::newLot("1", "DAY", kLot, "11/2030", "1"); }, "Expected calendar date"},
        {"month thirteen", [] { CountAllocationRequest::newLot("1", "MONTH", kLot, "2030-13", "1"); },
         "Invalid calendar date"},
        {"month year zero", [] { CountAllocationRequest::newLot("1", "MONTH", kLot, "0000-01", "1"); },
         "Invalid calendar date"},
        {"full date for month", [] { CountAllocationRequest::newLot("1", "MONTH", kLot, "2030-11-30", "1"); },
         "MONTH requires YYYY-MM or MM/YYYY"},
        {"one-digit month", [] { CountAllocationRequest::newLot("1", "MONTH", kLot, "2030-1", "1"); },
         "MONTH requires YYYY-MM or MM/YYYY"},
        {"unknown precision", [] { CountAllocationRequest::newLot("1", "YEAR", kLot, "2030", "1"); },
         "Unknown expiry precision"},
        {"new lot id", [] { CountAllocationRequest::newLot("1", "NONE", "x", "", "1"); }, "Expected UUID id"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatRefusal(c.build), c.message) << c.name;
    }
}

// The arguments of an entry request, with defaults that are accepted, so a test sets only the
// field it is about. Nothing is checked until build() runs, which lets a table hold faulty
// entries.
struct Entry {
    std::vector<Json> allocations;
    std::string entryId = kEntry;
    std::string rowVersion = "7";
    bool carried = false;
    std::optional<std::string> price;
    std::string counted = "3";
    std::string stockId = kStock;

    // Several neighbouring arguments are text, so the compiler would not notice two of them being
    // swapped; the exact-text test below would.
    CountEntryRequest build() const {
        return CountEntryRequest(allocations, entryId, rowVersion, carried, price, counted, stockId);
    }
};

TEST(CountEntryRequest, WritesItsKeysInOrder) {
    // The count is written with six decimals and the price with four, so "3" becomes "3.000000"
    // and "12.5" becomes "12.5000". The allocation goes in unchanged, which is why its own dump()
    // can be spliced into the expected text.
    Entry entry;
    entry.allocations = {CountAllocationRequest::existing("IN", kLot, "1").toJson()};
    entry.carried = true;
    entry.price = "12.5";
    const CountEntryRequest request = entry.build();
    EXPECT_EQ(request.entryId(), kEntry);
    EXPECT_EQ(request.rawJson(), R"({"entry_id":")" + kEntry + R"(","expected_row_version":"7",)"
                                 R"("branch_batch_stock_id":")" + kStock +
                                     R"(","counted_base_quantity":"3.000000",)"
                                     R"("initialization_box_selling_price":"12.5000","allocations":[)" +
                                     entry.allocations[0].dump() + "]}");
}

TEST(CountEntryRequest, OpeningPriceOnlyWithTheFlag) {
    // The flag decides about the price, not the other way round. With the flag and no price it
    // reads as null; a price without the flag is left out of the body and causes no refusal.
    Entry carriedWithout;
    carriedWithout.carried = true;
    EXPECT_TRUE(carriedWithout.build().toJson()["initialization_box_selling_price"].is_null());
    Entry notCarried;
    notCarried.price = "5";
    EXPECT_FALSE(notCarried.build().toJson().contains("initialization_box_selling_price"));
}

TEST(CountEntryRequest, AcceptsTheBounds) {
    // Zero is a valid count, for a lot that turned out to be empty. The limit of 10000 allocations
    // is inclusive, with 10001 refused in the next test, and repeating the same lot is not
    // refused.
    Entry zero;
    zero.counted = "0";
    EXPECT_EQ(formatRefusal([&] { zero.build(); }), "accepted");
    Entry full;
    full.allocations.assign(10000, CountAllocationRequest::existing("OUT", kLot, "1").toJson());
    EXPECT_EQ(formatRefusal([&] { full.build(); }), "accepted");
}

TEST(CountEntryRequest, RefusesEachFaultWithItsMessage) {
    const Json valid = CountAllocationRequest::newLot("1", "DAY", kLot, "2030-11-30", "1").toJson();
    // Changes the JSON of a finished allocation and not the builder's arguments, so it is the
    // entry's own check that has to refuse it.
    const auto withAllocation = [&](const std::function<void(Json&)>& mutate) {
        Entry entry;
        Json allocation = valid;
        mutate(allocation);
        entry.allocations = {allocation};
        return entry;
    };
    const auto withEntry = [](const std::function<void(Entry&)>& mutate) {
        Entry entry;
        mutate(entry);
        return entry;
    };
    const struct {
        const char* name;
        Entry entry;
        std::string message;
    } cases[] = {
        {"negative count", withEntry([](Entry& e) { e.counted = "-1"; }), "Count quantity must be nonnegative"},
        {"negative price", withEntry([](Entry& e) { e.price = "-1"; }), "Negative initialization price"},
        {"too many", withEntry([&](Entry& e) { e.allocations.assign(10001, valid); }), "Too many Count allocations"},
        {"direction", withAllocation([](Json& a) { a["direction"] = "in"; }), "Unknown Count allocation direction"},
        {"quantity not text", withAllocation([](Json& a) { a["allocated_base_quantity"] = 1; }),
         "Expected string allocated_base_quantity"},
        {"quantity zero", withAllocation([](Json& a) { a["allocated_base_quantity"] = "0"; }),
         "Allocation quantity must be positive"},
        {"lot id not text", withAllocation([](Json& a) { a["inventory_lot_id"] = 5; }),
         "Expected nullable string inventory_lot_id"},
        {"lot id not uuid", withAllocation([](Json& a) { a["inventory_lot_id"] = "x"; }), "Expected UUID id"},
        {"new lot not object", withAllocation([](Json& a) { a["new_lot"] = "lot"; }), "Expected object new_lot"},
        {"month mid-month", withAllocation([](Json& a) {
             // Both fields have to change: the 15th is a fine date for DAY and becomes a fault
             // only under MONTH. newLot() writes the month's last day, so this pair does not come
             // out of the builder.
             a["new_lot"]["expiry_precision"] = "MONTH";
             a["new_lot"]["effective_expiry_date"] = "2030-11-15";
         }),
         "Invalid Count lot expiry"},
        {"cost not text", withAllocation([](Json& a) { a["new_lot"]["unit_acquisition_cost"] = nullptr; }),
         "Expected string unit_acquisition_cost"},
        {"cost negative", withAllocation([](Json& a) { a["new_lot"]["unit_acquisition_cost"] = "-1"; }),
         "Invalid Count new-lot metadata"},
        {"new lot id", withAllocation([](Json& a) { a["new_lot"]["id"] = 3; }), "Expected string id"},
        {"entry id", withEntry([](Entry& e) { e.entryId = "entry"; }), "Expected UUID id"},
        {"row version zero", withEntry([](Entry& e) { e.rowVersion = "0"; }), "Protocol integer out of range"},
        {"row version leading zero", withEntry([](Entry& e) { e.rowVersion = "07"; }),
         "Expected canonical nonnegative int64 text"},
        {"stock id", withEntry([](Entry& e) { e.stockId = ""; }), "Expected UUID id"},
        {"null new lot and lot id", withAllocation([](Json& a) {
             // Null is taken as "not given" for both keys, whereas text in new_lot and a number in
             // inventory_lot_id are refused above for their type.
             a["new_lot"] = nullptr;
             a["inventory_lot_id"] = nullptr;
         }),
         "accepted"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatRefusal([&] { c.entry.build(); }), c.message) << c.name;
    }
}

TEST(CountLotExpiryDate, ReadsTheDateOfACountedLot) {
    // The parts are passed as Json and not as strings, so that a case can supply null.
    const auto lot = [](Json date, Json precision, Json original) {
        return Json{{"effective_expiry_date", std::move(date)},
                    {"expiry_precision", std::move(precision)},
                    {"original_expiry_value", std::move(original)}};
    };
    // Under MONTH the first of the month is accepted, while the 15th is refused below. The
    // original text is not compared with the date, since "x" passes for DAY, but it must be
    // present and not empty.
    EXPECT_EQ(countLotExpiryDate(lot("2030-11-01", "MONTH", "11/2030")), "2030-11-01");
    EXPECT_EQ(countLotExpiryDate(lot("2030-11-15", "DAY", "x")), "2030-11-15");
    // NONE needs no date keys at all. If an original value is given with it, the lot is refused
    // even though the date itself is null.
    EXPECT_EQ(countLotExpiryDate(Json{{"expiry_precision", "NONE"}}), std::nullopt);
    const struct {
        Json lot;
        std::string message;
    } cases[] = {
        {lot("2030-11-15", "MONTH", "2030-11"), "Invalid Count lot expiry"},
        {lot("2030-11-15", "WEEK", "2030-11"), "Invalid Count lot expiry"},
        {lot("2030-11-15", "DAY", ""), "Invalid Count lot expiry"},
        {lot("2030-11-15", "DAY", nullptr), "Expected string original_expiry_value"},
        {lot(nullptr, "NONE", "x"), "Stock with no expiry has no date"},
        {lot(nullptr, "DAY", "x"), "Expected string effective_expiry_date"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatRefusal([&] { countLotExpiryDate(c.lot); }), c.message) << c.lot.dump();
    }
}

}  // namespace
}  // namespace tovera
