/*
 * Hands JSON rows to three readers, for transfers, recent waste and waste lots, and compares the
 * fields they give back or the text of their refusal. Two builders return a fresh valid row on
 * each call, so a test can spoil one key without touching another test. Reading a list and reading
 * a single row behave differently: the list drops a row that does not read, while the single-row
 * call throws. Optional fields that do not read are left empty and the row survives.
 */
#include "protocol/catalogue/lookup_lists.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

// The hex letters are upper case on purpose: readers give ids back in lower case, so expectations
// compare with kLotLower.
constexpr const char* kLot = "ABCDEF01-1111-4111-8111-111111111111";
constexpr const char* kLotLower = "abcdef01-1111-4111-8111-111111111111";

// Carries the awkward values the list test relies on: a source id ending in an upper-case A, a
// padded source name and a destination name of blanks alone.
Json transferRow(const char* id) {
    return {
        {"id", id},
        {"request_number", "TR-7"},
        {"status", "DRAFT"},
        {"source_branch_id", "22222222-2222-4222-8222-22222222222A"},
        {"destination_branch_id", "33333333-3333-4333-8333-333333333333"},
        {"source_branch_name", "  Downtown  "},
        {"destination_branch_name", "   "},
        {"created_at", "2024-05-01T08:00:00.5Z"},
    };
}

// The expiry date has the right shape but is no real day, and the batch number is padded;
// WasteLotChoiceFields depends on both.
Json lotRow() {
    return {
        {"inventory_lot_id", kLot},
        {"product_name", "Paracetamol"},
        {"available_base_quantity", "12.500000"},
        {"batch_number", " B-12 "},
        {"expiry_date", "2025-02-30"},
    };
}

// Gives the raw tick count since 1970. The expected numbers are microseconds, so a change of the
// clock's tick would break every comparison that uses it.
std::int64_t microsOf(const LenientInstant& instant) { return instant.time.time_since_epoch().count(); }

// A bare array and an object without the items key are refused alike, while an empty items array
// is a valid empty list.
TEST(LookupLists, ListNeedsItemsAndSkipsRowsThatDoNotRead) {
    EXPECT_EQ(formatRefusal([] { TransferListItem::listFromJson(Json::array()); }), "Expected an items list");
    EXPECT_EQ(formatRefusal([] { TransferListItem::listFromJson({{"rows", Json::array()}}); }),
              "Expected an items list");
    EXPECT_TRUE(TransferListItem::listFromJson({{"items", Json::array()}}).empty());

    // Of the five entries, the number, the text and the row with a bad id are dropped; the two
    // good rows stay in their order.
    const Json body = {{"items",
                        {5, "text", transferRow("11111111-1111-4111-8111-11111111111A"), transferRow("not-a-uuid"),
                         transferRow("44444444-4444-4444-8444-444444444444")}}};
    const std::vector<TransferListItem> rows = TransferListItem::listFromJson(body);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id(), "11111111-1111-4111-8111-11111111111a");
    EXPECT_EQ(rows[1].id(), "44444444-4444-4444-8444-444444444444");
    EXPECT_EQ(rows[0].sourceBranchId(), "22222222-2222-4222-8222-22222222222a");
    EXPECT_EQ(rows[0].requestNumber(), "TR-7");
    EXPECT_EQ(rows[0].sourceBranchName(), "Downtown");
    // A name of blanks trims to nothing and reads as absent, not as an empty string.
    EXPECT_FALSE(rows[0].destinationBranchName());
    ASSERT_TRUE(rows[0].createdAt());
    EXPECT_TRUE(rows[0].createdAt()->zoned);
    // 2024-05-01T08:00:00Z is 1714550400 seconds after 1970; the half second adds 500000
    // microseconds.
    EXPECT_EQ(microsOf(*rows[0].createdAt()), 1714550400500000);
}

