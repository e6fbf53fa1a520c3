/*
 * Checks how an initialization manifest of items and their lots is read from JSON: the values it
 * keeps, the message of each refusal, the spellings it treats as equal and the text it stores.
 * Most cases change a fresh copy of validManifest(), which lot(), item() and manifest() build up
 * from the inside out. Lots are read before items are compared with one another, so a malformed
 * lot is reported ahead of a duplicate product. The constructor's optional second argument decides
 * whether a MONTH date may fall in the middle of its month. The size bounds are tested with
 * generated manifests of 50001 records.
 */
#include "protocol/receiving/initialization_manifest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "protocol/stock_fixtures.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::fixtureUuid;
using test::formatRefusal;
using test::upperUuid;

// A lot whose identifiers all derive from `n`, so lots of different n never collide.
Json lot(int n, const std::string& quantity = "2.5") {
    // The last digit tells the identifiers of a lot apart: lot 3 gets 31 to 35. A test that
    // expects fixtureUuid(34) therefore means the inventory_lot_id of lot 3.
    return Json{{"source_line_id", fixtureUuid(n * 10 + 1)},
                {"branch_batch_stock_id", fixtureUuid(n * 10 + 2)},
                {"manufacturing_batch_id", fixtureUuid(n * 10 + 3)},
                {"inventory_lot_id", fixtureUuid(n * 10 + 4)},
                {"stock_movement_id", fixtureUuid(n * 10 + 5)},
                {"opening_quantity", quantity},
                {"unit_acquisition_cost", "1.2500"},
                {"box_selling_price", "12.5"},
                {"effective_expiry_date", "2030-11-30"},
                {"expiry_precision", "MONTH"},
                {"original_expiry_value", "2030-11"}};
}

Json item(int n, Json lots, const std::string& total) {
    // Products are numbered from 900000, above the lot numbers used here; the highest of those is
    // 500015, from lot 50001. The total is passed in, not summed from the lots, so a caller must
    // keep the two in step unless it wants the mismatch refused.
    return Json{{"pharmacy_product_id", fixtureUuid(900000 + n)},
                {"catalog_scope", "CENTRAL"},
                {"total_opening_quantity", total},
                {"lots", std::move(lots)}};
}

Json manifest(Json items) { return Json{{"items", std::move(items)}}; }

// Two items of one and two lots: the valid fixture every mutation starts from.
Json validManifest() {
    // Totals must equal the sum of their lots: 2.5 for the first item, and 2.5 + 0.5 = 3 for the
    // second.
    return manifest(Json::array({item(1, Json::array({lot(1)}), "2.5"),
                                 item(2, Json::array({lot(2), lot(3, "0.5")}), "3")}));
}

// Returns a reference into m, so writing through it changes the manifest itself.
Json& firstLot(Json& m) { return m["items"][0]["lots"][0]; }

TEST(InitializationManifest, KeepsItemsLotsAndText) {
    const Json object = validManifest();
    const InitializationManifest built(object, true);
    ASSERT_EQ(built.items().size(), 2u);
    const InitializationItem& second = built.items()[1];
    EXPECT_EQ(second.productId(), fixtureUuid(900002));
    EXPECT_EQ(second.catalogScope(), "CENTRAL");
    // toWire() pads to a fixed scale, six decimals for quantities and four for money: "3" becomes
    // "3.000000" and "12.5" becomes "12.5000".
    EXPECT_EQ(second.total().toWire(), "3.000000");
    ASSERT_EQ(second.lots().size(), 2u);
    const InitializationLot& l = second.lots()[1];
    EXPECT_EQ(l.sourceLineId(), fixtureUuid(31));
    EXPECT_EQ(l.stockId(), fixtureUuid(32));
    EXPECT_EQ(l.batchId(), fixtureUuid(33));
    EXPECT_EQ(l.lotId(), fixtureUuid(34));
    EXPECT_EQ(l.movementId(), fixtureUuid(35));
    EXPECT_EQ(l.quantity().toWire(), "0.500000");
    EXPECT_EQ(l.cost().toWire(), "1.2500");
    EXPECT_EQ(l.price().toWire(), "12.5000");
    EXPECT_EQ(l.precision(), "MONTH");
    EXPECT_EQ(l.expiry(), "2030-11-30");
    EXPECT_EQ(l.originalExpiry(), "2030-11");
    // Unlike toWire(), toJson() gives back the texts as they were received, so "3" and "12.5" are
    // not padded here.
    EXPECT_EQ(built.toJson().dump(), object.dump());
    EXPECT_EQ(l.toJson().dump(), lot(3, "0.5").dump());
}

