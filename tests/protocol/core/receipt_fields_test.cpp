/*
 * Checks the strict readers for receipt objects: the exact set of keys, lower-case UUIDs, money
 * with four decimals and quantities with six. Each reader is given a JSON object and a key, and
 * its refusal is compared by message through formatRefusal, which gives "accepted" if nothing was
 * thrown.
 */
#include "protocol/core/receipt_fields.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "protocol/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

TEST(ReceiptFields, ExactKeySet) {
    // The null under "a" shows that having the key is enough for this check.
    const Json object = {{"a", nullptr}, {"b", 1}, {"c", 2}};
    EXPECT_NO_THROW(receiptFields(object, {"a", "b", "c"}));
    // Optional keys may be present, like "c", or missing, like "d".
    EXPECT_NO_THROW(receiptFields(object, {"a", "b"}, {"c", "d"}));
    static constexpr std::array<std::string_view, 3> kRequired{"a", "b", "c"};
    EXPECT_NO_THROW(receiptFields(object, kRequired));

    const char* const kMessage = "Receipt fields differ from endpoint schema";
    // An unlisted key is refused just like a missing one, with the same message, so a new member
    // in a receipt must be added to the lists before it is accepted.
    EXPECT_EQ(formatRefusal([&] { receiptFields(object, {"a", "b"}); }), kMessage);         // c is unknown
    EXPECT_EQ(formatRefusal([&] { receiptFields(object, {"a", "b", "c", "d"}); }), kMessage);  // d is missing
    EXPECT_EQ(formatRefusal([&] { receiptFields(object, {"a", "b", "c"}, {"c"}); }), "accepted");
    EXPECT_EQ(formatRefusal([] { receiptFields(Json::array(), {}); }), kMessage);
}

TEST(ReceiptFields, LowerCaseUuids) {
    const Json object = {{"id", "123e4567-e89b-12d3-a456-426614174000"},
                         {"upper", "123E4567-E89B-12D3-A456-426614174000"},
                         {"short", "123e4567-e89b-12d3-426614174000"},
                         {"none", nullptr}};
    EXPECT_EQ(receiptUuid(object, "id"), "123e4567-e89b-12d3-a456-426614174000");
    EXPECT_EQ(formatRefusal([&] { receiptUuid(object, "upper"); }), "Receipt protocol requires lowercase UUID");
    // The refusal for a bad shape names the key; the one for upper case does not.
    EXPECT_EQ(formatRefusal([&] { receiptUuid(object, "short"); }), "Expected UUID short");
    EXPECT_EQ(formatRefusal([&] { receiptUuid(object, "absent"); }), "Expected string absent");
    // Null and missing both give no value, but an id that is present must still pass the full
    // check, so upper case is refused here too.
    EXPECT_FALSE(receiptNullableUuid(object, "none"));
    EXPECT_FALSE(receiptNullableUuid(object, "absent"));
    EXPECT_EQ(receiptNullableUuid(object, "id"), "123e4567-e89b-12d3-a456-426614174000");
    EXPECT_EQ(formatRefusal([&] { receiptNullableUuid(object, "upper"); }),
              "Receipt protocol requires lowercase UUID");
}

std::string moneyRefusal(const Json& value) {
    return formatRefusal([&] { receiptMoney(Json{{"amount", value}}, "amount"); });
}

TEST(ReceiptFields, Money) {
    // The text is normalised on reading: "0001.5" and "1.5" would both be written as "1.5000".
    EXPECT_EQ(receiptMoney(Json{{"amount", "0001.5"}}, "amount").toWire(), "1.5000");
    EXPECT_EQ(receiptMoney(Json{{"amount", "0"}}, "amount").toWire(), "0.0000");
    EXPECT_EQ(receiptMoney(Json{{"amount", "999999999999999.9999"}}, "amount").toWire(), "999999999999999.9999");
    // Nothing is trimmed, rounded or repaired: " 1" and "1.23456" are refused, and so is a
    // sixteenth whole digit.
    for (const char* bad : {"1.", ".5", "-1", "+1", "1e3", " 1", "1.23456", "1000000000000000", ""}) {
        EXPECT_EQ(moneyRefusal(bad), "Exact receipt money4 required") << bad;
    }
    // Numbers and null fail on type, before the format is looked at.
    EXPECT_EQ(moneyRefusal(1), "Expected string amount");
    EXPECT_EQ(moneyRefusal(nullptr), "Expected string amount");
}

TEST(ReceiptFields, Quantity) {
    const auto quantity = [](const char* text, bool positive) {
        return receiptQuantity(Json{{"quantity", text}}, "quantity", positive);
    };
    // The upper limit is fourteen whole digits and six decimals, against fifteen and four for
    // money.
    EXPECT_EQ(quantity("99999999999999.999999", false).toWire(), "99999999999999.999999");
    // Zero is accepted unless a positive quantity is asked for; the smallest positive one is
    // 0.000001.
    EXPECT_EQ(quantity("0", false).toWire(), "0.000000");
    EXPECT_EQ(quantity("0.000001", true).toWire(), "0.000001");
    EXPECT_EQ(formatRefusal([&] { quantity("0.000", true); }), "Positive receipt quantity required");
    // Leading zeros count towards the fourteen digits, so the second text is refused although its
    // value is 1.
    for (const char* bad : {"100000000000000", "000000000000001", "1.1234567", "-1", "1.", "1e2"}) {
        EXPECT_EQ(formatRefusal([&] { quantity(bad, false); }), "Exact receipt quantity6 required") << bad;
    }
    // Here the third argument is left to its default, and the missing key is refused for its type.
    EXPECT_EQ(formatRefusal([] { receiptQuantity(Json::object(), "quantity"); }), "Expected string quantity");
}

}  // namespace
}  // namespace tovera
