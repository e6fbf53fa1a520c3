/*
 * Builds one ProductCodeIndex from central and pharmacy identifier rows and asks it for the codes
 * of several product rows. The pharmacy's own codes come first, then those of the central product
 * named by product_id, then local_code, and a code already listed isn't repeated.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main_runtime/catalogue/product_code_index.h"
#include "protocol/core/failures.h"
#include "support/sample_ids.h"

namespace tovera {
namespace {

using Codes = std::vector<std::string>;
using test::sample::kOther;
using test::sample::kPharmacy;

// The leading p is no hex digit: the index uses ids as plain text keys and doesn't require UUID
// form.
const std::string kPainRelief = "p0000000-0000-4000-8000-000000000001";
const std::string kCentralPainRelief = "c0000000-0000-4000-8000-000000000001";

Json pharmacyIdentifier(const std::string& pharmacy, const std::string& product, const std::string& code) {
    return {{"pharmacy_id", pharmacy}, {"pharmacy_product_id", product}, {"identifier_value", code}};
}

Json centralIdentifier(const std::string& product, const std::string& code) {
    return {{"product_id", product}, {"identifier_value", code}};
}

class ProductCodeIndexTest : public ::testing::Test {
protected:
    // 9501101530003 stands in both lists to provoke a duplicate. The kOther row names the same
    // product under another pharmacy, so its code must not turn up in any result.
    ProductCodeIndex index{{centralIdentifier(kCentralPainRelief, "6223000123454"),
                            centralIdentifier(kCentralPainRelief, "9501101530003")},
                           kPharmacy,
                           {pharmacyIdentifier(kPharmacy, kPainRelief, "9501101530003"),
                            pharmacyIdentifier(kOther, kPainRelief, "4006381333931"),
                            pharmacyIdentifier(kPharmacy, kPainRelief, "PR-500")}};
};

TEST_F(ProductCodeIndexTest, GathersEachCodeOnceInItsFirstPlace) {
    struct Case {
        const char* name;
        Json row;
        Codes codes;
    };
    // In the first case the pharmacy rows give 9501101530003 and PR-500, the central rows add
    // 6223000123454 but not the repeated 9501101530003, and L-7 closes the list. With kOther as id
    // no pharmacy row matches, so the central codes keep their own order.
    const std::vector<Case> cases{
        {"pharmacy codes, central codes, local code; another pharmacy's row ignored",
         {{"id", kPainRelief}, {"product_id", kCentralPainRelief}, {"local_code", "L-7"}},
         {"9501101530003", "PR-500", "6223000123454", "L-7"}},
        {"no central product", {{"id", kPainRelief}, {"local_code", "L-7"}}, {"9501101530003", "PR-500", "L-7"}},
        {"a null central product", {{"id", kPainRelief}, {"product_id", nullptr}}, {"9501101530003", "PR-500"}},
        {"an empty local code adds nothing", {{"id", kPainRelief}, {"local_code", ""}}, {"9501101530003", "PR-500"}},
        {"a local code that is a pharmacy code", {{"id", kPainRelief}, {"local_code", "PR-500"}},
         {"9501101530003", "PR-500"}},
        {"only the central product", {{"id", kOther}, {"product_id", kCentralPainRelief}},
         {"6223000123454", "9501101530003"}},
        {"nothing known", {{"id", kOther}, {"local_code", nullptr}}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(index.of(c.row), c.codes) << c.name;
}

TEST_F(ProductCodeIndexTest, RefusesRowsWhoseKeysAreNoTexts) {
    // A wrong id type shows only when a row is looked up.
    EXPECT_THROW(index.of(Json{{"id", 7}}), TypeError);
    // A row without identifier_value is refused while the index is being built, before any lookup.
    EXPECT_THROW(ProductCodeIndex({centralIdentifier(kCentralPainRelief, "1")}, kPharmacy,
                                  {{{"pharmacy_id", kPharmacy}, {"pharmacy_product_id", kPainRelief}}}),
                 TypeError);
}

}  // namespace
}  // namespace tovera