TEST(InitializationManifest, RefusesEachFaultWithItsMessage) {
    // Only the first failing rule is reported, so these messages also fix the order of the checks.
    // A zero opening breaks the item total too, 0 against 2.5, yet the lot's message wins because
    // the lot is read before the total is compared. An item without lots sums to 0, so a total of
    // "0.000001" already differs. Number forms are judged by their text: a plus sign or a seventh
    // decimal is refused whatever the value.
    const test::NamedMutation cases[] = {
        {"extra manifest key", [](Json& m) { m["extra"] = 1; }, "Initialization manifest fields differ"},
        {"no items", [](Json& m) { m["items"] = Json::array(); }, "Invalid initialization item array"},
        {"items object", [](Json& m) { m["items"] = Json::object(); }, "Invalid initialization item array"},
        {"item key missing", [](Json& m) { m["items"][0].erase("lots"); }, "Initialization manifest fields differ"},
        {"product not uuid", [](Json& m) { m["items"][0]["pharmacy_product_id"] = "x"; },
         "Expected UUID pharmacy_product_id"},
        {"scope not text", [](Json& m) { m["items"][0]["catalog_scope"] = nullptr; }, "Expected string catalog_scope"},
        {"unknown scope", [](Json& m) { m["items"][0]["catalog_scope"] = "central"; }, "Invalid initialization item"},
        {"lots object", [](Json& m) { m["items"][0]["lots"] = Json::object(); }, "Invalid initialization item"},
        {"total differs", [](Json& m) { m["items"][0]["total_opening_quantity"] = "2.500001"; },
         "Initialization item total differs from original lots"},
        {"no lots but a millionth", [](Json& m) { m["items"].push_back(item(7, Json::array(), "0.000001")); },
         "Initialization item total differs from original lots"},
        {"lot key missing", [](Json& m) { firstLot(m).erase("effective_expiry_date"); },
         "Initialization manifest fields differ"},
        {"lot id not uuid", [](Json& m) { firstLot(m)["inventory_lot_id"] = "lot"; }, "Expected UUID inventory_lot_id"},
        {"quantity seven decimals", [](Json& m) { firstLot(m)["opening_quantity"] = "1.0000001"; },
         "Invalid exact initialization quantity"},
        {"quantity signed", [](Json& m) { firstLot(m)["opening_quantity"] = "+1"; },
         "Invalid exact initialization quantity"},
        {"quantity 15 digits", [](Json& m) { firstLot(m)["opening_quantity"] = std::string(15, '1'); },
         "Invalid exact initialization quantity"},
        {"cost five decimals", [](Json& m) { firstLot(m)["unit_acquisition_cost"] = "1.00001"; },
         "Invalid exact initialization money"},
        {"zero opening", [](Json& m) { firstLot(m)["opening_quantity"] = "0.000000"; }, "Opening lots must be positive"},
        {"none with date", [](Json& m) { firstLot(m)["expiry_precision"] = "NONE"; }, "Stock with no expiry has no date"},
        {"unknown precision", [](Json& m) { firstLot(m)["expiry_precision"] = "WEEK"; },
         "Invalid initialization expiry metadata"},
        {"empty original", [](Json& m) { firstLot(m)["original_expiry_value"] = ""; },
         "Invalid initialization expiry metadata"},
        {"33 unit original", [](Json& m) { firstLot(m)["original_expiry_value"] = std::string(33, 'x'); },
         "Invalid initialization expiry metadata"},
        {"date absent from calendar", [](Json& m) { firstLot(m)["effective_expiry_date"] = "2030-11-31"; },
         "Invalid calendar date"},
        {"duplicate product by case",
         [](Json& m) { m["items"][1]["pharmacy_product_id"] = upperUuid(fixtureUuid(900001)); },
         "Duplicate initialization item"},
        {"movement shared across items",
         [](Json& m) { m["items"][1]["lots"][0]["stock_movement_id"] = firstLot(m)["stock_movement_id"]; },
         "Duplicate or excessive initialization provenance"},
        {"lot shared across items",
         [](Json& m) { m["items"][1]["lots"][0]["inventory_lot_id"] = firstLot(m)["inventory_lot_id"]; },
         "Duplicate or excessive initialization provenance"},
        {"lot shared in other letter case",
         [](Json& m) { m["items"][1]["lots"][0]["inventory_lot_id"] = upperUuid(firstLot(m)["inventory_lot_id"]); },
         "Duplicate or excessive initialization provenance"},
        {"source line shared",
         [](Json& m) { m["items"][1]["lots"][1]["source_line_id"] = m["items"][1]["lots"][0]["source_line_id"]; },
         "Duplicate or excessive initialization provenance"},
        {"batch price differs by a hundredth",
         [](Json& m) {
             // Batch and stock are copied from the neighbouring lot, so the price, 12.51 against
             // 12.5, is the only thing the two lots of this batch disagree on.
             Json& other = m["items"][1]["lots"][1];
             other["manufacturing_batch_id"] = m["items"][1]["lots"][0]["manufacturing_batch_id"];
             other["branch_batch_stock_id"] = m["items"][1]["lots"][0]["branch_batch_stock_id"];
             other["box_selling_price"] = "12.51";
         },
         "Initialization batch ownership or shared price differs"},
        {"batch stock differs",
         [](Json& m) {
             // Only the batch is copied, so one batch would belong to two different stock
             // identifiers.
             m["items"][1]["lots"][1]["manufacturing_batch_id"] = m["items"][1]["lots"][0]["manufacturing_batch_id"];
         },
         "Initialization batch ownership or shared price differs"},
        {"batch of another product",
         [](Json& m) {
             // Stock and price agree with the first item's lot here; what is left to refuse is one
             // batch under two products.
             Json& other = m["items"][1]["lots"][0];
             other["manufacturing_batch_id"] = firstLot(m)["manufacturing_batch_id"];
             other["branch_batch_stock_id"] = firstLot(m)["branch_batch_stock_id"];
         },
         "Initialization batch ownership or shared price differs"},
        {"malformed lot before duplicate product",
         [](Json& m) {
             // Two faults at once. The bad quantity sits in the last lot, yet its message comes
             // out, so the duplicate product is looked for only after the lots of the item have
             // been read.
             m["items"][1]["pharmacy_product_id"] = m["items"][0]["pharmacy_product_id"];
             m["items"][1]["lots"][1]["opening_quantity"] = "x";
         },
         "Invalid exact initialization quantity"},
    };
    for (const auto& c : cases) {
        // A fresh manifest for each case, since the mutation changes it in place.
        Json m = validManifest();
        c.mutate(m);
        EXPECT_EQ(formatRefusal([&] { InitializationManifest(m, true); }), c.expected) << c.fault;
    }
}

