/*
 * Covers the delivery fee: the rules its JSON must meet, how it is written back and compared, and
 * how an order gets its fee. The rule table changes a valid fee one fault at a time and compares
 * the refusal text. fromJson refuses bad input with a message, while of and listOf build on the
 * same form but leave bad fees out quietly. resolveDeliveryFee then picks from the offered fees or
 * throws DeliveryFeeRequired.
 */
#include "protocol/sales/delivery_fee.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

// Astral characters count two UTF-16 units each.
std::string astralText(std::size_t characters) {
    // Each of these characters takes four UTF-8 bytes. Thirty of them are therefore 120 bytes but
    // 60 units, which tells a limit on units apart from one on bytes or on characters.
    std::string text;
    for (std::size_t at = 0; at < characters; ++at) {
        text += "\U0001F69A";
    }
    return text;
}

// Price and distances are text, as bare numbers are refused for them. The band from 0 to 0.5 also
// shows that a lower end of zero is allowed.
Json feeJson() {
    return Json{{"id", "f-1"}, {"name", "Near"}, {"price", "5.5"}, {"from_km", "0"}, {"to_km", "0.5"}};
}

TEST(DeliveryFee, RefusesEachBrokenRuleWithItsMessage) {
    // The paired entries mark the limits. A name may have 60 units and must hold something other
    // than blanks. A price takes up to 15 digits before the point and 4 after it, with no sign and
    // no leading zero. A distance of 7 digits or 3 decimals is too long. The band needs both ends
    // or neither, and they are compared as numbers: "2" equals "2.00", and "10" is above "9.99"
    // although it sorts before it as text.
    const std::vector<test::NamedMutation> cases{
        {"the fixture", [](Json&) {}, "accepted"},
        {"no object", [](Json& f) { f = "fee"; }, "Delivery fee expected"},
        {"no id and no band",
         [](Json& f) {
             // An absent end and a null end both count as no end, so mixing the two forms still
             // gives a fee without a band.
             f.erase("id");
             f["from_km"] = nullptr;
             f.erase("to_km");
         },
         "accepted"},
        {"a numeric id", [](Json& f) { f["id"] = 1; }, "Delivery fee id"},
        {"a name of 60 units", [](Json& f) { f["name"] = std::string(60, 'n'); }, "accepted"},
        {"a name of 61 units", [](Json& f) { f["name"] = std::string(61, 'n'); }, "Delivery fee name"},
        {"a name of spaces", [](Json& f) { f["name"] = "  "; }, "Delivery fee name"},
        {"a name of Unicode blanks", [](Json& f) { f["name"] = "\u00A0\u3000"; }, "Delivery fee name"},
        {"a name of 30 astral characters, 60 units", [](Json& f) { f["name"] = astralText(30); }, "accepted"},
        {"a name of 31 astral characters, 62 units", [](Json& f) { f["name"] = astralText(31); },
         "Delivery fee name"},
        {"no name", [](Json& f) { f.erase("name"); }, "Delivery fee name"},
        {"price zero", [](Json& f) { f["price"] = "0"; }, "accepted"},
        {"price below one", [](Json& f) { f["price"] = "0.5"; }, "accepted"},
        {"price without a digit after the point", [](Json& f) { f["price"] = "5."; }, "Delivery fee price"},
        {"price of 15 digits and 4 decimals", [](Json& f) { f["price"] = "999999999999999.9999"; }, "accepted"},
        {"price of 16 digits", [](Json& f) { f["price"] = "1000000000000000"; }, "Delivery fee price"},
        {"price with a leading zero", [](Json& f) { f["price"] = "00.5"; }, "Delivery fee price"},
        {"negative price", [](Json& f) { f["price"] = "-1"; }, "Delivery fee price"},
        {"price of 5 decimals", [](Json& f) { f["price"] = "1.00001"; }, "Delivery fee price"},
        {"price with a comma", [](Json& f) { f["price"] = "1,5"; }, "Delivery fee price"},
        {"a numeric price", [](Json& f) { f["price"] = 5; }, "Delivery fee price"},
        {"a distance of 7 digits", [](Json& f) { f["to_km"] = "1000000"; }, "Delivery fee radius"},
        {"a distance of 3 decimals", [](Json& f) { f["to_km"] = "1.005"; }, "Delivery fee radius"},
        {"a numeric distance", [](Json& f) { f["from_km"] = 0; }, "Delivery fee radius"},
        {"one end of the band", [](Json& f) { f["from_km"] = nullptr; f["to_km"] = "3"; },
         "Delivery fee radius needs both ends"},
        {"equal ends", [](Json& f) { f["from_km"] = "2"; f["to_km"] = "2.00"; },
         "Delivery fee radius From must be below To"},
        {"ends the wrong way round", [](Json& f) { f["from_km"] = "10"; f["to_km"] = "9.99"; },
         "Delivery fee radius From must be below To"},
    };
    for (const test::NamedMutation& c : cases) {
        Json fee = feeJson();
        // The mutation may replace the whole value and not just a key, as the "no object" entry
        // does.
        c.mutate(fee);
        EXPECT_EQ(formatRefusal([&] { DeliveryFee::fromJson(fee); }), c.expected) << c.fault;
    }
}

