/*
 * Checks how the details card of a product is put together from a catalogue entry and a medical
 * answer. The fixture tests first script the answer on a fake cloud, then run the client call to
 * its end through details() and compare the returned ProductMedical. The last test needs no cloud,
 * because ownProductDetails builds its card from a product id and one JSON row.
 */
#include <gtest/gtest.h>

#include "../journals/journal_fixture.h"
#include "features/auth/user_account_parts.h"
#include "protocol/core/failures.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "protocol/transfers/transfer_catalogue.h"
#include "support/fake_cloud.h"
#include "support/run_task.h"
#include "support/untimed_transport_clock.h"
#include "transport/human_cloud_client.h"

namespace tovera::test {
namespace {

const std::string kProduct = "0e000000-0000-4000-8000-000000000001";

TransferCatalogProduct centralProduct(Json description) {
    return TransferCatalogProduct({{"id", kProduct}, {"canonical_name", "Panadol"}, {"status", "ACTIVE"},
                                   {"description", std::move(description)}},
                                  "CENTRAL", journals::kPharmacy);
}

FakeAnswer medicalAnswer(Json description) {
    // The answer carries no English name, so the "Panadol" that the test expects from nameEn() has
    // to come from the catalogue's canonical_name.
    return FakeAnswer::json(200, WireJson::javascript({{"productId", kProduct},
                                                       {"state", "READY"},
                                                       {"nameAr", "بنادول"},
                                                       {"usageType", nullptr},
                                                       {"ingredients", Json::array()},
                                                       {"effects", Json::array()},
                                                       {"descriptionEn", std::move(description)},
                                                       {"descriptionAr", "مسكن"}}));
}

class UserProductDetailsTest : public ::testing::Test {
protected:
    ProductMedical details(const TransferCatalogProduct& product) {
        return runTask(userProductDetails(client_, journals::loginOf(), product));
    }

    // The cloud must stay declared before the client: members are built in declaration order, and
    // the client's initializer reads the cloud's origin and TLS settings.
    FakeCloud cloud_;
    HumanCloudClient client_{cloud_.origin(), untimedCloudSettings(cloud_.clientTls())};
};

TEST_F(UserProductDetailsTest, TheCatalogueDescriptionFillsInOnlyWhereTheCardHasNone) {
    struct Case {
        Json card;
        Json catalogue;
        std::optional<std::string> shown;
    };
    // A blank card text counts as none: "   " on the card lets "From the catalogue" through. With
    // nothing usable on either side there is nothing to show.
    const std::vector<Case> cases = {{"From the card", "From the catalogue", "From the card"},
                                     {nullptr, "From the catalogue", "From the catalogue"},
                                     {"   ", "From the catalogue", "From the catalogue"},
                                     {nullptr, "  ", std::nullopt},
                                     {nullptr, nullptr, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.catalogue.dump() + " " + c.card.dump());
        cloud_.answer(medicalAnswer(c.card));
        const ProductMedical card = details(centralProduct(c.catalogue));
        EXPECT_EQ(card.productId(), kProduct);
        EXPECT_EQ(card.nameEn(), "Panadol");
        EXPECT_EQ(card.nameAr(), "بنادول");
        EXPECT_EQ(card.descriptionAr(), "مسكن");
        // An expected nullopt accepts a missing description as well as a blank one, so the row
        // with "  " in the catalogue passes whether or not those spaces are carried over.
        if (c.shown) {
            EXPECT_EQ(card.descriptionEn(), c.shown);
        } else {
            EXPECT_TRUE(!card.descriptionEn() || isBlank(*card.descriptionEn()));
        }
    }
}

TEST_F(UserProductDetailsTest, OnlyMedicalNotAvailableWith503GivesTheMinimalCard) {
    cloud_.answer(FakeAnswer::problem(503, "MEDICAL_NOT_AVAILABLE", "No medical data"));
    const ProductMedical card = details(centralProduct("From the catalogue"));
    EXPECT_EQ(card.nameEn(), "Panadol");
    EXPECT_EQ(card.descriptionEn(), "From the catalogue");
    EXPECT_FALSE(card.nameAr());
    EXPECT_TRUE(card.ingredients().empty());
    EXPECT_FALSE(card.descriptionAr());

    // The code and the status must both match. The right code with 409 throws, and so does 503
    // with another code, so neither alone may lead to the minimal card.
    cloud_.answer(FakeAnswer::problem(409, "MEDICAL_NOT_AVAILABLE", "No medical data"));
    EXPECT_THROW(details(centralProduct(nullptr)), ProblemFailure);
    cloud_.answer(FakeAnswer::problem(503, "UNAVAILABLE", "Down"));
    EXPECT_THROW(details(centralProduct(nullptr)), ProblemFailure);
}

TEST(OwnProductDetails, CarryOnlyTheOwnRowsNameAndADescriptionThatIsNotBlank) {
    // The text is kept as written, outer spaces included, while a blank one is dropped. The number
    // 7 stands for a value of the wrong type: it gives no description instead of an error.
    const std::vector<std::pair<Json, std::optional<std::string>>> cases = {
        {" Own words ", " Own words "}, {"   ", std::nullopt}, {nullptr, std::nullopt}, {7, std::nullopt}};
    for (const auto& [description, shown] : cases) {
        SCOPED_TRACE(description.dump());
        const ProductMedical card =
            ownProductDetails(kProduct, {{"local_name", "Home syrup"}, {"local_description", description}});
        EXPECT_EQ(card.productId(), kProduct);
        EXPECT_EQ(card.nameEn(), "Home syrup");
        EXPECT_EQ(card.descriptionEn(), shown);
        EXPECT_FALSE(card.nameAr());
        EXPECT_FALSE(card.usageType());
        EXPECT_TRUE(card.ingredients().empty());
        EXPECT_TRUE(card.effects().empty());
        EXPECT_FALSE(card.descriptionAr());
    }
    // A blank name is refused, unlike a blank description, since the card takes its nameEn from
    // it.
    EXPECT_THROW(ownProductDetails(kProduct, {{"local_name", " "}}), FormatException);
}

}  // namespace
}  // namespace tovera::test
