/*
 * Pins down the two kinds of opening-stock source, CSV and manual rows, by the kind, content hash
 * and JSON source text each one yields. The hash covers only the content, either the CSV bytes or
 * the serialized array of rows, while the source text wraps that content in an object together
 * with its kind. Expected strings are spelled out in full, because a change in key order or number
 * spelling would change the hash.
 */
#include "protocol/counts/count_initialization_source.h"

#include <gtest/gtest.h>

#include "protocol/core/sha256.h"
#include "protocol/core/wire_json.h"
#include "support/refusal.h"
#include "support/sample_ids.h"

namespace tovera {
namespace {

using test::formatRefusal;
using test::NamedMutation;
namespace sample = test::sample;

TEST(CountInitializationSource, ACsvSourceCarriesItsTextAndTheHashOfItsBytes) {
    // D8 B9 is a single two-byte UTF-8 character. The hash takes the bytes and the real newlines
    // as they are; the source text keeps the character raw but escapes each newline for JSON.
    const CountInitializationSource source = CountInitializationSource::csvText("product,qty\n\xD8\xB9,1\n");
    EXPECT_EQ(source.kind(), "CSV");
    EXPECT_EQ(source.contentHash(), sha256Hex("product,qty\n\xD8\xB9,1\n"));
    EXPECT_EQ(source.sourceText(), "{\"source_kind\":\"CSV\",\"csv\":\"product,qty\\n\xD8\xB9,1\\n\"}");
    EXPECT_EQ(formatRefusal([] { CountInitializationSource::csvText(""); }), "Invalid CSV text size");
    // One byte over the limit of 10 * 1024 * 1024 = 10485760, which itself is still accepted in
    // the last test.
    EXPECT_EQ(formatRefusal([] { CountInitializationSource::csvText(std::string(10485761, 'a')); }),
              "Invalid CSV text size");
}


// A row that passes the checks. Its keys are listed in another order than the source writes them,
// and the batch number is padded with spaces, so reordering and trimming would both show up.
Json manualRow() {
    return {{"row", 1},
            {"inventory_lot_id", sample::kOther},
            {"pharmacy_product_id", sample::kPharmacy},
            {"opening_base_quantity", "2.500000"},
            {"manufacturing_batch_id", nullptr},
            {"batch_number", " B-7 "},
            {"unit_acquisition_cost", "1.2500"},
            {"box_selling_price", "3"},
            {"effective_expiry_date", "2028-02-29"},
            {"expiry_precision", "DAY"},
            {"original_expiry_value", "2028-02-29"}};
}

TEST(CountInitializationSource, AManualSourceHashesItsRowsInTheFixedKeyOrder) {
    const CountInitializationSource source = CountInitializationSource::manual({manualRow()});
    // The row number moves from first to next to last. Values keep the spelling they came with:
    // "3" is not padded with decimals and " B-7 " keeps its spaces.
    const std::string rows =
        R"([{"pharmacy_product_id":")" + sample::kPharmacy +
        R"(","opening_base_quantity":"2.500000","manufacturing_batch_id":null,"inventory_lot_id":")" +
        sample::kOther +
        R"(","unit_acquisition_cost":"1.2500","box_selling_price":"3","effective_expiry_date":"2028-02-29",)"
        R"("expiry_precision":"DAY","original_expiry_value":"2028-02-29","row":1,"batch_number":" B-7 "}])";
    EXPECT_EQ(source.kind(), "MANUAL");
    EXPECT_EQ(source.contentHash(), sha256Hex(rows));
    EXPECT_EQ(source.sourceText(), R"({"source_kind":"MANUAL","rows":)" + rows + "}");

    // A missing key and an explicit null hash differently, so the two must not be merged when rows
    // are written.
    Json withoutBatchId = manualRow();
    withoutBatchId.erase("manufacturing_batch_id");
    EXPECT_NE(CountInitializationSource::manual({withoutBatchId}).contentHash(), source.contentHash());
    EXPECT_EQ(formatRefusal([] { CountInitializationSource::manual({}); }),
              "Manual initialization needs one to 50000 rows");
    // Both ends of the range are inclusive. The 50000 rows are identical copies, so repeated row
    // numbers and lot ids are not refused at this point.
    const std::vector<Json> most(50000, manualRow());
    EXPECT_EQ(formatRefusal([&] { CountInitializationSource::manual(most); }), "accepted");
    std::vector<Json> tooMany = most;
    tooMany.push_back(manualRow());
    EXPECT_EQ(formatRefusal([&] { CountInitializationSource::manual(tooMany); }),
              "Manual initialization needs one to 50000 rows");
}

