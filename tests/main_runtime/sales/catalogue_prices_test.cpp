/*
 * Checks how a lot gets its selling price and its discount. priceOf asks a SaleCatalogueSnapshot
 * for a unit's price and turns a refusal into text, so prices and failures compare in the same
 * way. Price changes are tested along two paths: overlaid rewrites a stock row's JSON text, while
 * earlierBoxPrices reads changes handed to the snapshot when it is built. Discounts are followed
 * from percent texts through rows and the merge by version to the snapshot's lookup and the
 * rounded amount.
 */
#include <gtest/gtest.h>

#include <functional>

#include "main_runtime/catalogue/lot_discounts.h"
#include "main_runtime/sales/lot_price_changes.h"
#include "main_runtime/sales/sale_catalogue.h"
#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "protocol/core/decode.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using namespace test;
using test::formatRefusal;

// A refusal comes back as its type name and message, such as "StateError: ...". An exception that
// is not a ToveraFailure still escapes and fails the test.
std::string priceOf(const SaleCatalogueSnapshot& snapshot, const std::string& unit, const std::string& source = "BRANCH_PRICE",
                    std::optional<Money> box = std::nullopt, const std::string& stock = kCentralStock) {
    try {
        return snapshot.sellingPrice(source, stock, unit, box).toWire();
    } catch (const ToveraFailure& failure) {
        return std::string(failure.typeName()) + ": " + failure.message();
    }
}

TEST(SellingPrice, PricesEveryUnitFromTheBoxPrice) {
    SaleCatalogueRecords records;
    const auto snapshot = records.snapshot();
    // A unit costs the box price times its own factor over the box factor: the strip is 50 × 10 /
    // 20 = 25 and the tablet 50 × 1 / 20 = 2.5.
    EXPECT_EQ(priceOf(snapshot, kBox), "50.0000");
    EXPECT_EQ(priceOf(snapshot, kStrip), "25.0000");
    EXPECT_EQ(priceOf(snapshot, kTablet), "2.5000");
    // A box price passed in replaces the stored branch price but leaves the printed price alone,
    // which stays 55.0000 although 1 is passed.
    EXPECT_EQ(priceOf(snapshot, kBox, "BRANCH_PRICE", Money("12.3456")), "12.3456");
    EXPECT_EQ(priceOf(snapshot, kBox, "PRINTED_PRICE", Money("1")), "55.0000");
    EXPECT_EQ(priceOf(snapshot, kStrip, "PURCHASE_COST"),
              "UnsupportedError: Sale requires a supported selling price source");

    struct Figures {
        const char* boxFactor;
        const char* unitFactor;
        const char* boxPrice;
        const char* unitPrice;
    };
    // The quotient is rounded half up to two decimals: 1 / 3 gives 0.3300, and 0.0100 / 2 = 0.005
    // goes up to 0.0100. The last row shows that zero is a valid box price, not a missing one.
    for (const Figures& f : {Figures{"3", "1", "1.0000", "0.3300"}, Figures{"2", "1", "0.0100", "0.0100"},
                             Figures{"20", "10", "50.0000", "25.0000"}, Figures{"3", "2", "0", "0.0000"}}) {
        SaleCatalogueRecords changed;
        changed.record("catalog.packaging_units", kBox)["base_unit_factor"] = f.boxFactor;
        changed.record("catalog.packaging_units", kTablet)["base_unit_factor"] = f.unitFactor;
        const auto priced = changed.snapshot();
        EXPECT_EQ(priceOf(priced, kTablet, "BRANCH_PRICE", Money(f.boxPrice)), f.unitPrice) << f.boxPrice;
    }
    // The own product has no BOX unit: its base unit prices the box.
    EXPECT_EQ(priceOf(snapshot, kOwnUnit, "BRANCH_PRICE", std::nullopt, kOwnStock), "1.0000");
}