TEST(InitializationManifest, AcceptsTheFormsThatMeanTheSameValue) {
    const struct {
        const char* name;
        std::function<void(Json&)> mutate;
    } cases[] = {
        {"empty item", [](Json& m) { m["items"].push_back(item(7, Json::array(), "0")); }},
        {"leading zeros and six decimals", [](Json& m) {
             // Still 2.5 by value, so the item total of "2.5" keeps matching: leading and trailing
             // zeros do not count.
             firstLot(m)["opening_quantity"] = "0002.500000";
         }},
        {"shared batch price in one and two decimals",
         [](Json& m) {
             // The counterpart of the refused 12.51: "12.50" and "12.5" are the same price, so the
             // two lots may share the batch.
             Json& other = m["items"][1]["lots"][1];
             other["manufacturing_batch_id"] = m["items"][1]["lots"][0]["manufacturing_batch_id"];
             other["branch_batch_stock_id"] = m["items"][1]["lots"][0]["branch_batch_stock_id"];
             other["box_selling_price"] = "12.50";
         }},
        {"shared batch in other letter case",
         [](Json& m) {
             Json& other = m["items"][1]["lots"][1];
             // Batch and stock are matched without regard to letter case, so these lots still
             // agree on both.
             other["manufacturing_batch_id"] = upperUuid(m["items"][1]["lots"][0]["manufacturing_batch_id"]);
             other["branch_batch_stock_id"] = upperUuid(m["items"][1]["lots"][0]["branch_batch_stock_id"]);
         }},
        {"no expiry", [](Json& m) {
             // The three fields go together: NONE with a date left in place is refused as stock
             // with no expiry that has a date.
             firstLot(m)["expiry_precision"] = "NONE";
             firstLot(m)["effective_expiry_date"] = nullptr;
             firstLot(m)["original_expiry_value"] = nullptr;
         }},
    };
    for (const auto& c : cases) {
        Json m = validManifest();
        c.mutate(m);
        // The braces matter: with parentheses, this statement would declare a new variable m
        // instead of building a manifest from the outer one.
        EXPECT_EQ(formatRefusal([&] { InitializationManifest{m}; }), "accepted") << c.name;
    }
}

TEST(InitializationManifest, MonthDatesMidMonthOnlyInReceipts) {
    // The second value of a pair tells whether the constructor accepts the date without its second
    // argument. The 15th passes only with true; the first and the last day of November pass both
    // ways.
    for (const auto& [date, countAccepts] :
         {std::pair{"2030-11-15", false}, std::pair{"2030-11-01", true}, std::pair{"2030-11-30", true}}) {
        Json m = validManifest();
        firstLot(m)["effective_expiry_date"] = date;
        EXPECT_EQ(formatRefusal([&] { InitializationManifest(m, true); }), "accepted") << date;
        EXPECT_EQ(formatRefusal([&] { InitializationManifest{m}; }),
                  countAccepts ? "accepted" : "MONTH expiry uses the last day of its month")
            << date;
    }
}

