#include "main_runtime/sales/lot_row.h"

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "support/refusal.h"

namespace tovera {
namespace {

// Every member a lot reads, written out (absent, or its value's JSON).
std::string membersOf(const LotRow& row) {
    std::string written;
    for (std::size_t member = 0; member <= static_cast<std::size_t>(LotRow::Member::cost); ++member) {
        const Json* value = row.find(static_cast<LotRow::Member>(member));
        written += (value == nullptr ? std::string("absent") : value->dump()) + ";";
    }
    return written;
}

// What `read` gives, or its failure.
template <typename Read>
std::string outcomeOf(Read read) {
    try {
        return read();
    } catch (const FormatException& failure) {
        return "FormatException: " + failure.message();
    } catch (const std::exception& failure) {
        return std::string("other: ") + failure.what();
    }
}

// A repeated key keeps its last value, as decoding the whole row keeps it (a
// reader taking the first, as SQLite's json_extract does, would differ).
TEST(LotRowTest, TheStoredTextGivesTheMembersTheWholeRowsDecodingGives) {
    const std::string lot =
        R"("id":"3f0d8a4e-1c52-4b7e-9a65-2f4c1d9e8b70","branch_batch_stock_id":"5b1e2c3d-4f5a-4b6c-8d7e-9f0a1b2c3d4e",)"
        R"("row_version":"2","physical_on_hand_projection":"10.000000","on_hold_projection":"0.000000",)"
        R"("quarantine_projection":"1.000000","effective_expiry_date":"2026-06-01","expiry_precision":"DAY",)"
        R"("original_expiry_value":"2026-06-01","received_at":"2025-01-10T08:00:00Z","unit_acquisition_cost":"1.5000")";
    const std::vector<std::string> texts{
        "{" + lot + "}",
        "{}",
        R"({"pharmacy_id":null,"expiry_precision":"NONE","effective_expiry_date":null,"original_expiry_value":null})",
        R"({"id":true,"row_version":false,"name":"not a lot member"})",
        // Repeated keys: of a lot's member, of another member, and of one whose last value is not flat.
        "{" + lot + R"(,"quarantine_projection":"0.500000","id":"first id loses"})",
        R"({"quarantine_projection":"5.000000","branch_id":"a","branch_id":"b","quarantine_projection":"2.000000"})",
        R"({"row_version":"1","row_version":2})",
        R"({"cost":"1","unit_acquisition_cost":"1","unit_acquisition_cost":null})",
        // Shapes left to the full decoding, and failures.
        R"({"id":"a\u0041","row_version":3,"on_hold_projection":{"a":"b"}})",
        R"({"received_at":"say \"hi\"","effective_expiry_date":["2026-06-01"]})",
        "", "[]", R"({"id":"a",})", R"({"id":"a"}x)", "{\"id\":\"\xC0\xAF\"}"};
    for (const std::string& text : texts) {
        const std::string direct = outcomeOf([&] { return membersOf(LotRow::fromText(text)); });
        const std::string decoded = outcomeOf([&] {
            const Json row = syncObject(text);
            return membersOf(LotRow::of(row));
        });
        EXPECT_EQ(direct, decoded) << text.substr(0, 60);
    }
}

TEST(LotRowTest, AProjectionIsWrittenOverTheMembersItHas) {
    const LotRow row = LotRow::fromText(R"({"id":"a","row_version":"1","quarantine_projection":"1.000000"})");
    const LotRow overlaid = row.overlaid(Json{{"row_version", "2"}, {"received_at", 7}, {"pharmacy_id", "p"}});
    EXPECT_EQ(overlaid.text(LotRow::Member::id), "a");
    EXPECT_EQ(overlaid.text(LotRow::Member::rowVersion), "2");
    EXPECT_EQ(overlaid.text(LotRow::Member::quarantine), "1.000000");
    EXPECT_EQ(*overlaid.find(LotRow::Member::receivedAt), Json(7));
    EXPECT_EQ(row.text(LotRow::Member::rowVersion), "1");
    EXPECT_EQ(test::formatRefusal([&] { (void)overlaid.text(LotRow::Member::receivedAt); }),
              "Expected string received_at");
}

// A stock named by another value than a text is grouped by its JSON form, which a stored row read
// with a lone surrogate (as the reader gives it) writes as it came rather than failing the read.
TEST(LotRowTest, ARowsGroupKeyIsItsStockTextOrItsJsonForm) {
    EXPECT_EQ(groupKeyOf(Json("s-1")), "s-1");
    EXPECT_EQ(groupKeyOf(Json(7)), "7");
    EXPECT_EQ(groupKeyOf(Json(nullptr)), "null");
    EXPECT_EQ(groupKeyOf(parseJsonText(R"(["s\ud800"])")), R"(["s\ud800"])");
}

}  // namespace
}  // namespace tovera