TEST(SellingPrice, RefusesWithoutOneBoxOrAnAuthoritativePrice) {
    struct Case {
        const char* fault;
        std::function<void(SaleCatalogueRecords&)> mutate;
        const char* source;
        const char* expected;
    };
    // Without a BOX code the base unit with factor 1 takes its place, so the strip costs 50 × 10 /
    // 1 = 500. A BOX carrying a local pharmacy id does not count as a second one, and 25.0000
    // stands. In the last row 999999999999999 × 10 / 0.000001 has 22 digits before the point, more
    // than a price can hold.
    const std::vector<Case> cases{
        {"a second BOX unit", [](auto& r) { r.kinds["catalog.packaging_units"].push_back(SaleCatalogueRecords::centralUnit(countedId(0xb, 8), "BOX", "30", false)); },
         "BRANCH_PRICE", "StateError: One authoritative BOX packaging unit required"},
        {"a BOX of a local product named alike", [](auto& r) { Json box = SaleCatalogueRecords::centralUnit(countedId(0xb, 8), "BOX", "30", false); box["local_pharmacy_id"] = sample::kPharmacyId; r.kinds["catalog.packaging_units"].push_back(box); },
         "BRANCH_PRICE", "25.0000"},
        {"no BOX and no base unit", [](auto& r) { r.record("catalog.packaging_units", kBox)["unit_code"] = "PACK"; r.record("catalog.packaging_units", kTablet)["is_base_unit"] = false; },
         "BRANCH_PRICE", "StateError: One authoritative BOX packaging unit required"},
        {"no BOX: the base unit is the box", [](auto& r) { r.record("catalog.packaging_units", kBox)["unit_code"] = "PACK"; },
         "BRANCH_PRICE", "500.0000"},
        {"a BOX factor of zero", [](auto& r) { r.record("catalog.packaging_units", kBox)["base_unit_factor"] = "0.000"; },
         "BRANCH_PRICE", "FormatException: Positive BOX factor required"},
        {"no branch price", [](auto& r) { r.record("inventory.branch_batch_stocks", kCentralStock)["box_selling_price"] = nullptr; },
         "BRANCH_PRICE", "StateError: Authoritative selling price unavailable"},
        {"a printed price in another currency", [](auto& r) { r.record("catalog.manufacturing_batches", kCentralBatch)["currency_code"] = "USD"; },
         "PRINTED_PRICE", "StateError: Printed price has foreign currency"},
        {"no printed price", [](auto& r) { r.record("catalog.manufacturing_batches", kCentralBatch).erase("official_printed_price"); },
         "PRINTED_PRICE", "StateError: Authoritative selling price unavailable"},
        {"a price too large to keep", [](auto& r) { r.record("catalog.packaging_units", kBox)["base_unit_factor"] = "0.000001"; r.record("inventory.branch_batch_stocks", kCentralStock)["box_selling_price"] = "999999999999999"; },
         "BRANCH_PRICE", "FormatException: Excess decimal precision"},
    };
    for (const Case& c : cases) {
        SaleCatalogueRecords records;
        c.mutate(records);
        const auto snapshot = records.snapshot();
        EXPECT_EQ(priceOf(snapshot, kStrip, c.source), c.expected) << c.fault;
    }
}

LotPriceChange change(const std::string& stock, const char* oldPrice, const char* newPrice, const char* version,
                      const char* appliedAt = "2024-05-01T10:00:00Z") {
    // A null oldPrice is sent as JSON null, for a change that names no replaced price. The
    // document id is the same in all changes built here.
    return LotPriceChange::fromJson({{"id", countedId(9, 1)},
                                     {"branch_batch_stock_id", stock},
                                     {"old_price", oldPrice ? Json(oldPrice) : Json()},
                                     {"new_price", newPrice},
                                     {"row_version", version},
                                     {"applied_at", appliedAt}});
}

std::string overlaid(const Json& stock, const std::vector<LotPriceChange>& changes) {
    // overlayLotPrices edits the stored texts in place, so the row goes in as text and is parsed
    // again to see the result.
    std::vector<std::string> texts{WireJson::javascript(stock)};
    overlayLotPrices(texts, changes);
    const Json after = syncObject(texts.front());
    return after.at("box_selling_price").get<std::string>() + "@" + after.value("row_version", "none");
}

TEST(LotPriceChanges, TheNewestChangeOverridesOnlyAnOlderStockRow) {
    Json stock = SaleCatalogueRecords::stock(kCentralStock, kCentralBatch, "50.0000");
    // The second change names the lot in upper case, so ids have to match whatever their case. The
    // first has the lower version and must lose although it comes first in the list.
    const std::vector<LotPriceChange> changes{change(kCentralStock, "40", "45", "3"),
                                              change(upperAscii(kCentralStock), "45", "48.5", "5")};
    EXPECT_EQ(overlaid(stock, changes), "48.5000@5");
    // A change must be strictly newer than the row: 5 against 5 leaves the row's own price. A row
    // with no version at all, tried further down, counts as older and takes over both price and
    // version.
    stock["row_version"] = "5";
    EXPECT_EQ(overlaid(stock, changes), "50.0000@5");
    stock["row_version"] = "6";
    EXPECT_EQ(overlaid(stock, changes), "50.0000@6");
    stock.erase("row_version");
    EXPECT_EQ(overlaid(stock, changes), "48.5000@5");
    // Of two changes at one version the first (lower document id) wins.
    stock["row_version"] = "1";
    EXPECT_EQ(overlaid(stock, {change(kCentralStock, "1", "7", "2"), change(kCentralStock, "9", "8", "2")}), "7.0000@2");

    EXPECT_EQ(formatRefusal([] { change(kCentralStock, nullptr, "1", "0"); }), "Protocol integer out of range");
    EXPECT_EQ(formatRefusal([] { change("lot", nullptr, "1", "1"); }), "Expected UUID branch_batch_stock_id");
}

