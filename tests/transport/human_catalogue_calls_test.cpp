/*
 * Checks the catalogue calls of the user-account client: product lookup by code, bounded searches,
 * reading single items, creating packaging units, and the medical checks. Each test scripts the
 * cloud's replies, runs the calls and compares both the results and the recorded requests. Several
 * tests also assert that the request count is still zero after bad arguments, which proves the
 * refusal happened before sending. The request indexes in the assertions therefore depend on which
 * calls actually reached the cloud.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "human_calls_fixture.h"
#include "protocol/core/decode.h"

namespace tovera::test {
namespace {

using namespace human_sample;

const std::string kProduct = "bbbbbbbb-3333-4333-8333-333333333333";

Json centralProduct(const std::string& id = kProduct) {
    return {{"id", id}, {"canonical_name", "Paracetamol 500"}, {"status", "ACTIVE"}, {"updated_at", nullptr}};
}

// The code is passed in because the lookup by code compares this field to decide which of the
// returned rows match.
Json localProduct(const std::string& id, const char* code) {
    return {{"id", id},          {"pharmacy_id", kPharmacy}, {"catalog_scope", "PHARMACY"},
            {"product_id", nullptr}, {"local_category", "OTHER"}, {"status", "ACTIVE"},
            {"local_name", "Balm"},  {"local_code", code}};
}

// Pads the number to eight digits to form the first UUID group, so 7 gives
// 00000007-1111-4111-8111-111111111111. The result is 36 characters plus the terminator, which
// fits the buffer of 40; distinct numbers below 100000000 give distinct ids.
std::string nthId(int n) {
    char id[40];
    std::snprintf(id, sizeof id, "%08d-1111-4111-8111-111111111111", n);
    return id;
}

class HumanCatalogueCallsTest : public HumanCallsFixture {
protected:
    std::string local() const { return "/api/v1/catalog/pharmacies/" + kPharmacy + "/local-products"; }
};

TEST_F(HumanCatalogueCallsTest, ACodeIsLookedUpCentrallyAsAGtinElseAmongTheLocalProducts) {
    // A code of 65 characters and one that is blank both give no product rather than an error, and
    // neither reaches the cloud.
    EXPECT_FALSE(runTask(client_.productByCode(login_, std::string(65, '1'))));
    EXPECT_FALSE(runTask(client_.productByCode(login_, "   ")));
    EXPECT_EQ(cloud_.requests().size(), 0u);

    answer(centralProduct());
    // The spaces around the code are trimmed before it goes into the path, and the 13 digits are
    // looked up centrally.
    EXPECT_EQ(runTask(client_.productByCode(login_, " 6221234567890 "))->id(), kProduct);
    EXPECT_EQ(line(0), "GET /api/v1/catalog/lookup/gtin/6221234567890");

    // A 404 from the central lookup is not final: the same code is then searched among the local
    // products, which makes two requests for one call. The search may return loose matches, so the
    // rows are compared again by code; " 62212345 " matches once trimmed and "other" is dropped.
    answer({{"code", "NOT_FOUND"}}, 404);
    answer(Json::array({localProduct(kProduct, " 62212345 "), localProduct(kOther, "other")}));
    EXPECT_EQ(runTask(client_.productByCode(login_, "62212345"))->id(), kProduct);
    EXPECT_EQ(line(2), "GET " + local() + "?q=62212345&limit=50");

    // "B-1" is not a GTIN, so the local search is the first and only request, at index 3. Two rows
    // carry the same code, and an ambiguous match gives no product instead of picking one.
    answer(Json::array({localProduct(kProduct, "B-1"), localProduct(kOther, "B-1")}));
    EXPECT_FALSE(runTask(client_.productByCode(login_, "B-1")));
    EXPECT_EQ(line(3), "GET " + local() + "?q=B-1&limit=50");

    // Only the 404 leads on to the local search; a 500 surfaces as a problem, so an outage is not
    // mistaken for an unknown product.
    answer({{"detail", "down"}}, 500);
    EXPECT_EQ(outcomeOf([&] { runTask(client_.productByCode(login_, "62212345")); }).problem->status(), 500);
}

TEST_F(HumanCatalogueCallsTest, SearchesAreBoundedBeforeSending) {
    // One past the largest offset; 1,000,000 itself is accepted further down.
    EXPECT_EQ(outcomeOf([&] { runTask(client_.searchTransferProducts(login_, "x", 1'000'001)); }).message,
              "Bounded catalogue query required");
    EXPECT_EQ(outcomeOf([&] { runTask(client_.searchTransferProducts(login_, std::string(257, 'q'))); }).message,
              "Bounded catalogue query required");
    EXPECT_EQ(outcomeOf([&] { runTask(client_.searchPharmacyProductRows(login_, "x", -1)); }).message,
              "Bounded product search required");
    EXPECT_EQ(outcomeOf([&] { runTask(client_.localProducts(login_, std::string(201, 'q'))); }).message,
              "Bounded product search required");
    EXPECT_EQ(cloud_.requests().size(), 0u);
    answer(Json::array({centralProduct()}));
    // The bare 7 is skipped because it is not an object. Both rows name product p1, and the later
    // one wins, so the map holds p1 with r2.
    answer(Json::array({7, {{"product_id", "p1"}, {"id", "r1"}}, {{"product_id", "p1"}, {"id", "r2"}}}));
    EXPECT_EQ(runTask(client_.searchTransferProducts(login_, "pan adol", 1'000'000)).size(), 1u);
    EXPECT_EQ(runTask(client_.pharmacyProductIds(login_)), (std::map<std::string, std::string>{{"p1", "r2"}}));
    EXPECT_EQ(line(0), "GET /api/v1/catalog/products?q=pan%20adol&limit=50&offset=1000000");
    EXPECT_EQ(line(1), "GET /api/v1/catalog/pharmacies/" + kPharmacy + "/products");
}

TEST_F(HumanCatalogueCallsTest, ItemsAreReadByScopeAndMustBeTheOnesAsked) {
    EXPECT_EQ(outcomeOf([&] { runTask(client_.transferProduct(login_, "GLOBAL", kProduct)); }).message,
              "Known catalogue scope required");
    // Both replies carry the requested id in upper case. The central read accepts it and returns
    // it as received, while the local read compares the text exactly and refuses it.
    answer(centralProduct("BBBBBBBB-3333-4333-8333-333333333333"));
    answer(localProduct("BBBBBBBB-3333-4333-8333-333333333333", "B"));
    EXPECT_EQ(runTask(client_.transferProduct(login_, "CENTRAL", kProduct)).id(), "BBBBBBBB-3333-4333-8333-333333333333");
    EXPECT_EQ(outcomeOf([&] { runTask(client_.localProduct(login_, kProduct)); }).message,
              "Local product identity differs");
    EXPECT_EQ(line(0), "GET /api/v1/catalog/products/" + kProduct);
    EXPECT_EQ(line(1), "GET " + local() + "/" + kProduct);
}

TEST_F(HumanCatalogueCallsTest, APackagingUnitMatchesItsRequestWhateverTheFactorsDecimals) {
    const Json unit = {{"id", kOther},
                       {"pharmacy_product_id", kProduct},
                       {"local_pharmacy_id", kPharmacy},
                       {"catalog_scope", "PHARMACY"},
                       {"is_base_unit", false},
                       {"is_sellable", true},
                       {"unit_code", "BOX"},
                       {"display_name", "Box"},
                       {"base_unit_factor", "12"},
                       {"created_at", "2024-05-01 08:00:00+00"}};
    // Differs from the request in the display name alone, so the second creation must fail on that
    // field even though the cloud answered 201.
    Json otherName = unit;
    otherName["display_name"] = "Carton";
    answer(unit, 201);
    answer(otherName, 201);
    const LocalPackagingRequest request("BOX", "Box", "12", false, true);
    runTask(client_.createLocalPackaging(login_, kProduct, request));
    EXPECT_EQ(outcomeOf([&] { runTask(client_.createLocalPackaging(login_, kProduct, request)); }).message,
              "Packaging result differs from original request");
    EXPECT_EQ(line(0), "POST " + local() + "/" + kProduct + "/packaging-units");
    // The body must be the request's own raw JSON, unchanged, since the reply is checked against
    // that same request.
    EXPECT_EQ(body(0), request.rawJson());
}

TEST_F(HumanCatalogueCallsTest, MedicalCallsCheckTheirArgumentsAndTurnRefusalsIntoTheirFailures) {
    // With neither feature given there is nothing to change, which counts as an argument error.
    EXPECT_EQ(outcomeOf([&] { runTask(client_.setMedicalFeatures(login_, std::nullopt, std::nullopt)); }).type,
              "ArgumentError");
    // The two ids differ only in case and count as one product, which is below the minimum of two.
    EXPECT_EQ(outcomeOf([&] {
                  runTask(client_.interactionCheck(login_, kBranch, {kProduct, "BBBBBBBB-3333-4333-8333-333333333333"}));
              }).message,
              "Send 2 to 50 different products");
    // The count is fine here, so the refusal comes from "p" not being a UUID.
    EXPECT_EQ(outcomeOf([&] { runTask(client_.interactionCheck(login_, kBranch, {kProduct, "p"})); }).message,
              "Expected UUID id");
    EXPECT_EQ(cloud_.requests().size(), 0u);

    // Fifty different ids is the upper limit and must still be sent; the size of productIds below
    // confirms that none was dropped.
    std::vector<std::string> fifty;
    for (int i = 0; i < 50; ++i) fifty.push_back(nthId(i));
    // These four refusals are used in order. The first three carry a code that the call turns into
    // its own failure type; the last has no code, so productMedical reports an ordinary problem
    // with status 404.
    answer({{"code", "WARNINGS_OFF"}}, 403);
    answer({{"code", "ALTERNATIVES_OFF"}}, 403);
    answer({{"code", "UNKNOWN"}}, 404);
    answer({{"detail", "no route"}}, 404);
    EXPECT_EQ(outcomeOf([&] { runTask(client_.interactionCheck(login_, kBranch, fifty)); }).type,
              "InteractionWarningsOff");
    EXPECT_EQ(outcomeOf([&] { runTask(client_.alternatives(login_, kBranch, kProduct)); }).type, "AlternativesOff");
    EXPECT_EQ(outcomeOf([&] { runTask(client_.alternatives(login_, kBranch, kProduct)); }).type,
              "UnknownAlternativesProduct");
    EXPECT_EQ(outcomeOf([&] { runTask(client_.productMedical(login_, kProduct, "Panadol")); }).problem->status(), 404);
    EXPECT_EQ(line(0), "POST /api/v1/catalog/branches/" + kBranch + "/interaction-check");
    EXPECT_EQ(parseJsonText(body(0)).at("productIds").size(), 50u);
    EXPECT_EQ(line(1), "GET /api/v1/catalog/branches/" + kBranch + "/alternatives?productId=" + kProduct);
    EXPECT_EQ(line(3), "GET /api/v1/catalog/products/" + kProduct + "/medical");
}

}  // namespace
}  // namespace tovera::test