TEST(DeliveryFee, KeepsWhatCameAndWritesItBack) {
    const DeliveryFee fee = DeliveryFee::fromJson(Json{{"name", "  Far  "}, {"price", "12.5"}});
    // Blanks around the name are kept, although a name of nothing but blanks is refused.
    EXPECT_EQ(fee.name(), "  Far  ");
    // Units are ten-thousandths, so 12.5 becomes 125000.
    EXPECT_EQ(fee.units(), BigInteger(125000));
    // The written form has all five keys, with null for those that were absent, and the price
    // keeps the text it came with.
    EXPECT_EQ(fee.toJson(),
              (Json{{"id", nullptr}, {"name", "  Far  "}, {"price", "12.5"}, {"from_km", nullptr}, {"to_km", nullptr}}));
    EXPECT_EQ(DeliveryFee::fromJson(feeJson()).toJson(), feeJson());
}

TEST(DeliveryFee, EqualityAndHashFollowThePriceValueAndTheDistanceTexts) {
    Json fivePointZero = feeJson();
    // "5.5" and "5.50" are the same amount, so the fees must be equal and share a hash; otherwise
    // the set below would hold both.
    fivePointZero["price"] = "5.50";
    const DeliveryFee first = DeliveryFee::fromJson(feeJson());
    const DeliveryFee second = DeliveryFee::fromJson(fivePointZero);
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::hash<DeliveryFee>{}(first), std::hash<DeliveryFee>{}(second));
    EXPECT_EQ((std::unordered_set<DeliveryFee>{first, second}).size(), 1U);

    Json otherText = feeJson();
    // Distances are compared by their text, so "0" and "0.0" make different fees although the
    // number is the same.
    otherText["from_km"] = "0.0";
    EXPECT_NE(first, DeliveryFee::fromJson(otherText));
    Json otherId = feeJson();
    otherId["id"] = nullptr;
    EXPECT_NE(first, DeliveryFee::fromJson(otherId));
}

TEST(DeliveryFee, OfAndListOfLeaveMalformedFeesOut) {
    // of looks under the delivery_fee key of the object it is given. A missing key, a null and a
    // fee without a name all give no fee instead of a refusal.
    EXPECT_EQ(DeliveryFee::of(Json{{"delivery_fee", feeJson()}}), DeliveryFee::fromJson(feeJson()));
    EXPECT_FALSE(DeliveryFee::of(Json::object()));
    EXPECT_FALSE(DeliveryFee::of(Json{{"delivery_fee", nullptr}}));
    EXPECT_FALSE(DeliveryFee::of(Json{{"delivery_fee", {{"price", "1"}}}}));

    // One bad entry does not spoil the list: the nameless fee and the plain text are skipped and
    // the good one stays.
    const std::vector<DeliveryFee> fees = DeliveryFee::listOf(Json::array({feeJson(), Json{{"price", "1"}}, "x"}));
    ASSERT_EQ(fees.size(), 1U);
    EXPECT_EQ(fees[0].id(), "f-1");
    // listOf takes the array itself. An object wrapped around it gives an empty list.
    EXPECT_TRUE(DeliveryFee::listOf(Json{{"fees", Json::array({feeJson()})}}).empty());
}

TEST(DeliveryFee, ResolveTheFeeOfADeliveryOrder) {
    const DeliveryFee near = DeliveryFee::fromJson(feeJson());
    Json farJson = feeJson();
    // Apart from the id the two fees are the same, so choosing "f-2" can succeed only by matching
    // ids.
    farJson["id"] = "f-2";
    const DeliveryFee far = DeliveryFee::fromJson(farJson);

    // With nothing offered and nothing chosen, a built-in free fee without an id is used.
    const DeliveryFee builtIn = resolveDeliveryFee({}, std::nullopt);
    EXPECT_EQ(builtIn.toJson(),
              (Json{{"id", nullptr}, {"name", "Delivery"}, {"price", "0.00"}, {"from_km", nullptr}, {"to_km", nullptr}}));
    // A single offered fee needs no choice.
    EXPECT_EQ(resolveDeliveryFee({near}, std::nullopt), near);
    EXPECT_EQ(resolveDeliveryFee({near, far}, std::string("f-2")), far);

    struct Refusal {
        std::vector<DeliveryFee> offered;
        std::optional<std::string> chosen;
        bool noLongerInUse;
        const char* message;
    };
    // Two fees without a choice leave the matter open, so one must be chosen. A chosen id that is
    // not offered is refused even where a fallback exists: the lone fee is not taken in its place,
    // nor the built-in one when the list is empty.
    const std::vector<Refusal> refusals{
        {{near, far}, std::nullopt, false, "Choose a delivery fee for this Delivery order"},
        {{near}, std::string("f-9"), true, "This delivery fee is no longer in use; choose it again"},
        {{}, std::string("f-1"), true, "This delivery fee is no longer in use; choose it again"},
    };
    for (const Refusal& r : refusals) {
        try {
            resolveDeliveryFee(r.offered, r.chosen);
            // Reached when nothing was thrown; without it a missing refusal would pass unnoticed.
            ADD_FAILURE() << r.message;
        } catch (const DeliveryFeeRequired& failure) {
            EXPECT_EQ(failure.noLongerInUse(), r.noLongerInUse);
            EXPECT_EQ(failure.message(), r.message);
        }
    }
}

}  // namespace
}  // namespace tovera