TEST(LotPriceChanges, EarlierBoxPricesAreThoseReplacedAfterTheInstant) {
    SaleCatalogueRecords records;
    // A single old price survives. The bound is strict, so the change at 10:00 itself is left out;
    // a null old price has nothing to report, and the last change belongs to another lot. That
    // leaves 47, kept as 47 × 10000 = 470000 units.
    std::vector<LotPriceChange> changes{change(kCentralStock, "40", "45", "3", "2024-05-01T09:00:00Z"),
                                        change(kCentralStock, "45", "48", "4", "2024-05-01T10:00:00Z"),
                                        change(kCentralStock, nullptr, "49", "5", "2024-05-01T11:00:00Z"),
                                        change(kCentralStock, "47", "49", "5", "2024-05-01T11:00:00Z"),
                                        change(kOwnStock, "1", "2", "5", "2024-05-01T11:00:00Z")};
    const auto snapshot = records.snapshot(std::move(changes));
    const auto prices = snapshot.earlierBoxPrices(upperAscii(kCentralStock), ProtocolInstant::parse("2024-05-01T10:00:00Z"));
    EXPECT_EQ(prices, (std::set<BigInteger>{470000}));
}

TEST(LotDiscounts, PercentsRowsAndTheirNewestVersion) {
    // A percent is text strictly between 0 and 100, with at most two decimals and digits on both
    // sides of a point. A leading zero as in "05" passes.
    for (const char* refused : {"0", "0.0", "100", "5.123", "5.", ".5", "-5", " 5"}) {
        EXPECT_EQ(formatRefusal([&] { lotDiscountPercent(Json(refused)); }), "Invalid lot discount percent") << refused;
    }
    for (const char* accepted : {"5", "05", "99.99", "0.01"}) {
        EXPECT_EQ(formatRefusal([&] { lotDiscountPercent(Json(accepted)); }), "accepted") << accepted;
    }
    // A JSON number is refused even when its value would fit, while null is valid and marks a
    // removed discount.
    EXPECT_EQ(formatRefusal([] { lotDiscountPercent(Json(5)); }), "Invalid lot discount percent");
    EXPECT_TRUE(lotDiscountPercent(Json()).is_null());

    const Json row = {{"branch_batch_stock_id", kCentralStock}, {"percent", "12.5"}, {"version", "6"}};
    EXPECT_EQ(formatRefusal([&] { lotDiscountRow(row); }), "accepted");
    Json extra = row;
    extra["note"] = nullptr;
    EXPECT_EQ(formatRefusal([&] { lotDiscountRow(extra); }), "Unknown lot discount row shape");
    Json zero = row;
    zero["version"] = "0";
    EXPECT_EQ(formatRefusal([&] { lotDiscountRow(zero); }), "Protocol integer out of range");

    // The higher version wins across both lists: version 7 with a null percent cancels the 12.5 of
    // version 6, so that lot drops out of the map. At equal versions the entry of the first list
    // stands, hence 4 and not 3.
    const Json removed = {{"branch_batch_stock_id", upperAscii(kCentralStock)}, {"percent", nullptr}, {"version", "7"}};
    const Json sameVersion = {{"branch_batch_stock_id", kOwnStock}, {"percent", "3"}, {"version", "2"}};
    const Json replica = {{"branch_batch_stock_id", kOwnStock}, {"percent", "4"}, {"version", "2"}};
    const auto current = currentLotDiscounts({row, replica}, {removed, sameVersion});
    EXPECT_EQ(current, (std::map<std::string, std::string>{{kOwnStock, "4"}}));
    EXPECT_EQ(currentLotDiscounts({row}, {}), (std::map<std::string, std::string>{{kCentralStock, "12.5"}}));
    EXPECT_EQ(formatRefusal([&] { currentLotDiscounts({row, {{"branch_batch_stock_id", kCentralStock}}}, {}); }),
              "Expected canonical nonnegative int64 text");

    SaleCatalogueRecords records;
    const auto snapshot = records.snapshot({}, currentLotDiscounts({row}, {}));
    // Lookups ignore the case of the id, and a lot without a discount gives nullopt rather than
    // zero.
    EXPECT_EQ(snapshot.lotDiscount(upperAscii(kCentralStock)), "12.5");
    EXPECT_EQ(snapshot.lotDiscount(kOwnStock), std::nullopt);
}

TEST(LotDiscounts, DiscountOfAnAmountRoundsHalfUpAndNeverExceedsIt) {
    // Amounts are whole units of 0.0001. Half of one unit is 0.5 and rounds up to 1, while 49.99
    // percent of it is 0.4999 and falls to 0.
    EXPECT_EQ(lotDiscountOf(1000000, "12.5"), 125000);
    EXPECT_EQ(lotDiscountOf(1, "50"), 1);
    EXPECT_EQ(lotDiscountOf(1, "49.99"), 0);
    EXPECT_EQ(lotDiscountOf(0, "10"), 0);
    EXPECT_EQ(lotDiscountOf(1000000, "99.99"), 999900);
}

}  // namespace
}  // namespace tovera