// The single-row reader names the key that stopped it, which is what the list reader hides by
// skipping the row.
TEST(LookupLists, RowReaderRefusesRequiredFields) {
    Json noNumber = transferRow(kLot);
    noNumber.erase("request_number");
    EXPECT_EQ(formatRefusal([&] { TransferListItem::fromJson(noNumber); }), "Expected string request_number");
    Json badDestination = transferRow(kLot);
    badDestination["destination_branch_id"] = "x";
    EXPECT_EQ(formatRefusal([&] { TransferListItem::fromJson(badDestination); }),
              "Expected UUID destination_branch_id");
    Json waste = {{"id", kLot}, {"product_name", "P"}, {"base_unit_quantity", "1"}, {"status", "POSTED"}};
    EXPECT_EQ(formatRefusal([&] { RecentWaste::fromJson(waste); }), "Expected string reason_code");
}

// A creation time that does not read leaves createdAt empty and never costs the row, so the helper
// can call fromJson without expecting a throw.
TEST(LookupLists, LenientCreatedAt) {
    const auto readAt = [](Json createdAt) {
        Json row = transferRow(kLot);
        row["created_at"] = std::move(createdAt);
        return TransferListItem::fromJson(row).createdAt();
    };
    EXPECT_FALSE(readAt("last tuesday"));
    // The number equals the epoch seconds of 08:00 that day, yet it is not taken: the time has to
    // be text.
    EXPECT_FALSE(readAt(1714550400));
    EXPECT_FALSE(readAt("2024-05-01T8:00"));
    EXPECT_FALSE(readAt("2024-05-01T08:00:00Zjunk"));

    // Without a zone the clock time is counted as if it were UTC, and zoned is false so that a
    // caller can tell the difference.
    const auto local = readAt("2024-05-01 08:00");
    ASSERT_TRUE(local);
    EXPECT_FALSE(local->zoned);
    EXPECT_EQ(microsOf(*local), 1714550400000000);

    // The compact form with a decimal comma also reads. 10:00:00.25 at +02:00 is 08:00:00.25 UTC,
    // hence the trailing 250000.
    const auto offset = readAt("20240501T100000,25+0200");
    ASSERT_TRUE(offset);
    EXPECT_TRUE(offset->zoned);
    EXPECT_EQ(microsOf(*offset), 1714550400250000);

    const auto dateOnly = readAt("2024-05-01");
    ASSERT_TRUE(dateOnly);
    // A date alone means midnight, 28,800 seconds before the 08:00 value above.
    EXPECT_EQ(microsOf(*dateOnly), 1714521600000000);

    // The reader's range ends 100,000,000 days either side of 1970.
    const auto latest = readAt("+275760-09-13T00:00:00Z");
    ASSERT_TRUE(latest);
    // 100,000,000 days times 86,400 seconds times 1,000,000 is 8.64e18, which still fits a signed
    // 64-bit count (about 9.22e18).
    EXPECT_EQ(microsOf(*latest), 8'640'000'000'000'000'000);
    EXPECT_FALSE(readAt("+275760-09-13T00:00:00.000001Z"));
    const auto earliest = readAt("-271821-04-20T00:00:00Z");
    ASSERT_TRUE(earliest);
    EXPECT_EQ(microsOf(*earliest), -8'640'000'000'000'000'000);
    EXPECT_FALSE(readAt("-271821-04-19T23:59:59.999999Z"));
    // Year 999999 would overflow that count, so it has to be refused before the microseconds are
    // formed.
    EXPECT_FALSE(readAt("+999999-12-31T23:59:59Z"));
    EXPECT_FALSE(readAt("-999999-01-01"));

    // February 2024 has 29 days, so day 30 moves on to March 1 instead of being refused.
    const auto rolledOver = readAt("2024-02-30T00:00:00Z");
    ASSERT_TRUE(rolledOver);
    EXPECT_EQ(microsOf(*rolledOver), microsOf(*readAt("2024-03-01T00:00:00Z")));
}

