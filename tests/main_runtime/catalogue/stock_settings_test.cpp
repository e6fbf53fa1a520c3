/*
 * Covers three pieces of stock entry: StockSettings::of, which works out a product's batch and
 * expiry flags and its "no batch" batch from dataset rows, typedDecimal, which turns typed digits
 * into Latin ones, and perUnit, which converts an amount from one quantity to another. The
 * datasets are plain maps behind a reader function, so no storage is involved.
 */
#include "main_runtime/catalogue/stock_settings.h"

#include <gtest/gtest.h>

#include <map>

#include "main_runtime/catalogue/unit_amounts.h"
#include "protocol/core/failures.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using Datasets = std::map<std::string, std::vector<Json>, std::less<>>;

// The reader keeps a reference to the map, so the map must outlive it. A dataset that isn't in the
// map reads as empty. The lookup by string_view works because the map's comparator is std::less<>.
StockSettings::DatasetRecords readerOf(const Datasets& datasets) {
    return [&datasets](std::string_view name) {
        const auto found = datasets.find(name);
        return found == datasets.end() ? std::vector<Json>{} : found->second;
    };
}

// Catches StateError alone; an exception of another type escapes and fails the test instead of
// passing for a refusal.
std::string stateRefusal(const std::function<void()>& step) {
    try {
        step();
    } catch (const StateError& failure) {
        return failure.message();
    }
    return "accepted";
}

// A null id leaves its key out of the row altogether, so the batch names only the catalogue it
// belongs to.
Json noBatch(const char* id, Json productId, Json pharmacyProductId) {
    Json batch = {{"id", id}, {"no_batch_number", true}};
    if (!productId.is_null()) batch["product_id"] = std::move(productId);
    if (!pharmacyProductId.is_null()) batch["pharmacy_product_id"] = std::move(pharmacyProductId);
    return batch;
}

TEST(StockSettingsTest, ReadsTheFlagsAndTheNoBatchBatchOfEachCatalogue) {
    const Datasets datasets = {
        {"catalog.central_products",
         {{{"id", "c1"}, {"has_batch_numbers", true}, {"has_expiry", false}},
          {{"id", "c2"}, {"has_batch_numbers", nullptr}}}},
        {"catalog.pharmacy_products", {{{"id", "p1"}}, {{"id", "p2"}, {"local_has_batch_numbers", false}}}},
        {"catalog.manufacturing_batches",
         {noBatch("b-central", "c1", nullptr),
          // Names a central product too, so it never counts for the pharmacy product.
          noBatch("b-both", "c9", "p1"),
          {{"id", "b-flag-text"}, {"no_batch_number", "true"}, {"pharmacy_product_id", "p2"}},
          noBatch("b-pharmacy", nullptr, "p2")}},
    };
    const auto reader = readerOf(datasets);

    const StockSettings c1 = StockSettings::of("CENTRAL", "c1", reader);
    EXPECT_TRUE(c1.hasBatchNumbers);
    EXPECT_FALSE(c1.hasExpiry);
    EXPECT_EQ(c1.noBatchId, "b-central");

    // c2 has a null batch flag and no expiry flag at all, and both read as true: only an explicit
    // false switches a flag off.
    const StockSettings c2 = StockSettings::of("CENTRAL", "c2", reader);
    EXPECT_TRUE(c2.hasBatchNumbers);
    EXPECT_TRUE(c2.hasExpiry);
    EXPECT_EQ(c2.noBatchId, std::nullopt);

    const StockSettings p1 = StockSettings::of("PHARMACY", "p1", reader);
    EXPECT_TRUE(p1.hasBatchNumbers);
    EXPECT_TRUE(p1.hasExpiry);
    EXPECT_EQ(p1.noBatchId, std::nullopt);

    // Two batches name p2, but the flag of b-flag-text is the text "true", not a boolean, so it
    // doesn't count. If it did, p2 would have two such batches and be refused.
    const StockSettings p2 = StockSettings::of("PHARMACY", "p2", reader);
    EXPECT_FALSE(p2.hasBatchNumbers);
    EXPECT_EQ(p2.noBatchId, "b-pharmacy");
}

