/*
 * Checks how a product gets its display name from three sources: names rows, the central
 * catalogue's canonical names and the pharmacy's local names. Most tests file rows in
 * SaleCatalogueRecords and ask the ProductNames of a snapshot; one builds ProductNames from its
 * own readers to count how often they are called. The last two cover NamePair with productRowName,
 * and the checks on a single names row.
 */
#include "main_runtime/catalogue/product_names.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "protocol/core/text.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using namespace test;
using test::formatRefusal;

// Central id and both names are Json, not strings, so that a test can pass null for them.
Json namesRow(const std::string& product, const Json& central, const Json& english, const Json& arabic) {
    return {{"pharmacy_product_id", product}, {"central_product_id", central}, {"name_en", english}, {"name_ar", arabic}};
}

TEST(ProductNames, OwnRowsFirstThenTheCentralNameThenTheLocalName) {
    SaleCatalogueRecords records;
    records.kinds["catalog.central_products"].push_back({{"id", countedId(0xc, 2)}, {"canonical_name", ""}});
    // The upper-case ids must still match the lower-case ones asked for below. The first two rows
    // both name kCentralProduct, but only the first belongs to kAdoption.
    records.kinds["catalog.product_names"] = {
        namesRow(upperAscii(kAdoption), kCentralProduct, "Calmol 500", "كالمول"),
        namesRow(countedId(0xd, 7), upperAscii(kCentralProduct), "Calmol (central row)", nullptr),
        namesRow(kOwnProduct, nullptr, " ", nullptr)};
    const auto snapshot = records.snapshot();
    const ProductNames& names = snapshot.productNames();

    // The pharmacy product's own row wins over the central product's row.
    const auto adopted = names.namesOf(kCentralProduct, kAdoption);
    ASSERT_TRUE(adopted.has_value());
    EXPECT_EQ(adopted->englishName(), "Calmol 500");
    EXPECT_EQ(adopted->inLanguage(true), "كالمول");
    // Without a pharmacy product the second row answers, although the first row names the same
    // central product.
    EXPECT_EQ(names.englishOf(kCentralProduct, std::nullopt), "Calmol (central row)");
    // A blank names row falls back to the own product's local name; no Arabic then.
    EXPECT_EQ(names.englishOf(std::nullopt, kOwnProduct), "Own cream");
    EXPECT_EQ(names.arabicOf(std::nullopt, kOwnProduct), std::nullopt);
    // Asking for Arabic gives the English name when there is no Arabic one, so a caller who must
    // know the difference has to use arabicOf.
    EXPECT_EQ(names.namesOf(std::nullopt, kOwnProduct)->inLanguage(true), "Own cream");
    // An empty canonical name is a name.
    EXPECT_EQ(names.englishOf(countedId(0xc, 2), std::nullopt), "");
    // Ids unknown to every source give no pair at all, which differs from the empty but present
    // name above.
    EXPECT_FALSE(names.namesOf(countedId(0xc, 9), countedId(0xd, 9)).has_value());
    // Takes a whole pharmacy product record and finds the names from the ids in it; an id that
    // isn't a text throws.
    EXPECT_EQ(names.english(records.record("catalog.pharmacy_products", kAdoption)), "Calmol 500");
    EXPECT_THROW(names.english({{"id", 5}}), TypeError);
}

// Names are filed once per rows read and kept between snapshots: snapshots
// of other rows, alive side by side, must each keep their own names, also
// past the point where the whole central catalogue is read at once.
TEST(ProductNames, SnapshotsOfOtherRowsNameFromTheirOwnRows) {
    // Chosen to be large enough that the single lookups below pass the point where the whole
    // catalogue is read.
    constexpr unsigned kCentrals = 70;
    // Both record sets use the same ids and differ only in the prefix of their names, so a name
    // taken from the wrong snapshot shows up at once.
    const auto recordsNamed = [](const std::string& prefix) {
        SaleCatalogueRecords records;
        for (unsigned n = 1; n <= kCentrals; ++n) {
            records.kinds["catalog.central_products"].push_back(
                {{"id", countedId(0xe0, n)}, {"canonical_name", prefix + std::to_string(n)}});
        }
        records.kinds["catalog.product_names"] = {namesRow(kAdoption, nullptr, prefix + "adopted", nullptr)};
        // Changes the sample product in place, so the local name, which no names row overrides
        // here, carries the prefix too.
        records.record("catalog.pharmacy_products", kOwnProduct)["local_name"] = prefix + "cream";
        return records;
    };
    SaleCatalogueRecords firstRecords = recordsNamed("First ");
    SaleCatalogueRecords secondRecords = recordsNamed("Second ");
    const auto first = firstRecords.snapshot();
    const auto second = secondRecords.snapshot();
    // The lookups alternate between the two snapshots, and the second round repeats them once both
    // have names on file, so a mix-up in what is kept is caught as well.
    for (int round = 0; round < 2; ++round) {
        for (unsigned n = 1; n <= kCentrals; ++n) {
            EXPECT_EQ(first.productNames().englishOf(countedId(0xe0, n), std::nullopt), "First " + std::to_string(n));
            EXPECT_EQ(second.productNames().englishOf(countedId(0xe0, n), std::nullopt), "Second " + std::to_string(n));
        }
        EXPECT_EQ(first.productNames().englishOf(std::nullopt, kOwnProduct), "First cream");
        EXPECT_EQ(second.productNames().englishOf(std::nullopt, kOwnProduct), "Second cream");
        EXPECT_EQ(first.productNames().englishOf(std::nullopt, kAdoption), "First adopted");
        EXPECT_EQ(second.productNames().englishOf(std::nullopt, kAdoption), "Second adopted");
    }
}