TEST(InitializationManifest, BoundsItemsAtFiftyThousand) {
    Json tooManyItems = Json::array();
    // The loop includes 50000, so it makes 50001 items. Empty items with a total of "0" are valid
    // in themselves, which leaves the count as the reason for the refusal. The message is the same
    // as for an empty array.
    for (int n = 0; n <= 50000; ++n) {
        tooManyItems.push_back(item(n, Json::array(), "0"));
    }
    EXPECT_EQ(formatRefusal([&] { InitializationManifest(manifest(tooManyItems)); }),
              "Invalid initialization item array");
}

TEST(InitializationManifest, BoundsLotsOfAllItemsTogether) {
    // 50001 lots in two items, neither above the per-item bound.
    Json tooManyLots = manifest(Json::array({item(1, Json::array(), "25000"), item(2, Json::array(), "25001")}));
    // An opening quantity of 1 makes an item's total equal to its number of lots: 25000 and 25001.
    const Json base = lot(0, "1");
    for (int n = 1; n <= 50001; ++n) {
        // Lots 1 to 25000 go to the first item and the remaining 25001 to the second.
        const int product = n <= 25000 ? 0 : 1;
        Json& lots = tooManyLots["items"][product]["lots"];
        lots.push_back(base);
        Json& added = lots.back();
        // One batch per product, because a batch shared by two products is refused. Within an item
        // the lots also share the stock identifier and price of the base lot, as lots of one batch
        // must.
        added["manufacturing_batch_id"] = fixtureUuid(800000 + product);
        // These three identifiers must differ from lot to lot. A repeated one gives the very
        // message expected below, and the test would then pass without reaching the bound.
        added["source_line_id"] = fixtureUuid(n * 10 + 1);
        added["inventory_lot_id"] = fixtureUuid(n * 10 + 4);
        added["stock_movement_id"] = fixtureUuid(n * 10 + 5);
    }
    EXPECT_EQ(formatRefusal([&] { InitializationManifest{tooManyLots}; }),
              "Duplicate or excessive initialization provenance");
}

TEST(InitializationManifest, ItemsAndLotsKeepTheWriterTextOfTheirOwnObject) {
    // Texts the writer escapes, brackets inside strings, and members in
    // another order: each record's text is still that of its own object.
    Json tricky = lot(4);
    // Twelve UTF-16 units, well below the 33 that are refused, so the value passes the expiry
    // rules and only its escaping is put to the test.
    tricky["original_expiry_value"] = "a\"}],\\\"[{\n\x01\u00e9";
    // The two lots hold the default 2.5 each, which gives the total of 5.
    Json lotsFirst{{"lots", Json::array({lot(5), tricky})},
                   {"total_opening_quantity", "5"},
                   {"catalog_scope", "PHARMACY"},
                   {"pharmacy_product_id", fixtureUuid(900005)}};
    Json m = validManifest();
    // An item without lots comes before the tricky one, so finding a record's text must also work
    // past an empty list.
    m["items"].push_back(item(6, Json::array(), "0"));
    m["items"].push_back(lotsFirst);
    const InitializationManifest built(m, true);
    ASSERT_EQ(built.items().size(), 4u);
    for (std::size_t i = 0; i < built.items().size(); ++i) {
        const InitializationItem& it = built.items()[i];
        EXPECT_EQ(it.storedText(), WireJson::javascript(m["items"][i])) << i;
        // An item read by itself must store the same text as the one read inside the manifest, and
        // so must its lots.
        const InitializationItem alone(m["items"][i], true);
        EXPECT_EQ(alone.storedText(), it.storedText()) << i;
        ASSERT_EQ(it.lots().size(), m["items"][i]["lots"].size()) << i;
        for (std::size_t j = 0; j < it.lots().size(); ++j) {
            EXPECT_EQ(it.lots()[j].storedText(), WireJson::javascript(m["items"][i]["lots"][j])) << i << "/" << j;
            EXPECT_EQ(alone.lots()[j].storedText(), it.lots()[j].storedText()) << i << "/" << j;
        }
    }
    // The stored text is escaped, but the getter returns the plain string.
    EXPECT_EQ(built.items()[3].lots()[1].originalExpiry(), tricky["original_expiry_value"].get<std::string>());
}

TEST(InitializationManifest, UuidsKeepTheirLetterCase) {
    Json m = validManifest();
    // 14 is the inventory_lot_id of lot 1. Duplicates are found without regard to letter case, but
    // the identifier is kept as it was sent.
    const std::string upper = upperUuid(fixtureUuid(14));
    firstLot(m)["inventory_lot_id"] = upper;
    const InitializationManifest built(m);
    EXPECT_EQ(built.items()[0].lots()[0].lotId(), upper);
}

}  // namespace
}  // namespace tovera