TEST(CountInitializationSource, ChecksEveryManualRow) {
    // The batch length includes the outer spaces: 1 + 63 + 1 = 65 is refused and 1 + 62 + 1 = 64
    // passes. Three blanks fit the length but are refused for having no content.
    const std::vector<NamedMutation> faults = {
        {"notes", [](Json& r) { r["notes"] = "x"; }, "Unsupported initialization input field"},
        {"product", [](Json& r) { r["pharmacy_product_id"] = 7; }, "Expected string pharmacy_product_id"},
        {"product uuid", [](Json& r) { r["pharmacy_product_id"] = "p-1"; }, "Expected UUID pharmacy_product_id"},
        {"zero", [](Json& r) { r["opening_base_quantity"] = "0"; }, "accepted"},
        {"negative", [](Json& r) { r["opening_base_quantity"] = "-1"; }, "Negative opening quantity"},
        {"lot", [](Json& r) { r["inventory_lot_id"] = "lot"; }, "Expected UUID inventory_lot_id"},
        {"batch 65", [](Json& r) { r["batch_number"] = " " + std::string(63, 'b') + " "; }, "Invalid new batch number"},
        {"batch 64", [](Json& r) { r["batch_number"] = " " + std::string(62, 'b') + " "; }, "accepted"},
        {"batch blank", [](Json& r) { r["batch_number"] = "   "; }, "Invalid new batch number"},
        {"cost", [](Json& r) { r["unit_acquisition_cost"] = "-0.0001"; }, "Negative initialization money"},
        {"price text", [](Json& r) { r["box_selling_price"] = 3; }, "Expected string box_selling_price"},
        {"none empty", [](Json& r) {
             // With NONE an empty date text counts as no date; the next case leaves the base date
             // in place and is refused for it.
             r["expiry_precision"] = "NONE", r["effective_expiry_date"] = "", r["original_expiry_value"] = nullptr;
         }, "accepted"},
        {"none dated", [](Json& r) { r["expiry_precision"] = "NONE", r["original_expiry_value"] = nullptr; },
         "Stock with no expiry has no date"},
        {"date", [](Json& r) { r["effective_expiry_date"] = "2027-02-29"; }, "Invalid calendar date"},
        {"precision", [](Json& r) { r["expiry_precision"] = "YEAR"; }, "Unknown expiry precision"},
    };
    for (const NamedMutation& fault : faults) {
        Json row = manualRow();
        fault.mutate(row);
        EXPECT_EQ(formatRefusal([&] { CountInitializationSource::manual({row}); }), fault.expected) << fault.fault;
    }
}

TEST(CountInitializationSource, CsvBytesTravelAsNumbersAndMustBeUtf8) {
    // The source text lists the bytes as decimal numbers, so 0xD8 becomes 216, but the hash is
    // still taken over the raw bytes and not over that list.
    const CountInitializationSource source = CountInitializationSource::csvBytes({'a', ',', 0xD8, 0xB9});
    EXPECT_EQ(source.sourceText(), R"({"source_kind":"CSV","csv":[97,44,216,185]})");
    EXPECT_EQ(source.contentHash(), sha256Hex("a,\xD8\xB9"));
    // 0xD8 opens a two-byte sequence, so text that ends right after it is malformed.
    EXPECT_EQ(formatRefusal([] { CountInitializationSource::csvBytes({'a', 0xD8}); }), "Malformed UTF-8 text");
    EXPECT_EQ(formatRefusal([] { CountInitializationSource::csvBytes({}); }), "Invalid CSV byte size");
    EXPECT_EQ(formatRefusal([] { CountInitializationSource::csvText(std::string(10485760, 'a')); }), "accepted");
}

}  // namespace
}  // namespace tovera