TEST(StockSettingsTest, RefusesAMissingOrDoubledProductAndTwoNoBatchBatches) {
    // c1 is listed twice, c3 nowhere, and c2 once in each catalogue, with two "no batch" batches
    // on the central side.
    const Datasets datasets = {
        {"catalog.central_products", {{{"id", "c1"}}, {{"id", "c1"}}, {{"id", "c2"}}}},
        {"catalog.pharmacy_products", {{{"id", "c2"}}}},
        {"catalog.manufacturing_batches", {noBatch("a", "c2", nullptr), noBatch("b", "c2", nullptr)}},
    };
    const auto reader = readerOf(datasets);
    EXPECT_EQ(stateRefusal([&] { StockSettings::of("CENTRAL", "c1", reader); }), "One catalogue product required");
    EXPECT_EQ(stateRefusal([&] { StockSettings::of("CENTRAL", "c3", reader); }), "One catalogue product required");
    EXPECT_EQ(stateRefusal([&] { StockSettings::of("CENTRAL", "c2", reader); }),
              "More than one \"no batch\" batch for one product");
    // The pharmacy's c2 is another product, with no batch of its own.
    EXPECT_EQ(StockSettings::of("PHARMACY", "c2", reader).noBatchId, std::nullopt);
}

TEST(TypedDecimalTest, TurnsArabicDigitsAndTheDecimalSeparatorIntoLatin) {
    // Blanks at the ends go, and both Arabic digit ranges turn Latin, but nothing is validated:
    // "12,5" and "-0.5x" pass through. The last case puts a four-byte character before a digit, so
    // bytes that belong to no digit must be copied unchanged. Its expected text is split in two
    // because the 7 would otherwise be read as part of the hex escape.
    const std::pair<const char*, const char*> cases[] = {
        {" \u0661\u0662\u066B\u0665 ", "12.5"},
        {"\u06F3", "3"},
        {"12,5", "12,5"},
        {"\u0661\u066C\u0660\u0660\u0660", "1\u066C000"},  // the thousands separator stays
        {"-\u0660.5x", "-0.5x"},
        {"", ""},
        {"   ", ""},
        {"\xF0\x9F\x98\x80\u0667", "\xF0\x9F\x98\x80" "7"},
    };
    for (const auto& [typed, plain] : cases) {
        EXPECT_EQ(typedDecimal(typed), plain) << typed;
    }
}

TEST(PerUnitTest, ConvertsExactlyAndRoundsHalfUp) {
    // The result is amount times toQuantity divided by forQuantity, with four decimals: 12.5 for
    // 10 gives 1.2500 for 1, and 20 for 1 gives 240.0000 for 12. 0.0005 for 2 is 0.00025 for 1, a
    // tie that rounds up to 0.0003.
    const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
        {"12.5", "10", "1", "1.2500"},
        {"10", "3", "1", "3.3333"},
        {"0.0005", "2", "1", "0.0003"},
        {"1.2345", "1.000000", "3", "3.7035"},
        {"0", "2", "5", "0.0000"},
        {"20", "1", "12", "240.0000"},
    };
    for (const auto& [amount, forQuantity, toQuantity, result] : cases) {
        EXPECT_EQ(perUnit(amount, forQuantity, toQuantity), result) << amount << " " << forQuantity;
    }
}

TEST(PerUnitTest, RefusesNonPositiveSizesNegativeAmountsAndMalformedTexts) {
    // Zero is refused as a size but was accepted as an amount above. An amount with five decimals
    // is refused, not rounded.
    const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
        {"10", "0", "1", "A positive unit size and amount required"},
        {"10", "1", "-1", "A positive unit size and amount required"},
        {"-1", "1", "1", "A positive unit size and amount required"},
        {"1.23456", "1", "1", "Excess decimal scale"},
        {"1", "x", "1", "Expected decimal text"},
    };
    for (const auto& [amount, forQuantity, toQuantity, refusal] : cases) {
        EXPECT_EQ(test::formatRefusal([&] { perUnit(amount, forQuantity, toQuantity); }), refusal) << amount;
    }
}

}  // namespace
}  // namespace tovera