TEST(LookupLists, WasteLotChoiceFields) {
    const WasteLotChoice choice = WasteLotChoice::fromJson(lotRow());
    EXPECT_EQ(choice.lotId(), kLotLower);
    EXPECT_EQ(choice.productName(), "Paracetamol");
    EXPECT_EQ(choice.availableQuantity(), "12.500000");
    EXPECT_EQ(choice.batchNumber(), "B-12");
    EXPECT_EQ(choice.expiryDate(), "2025-02-30");

    Json sparse = lotRow();
    sparse["batch_number"] = "   ";
    // Expiry dates are judged by shape alone: one-digit month and day leave the field empty, while
    // the impossible 2025-02-30 above is kept as written.
    sparse["expiry_date"] = "2025-2-3";
    const WasteLotChoice bare = WasteLotChoice::fromJson(sparse);
    EXPECT_FALSE(bare.batchNumber());
    EXPECT_FALSE(bare.expiryDate());
}

// Quantities may arrive as JSON numbers or as text, and both must end as plain decimal text
// without sign or exponent.
TEST(LookupLists, DecimalTextOfNumbersAndTexts) {
    struct Case {
        Json value;
        const char* text;  // nullptr: refused
    };
    // Whole numbers up to 18446744073709551615 keep their digits. Larger ones parse as floating
    // point, so 100000000000000000000 gains ".0". Floating values lose trailing zeros (12.50 gives
    // 12.5) but keep one decimal. 0.000001 and 9.999999999999999e20 are still written out, while
    // 1e-7 and 1e21 are refused. Negative zero is refused like other negatives.
    const std::vector<Case> cases{
        {Json::parse("12.50"), "12.5"},
        {Json::parse("12"), "12"},
        {Json::parse("12.0"), "12.0"},
        {Json::parse("0"), "0"},
        {Json::parse("0.0"), "0.0"},
        {Json::parse("-0.0"), nullptr},
        {Json::parse("1E2"), "100.0"},
        {Json::parse("18446744073709551615"), "18446744073709551615"},
        {Json::parse("0.1"), "0.1"},
        {Json::parse("0.30000000000000004"), "0.30000000000000004"},
        {Json::parse("123456789.123"), "123456789.123"},
        {Json::parse("0.000001"), "0.000001"},
        {Json::parse("2.5e-6"), "0.0000025"},
        {Json::parse("0.25"), "0.25"},
        {Json::parse("123456789012345678901234"), nullptr},
        {Json::parse("1e-7"), nullptr},
        {Json::parse("1.5e-7"), nullptr},
        {Json::parse("5e-324"), nullptr},
        {Json::parse("1.7976931348623157e308"), nullptr},
        {Json::parse("100000000000000000000"), "100000000000000000000.0"},
        {Json::parse("9.999999999999999e20"), "999999999999999900000.0"},
        {Json::parse("1e21"), nullptr},
        {Json::parse("-1"), nullptr},
        {Json::parse("-0.5"), nullptr},
        {"7.125", "7.125"},
        {"+7", nullptr},
        {"-7", nullptr},
        {"7.", nullptr},
        {"", nullptr},
        {true, nullptr},
    };
    for (const Case& c : cases) {
        Json row = lotRow();
        row["available_base_quantity"] = c.value;
        if (c.text == nullptr) {
            EXPECT_EQ(formatRefusal([&] { WasteLotChoice::fromJson(row); }), "Expected decimal available_base_quantity")
                << c.value;
        } else {
            EXPECT_EQ(WasteLotChoice::fromJson(row).availableQuantity(), c.text) << c.value;
        }
    }
}

// The same row appears twice with one id and both copies are kept: the list does not remove
// duplicates. The negative row between them disappears without failing the list.
TEST(LookupLists, RecentWasteDropsNegativeQuantities) {
    const Json good = {{"id", kLot},         {"product_name", "P"},      {"base_unit_quantity", 3},
                       {"reason_code", "BROKEN"}, {"status", "POSTED"}, {"created_at", "nope"}};
    Json negative = good;
    negative["base_unit_quantity"] = -3;
    const std::vector<RecentWaste> rows = RecentWaste::listFromJson({{"items", {good, negative, good}}});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id(), kLotLower);
    EXPECT_EQ(rows[0].quantity(), "3");
    EXPECT_EQ(rows[0].reasonCode(), "BROKEN");
    // An unreadable creation time empties the field but, unlike a negative quantity, does not drop
    // the row.
    EXPECT_FALSE(rows[0].createdAt());
    EXPECT_FALSE(rows[0].batchNumber());
}

}  // namespace
}  // namespace tovera