// Names read together for many central products take one read of those
// products, never the whole central catalogue, and name as the whole map does.
TEST(ProductNames, CentralNamesReadTogetherTakeOneReadOfTheirRows) {
    constexpr unsigned kCentrals = 100;
    // Three records share one id, the first in upper case. Its name is the number 7, which is
    // passed over, and of the two text names the earlier one must win.
    std::vector<Json> centrals{{{"id", upperAscii(countedId(0xe1, 1))}, {"canonical_name", 7}},
                               {{"id", countedId(0xe1, 1)}, {"canonical_name", "First text name"}},
                               {{"id", countedId(0xe1, 1)}, {"canonical_name", "Second text name"}}};
    for (unsigned n = 2; n <= kCentrals; ++n) {
        centrals.push_back({{"id", countedId(0xe1, n)}, {"canonical_name", "Central " + std::to_string(n)}});
    }
    int wholeReads = 0;
    std::vector<std::size_t> readsOfSome;
    // The readers capture the counters and centrals by reference, so those locals must outlive
    // names. The names rows and the last reader's rows are empty, which leaves the central records
    // as the only source.
    const ProductNames names = ProductNames::lazy(
        [&] {
            ++wholeReads;
            return std::make_shared<const std::vector<Json>>(centrals);
        },
        [&](const std::vector<std::string>& ids) {
            readsOfSome.push_back(ids.size());
            std::vector<Json> found;
            for (const Json& record : centrals) {
                // Record ids are lowered before the comparison because the ids asked for are lower
                // case; otherwise the upper-case record would be left out of the answer.
                const std::string id = lowerAscii(record.at("id").get<std::string>());
                if (std::find(ids.begin(), ids.end(), id) != ids.end()) found.push_back(record);
            }
            return found;
        },
        std::make_shared<const std::vector<Json>>(), [] { return std::make_shared<const std::vector<Json>>(); });

    std::vector<std::string> asked;
    // Runs one past the catalogue, so 101 ids are asked for and the last one has no record.
    for (unsigned n = 1; n <= kCentrals + 1; ++n) asked.push_back(countedId(0xe1, n));
    names.readCentralNames(asked);
    // The repeated call must cost no read, which means that the id without a record has to be
    // remembered as well.
    names.readCentralNames(asked);
    EXPECT_EQ(names.englishOf(upperAscii(countedId(0xe1, 1)), std::nullopt), "First text name");
    for (unsigned n = 2; n <= kCentrals; ++n) {
        EXPECT_EQ(names.englishOf(countedId(0xe1, n), std::nullopt), "Central " + std::to_string(n));
    }
    EXPECT_EQ(names.englishOf(countedId(0xe1, kCentrals + 1), std::nullopt), std::nullopt);
    // The braces make a list with the single element 101: one read, covering all the ids asked
    // for.
    EXPECT_EQ(readsOfSome, std::vector<std::size_t>{kCentrals + 1});
    EXPECT_EQ(wholeReads, 0);
}

TEST(ProductNames, NamePairsPickTheLanguageAndMatchLowerCase) {
    const NamePair pair("Calmol Extra", "كالمول");
    // Only the name is lowered, not the text searched for, so callers must pass lower case:
    // "extra" is found in "Calmol Extra", "Extra" is not.
    EXPECT_TRUE(pair.holds("extra"));
    EXPECT_FALSE(pair.holds("Extra"));
    EXPECT_TRUE(pair.holds("كال"));
    EXPECT_EQ(NamePair("Calmol", " ").inLanguage(true), "Calmol");
    const Json row = {{"name", "Calmol"}, {"name_ar", "كالمول"}};
    EXPECT_EQ(productRowName(&row, true), "كالمول");
    EXPECT_EQ(productRowName(&row, false), "Calmol");
    // A null row is allowed and gives an empty name.
    EXPECT_EQ(productRowName(nullptr, true), "");
}

// Both ids must be UUIDs, though the central one may be null. The English name must hold more than
// blanks, and a no-break space counts as blank. The Arabic name may be null but not blank, so "no
// Arabic name" has just one form.
TEST(ProductNames, NamesRowsHaveExactlyTheirFourKeys) {
    EXPECT_EQ(formatRefusal([] { productNamesRow(namesRow(kAdoption, nullptr, "Calmol", nullptr)); }), "accepted");
    EXPECT_EQ(formatRefusal([] { productNamesRow({{"pharmacy_product_id", kAdoption}, {"name_en", "x"}}); }),
              "Unknown product names row shape");
    EXPECT_EQ(formatRefusal([] { productNamesRow(namesRow("p", nullptr, "Calmol", nullptr)); }),
              "Expected UUID pharmacy_product_id");
    EXPECT_EQ(formatRefusal([] { productNamesRow(namesRow(kAdoption, "c", "Calmol", nullptr)); }),
              "Expected UUID central_product_id");
    EXPECT_EQ(formatRefusal([] { productNamesRow(namesRow(kAdoption, nullptr, "\u00A0", nullptr)); }),
              "A product names row needs its English name");
    EXPECT_EQ(formatRefusal([] { productNamesRow(namesRow(kAdoption, nullptr, "Calmol", " ")); }),
              "A blank Arabic product name");
}

}  // namespace
}  // namespace tovera
