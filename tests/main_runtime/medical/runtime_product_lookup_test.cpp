// Product lookup and creation through the runtime's own client calls against
// the fake service's GTIN lookup, product creations and main-display routes.

#include <gtest/gtest.h>

#include <algorithm>

#include "main_runtime/medical/main_product_creation.h"
#include "main_runtime/medical/product_lookup.h"
#include "main_runtime/runtime/selling_runtime_fixture.h"
#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "support/fake_product_service.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

// The fourteen-digit form under which the fake service knows the product. The tests pass the
// thirteen digits 6221234567891, so a match shows that the runtime added the leading zero.
const std::string kGtin = "06221234567891";
const std::string kUnadopted = countedId(0xc, 9);

// Flattens an answer into one line of text, so that a single comparison covers both its kind and
// its fields. There is no final branch, so a new alternative of CodeLookup needs its own line
// here.
std::string kindOf(const CodeLookup& lookup) {
    return std::visit(
        [](const auto& answer) -> std::string {
            using Answer = std::decay_t<decltype(answer)>;
            if constexpr (std::is_same_v<Answer, NotAGtin>) return "NotAGtin";
            if constexpr (std::is_same_v<Answer, AlreadyOnMain>) return "AlreadyOnMain " + answer.id;
            if constexpr (std::is_same_v<Answer, InCentralCatalogue>) {
                // A missing Arabic name shows as "-", which keeps it apart from an empty one.
                return "InCentralCatalogue " + answer.id + " " + answer.name + " " + answer.nameAr.value_or("-");
            }
            if constexpr (std::is_same_v<Answer, NotInCentralCatalogue>) return "NotInCentralCatalogue";
            if constexpr (std::is_same_v<Answer, LookupUnavailable>) return "LookupUnavailable";
        },
        lookup);
}

class RuntimeProductLookupTest : public SellingRuntimeTest {
protected:
    void SetUp() override {
        SellingRuntimeTest::SetUp();
        runtime_ = &openRuntime();
        // Built after the base fixture is up, because it takes the cloud, the scope and the token
        // of the active login from there.
        service_ = std::make_unique<FakeProductService>(cloud_, scope(), activeLogin().token());
    }
    void TearDown() override {
        // The service was built over cloud_, which belongs to the base fixture, so it goes before
        // the base takes its own parts down.
        service_.reset();
        SellingRuntimeTest::TearDown();
    }

    std::string lookUp(std::optional<std::string> code) { return kindOf(runTask(runtime_->lookUpProductCode(code))); }
    std::size_t requestsTo(const std::string& prefix) const {
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix. It counts the whole record of requests, so the numbers add up over a test.
        return std::count_if(cloud_.requests().begin(), cloud_.requests().end(),
                             [&](const RecordedRequest& request) { return request.path().rfind(prefix, 0) == 0; });
    }

    // The blanks around the first name matter: the creation test expects "Calmol Plus" to reach
    // the service.
    static NewProduct product(std::string code) {
        return NewProduct{" Calmol Plus ", "كالمول", "", "Maker", std::move(code), "MEDICINE", true, true};
    }
    // Runs one creation and gives its outcome as text: both languages of a refusal, "offline" or
    // "accepted". Any other exception leaves the helper and fails the test.
    std::string refusal(std::string requestId, NewProduct made) {
        try {
            runTask(runtime_->productCreation().add(std::move(requestId), std::move(made)));
        } catch (const ProductCreationRefused& refused) {
            return refused.english() + " / " + refused.arabic();
        } catch (const ProductCreationOffline&) {
            return "offline";
        }
        return "accepted";
    }

    // Points at the runtime that openRuntime() returned by reference; it is not owned here, so
    // TearDown leaves it alone.
    MainRuntime* runtime_ = nullptr;
    std::unique_ptr<FakeProductService> service_;
};

TEST_F(RuntimeProductLookupTest, TheLookupGivesEachAnswerFromTheServicesRoutes) {
    // The service gives its ids in capitals while the expected texts use the plain constants, so
    // the lookup has to bring ids to one case before it compares or returns them.
    service_->know(kGtin, Json{{"id", upperAscii(kCentralProduct)}, {"name", "Calmol"}});
    // The blank name makes the lookup fall back to canonical_name, which is why "Rivo" is
    // expected.
    service_->know("06221234567808", Json{{"id", upperAscii(kUnadopted)}, {"name", " "}, {"canonical_name", "Rivo"},
                                          {"name_ar", "ريفو"}});
    const std::vector<std::pair<std::string, std::string>> cases{
        {"6221234567891", "AlreadyOnMain " + kAdoption},
        {"6221234567808", "InCentralCatalogue " + kUnadopted + " Rivo ريفو"},
        {"6221234567815", "NotInCentralCatalogue"},
        {"  ", "NotAGtin"},
        {"20000004", "NotAGtin"},
    };
    // Three of the five codes reach the lookup route. The blank one and the eight-digit one go to
    // the display route instead, which gives the counts 3 and 2 below.
    for (const auto& [code, expected] : cases) EXPECT_EQ(lookUp(code), expected) << code;
    EXPECT_EQ(requestsTo(FakeProductService::kLookup), 3u) << "codes that are no GTIN never ask the lookup";
    EXPECT_EQ(requestsTo(service_->displayPath()), 2u) << "they ask whether the service answers";

    // A service refusing the Main's display still answers; one refusing the GTIN is no GTIN to it.
    cloud_.handleWith([next = cloud_.handler()](const RecordedRequest& request) -> std::optional<FakeAnswer> {
        if (request.path().rfind(FakeProductService::kLookup, 0) == 0) {
            return FakeAnswer::problem(400, "INVALID_GTIN", "Refused");
        }
        return FakeAnswer::problem(503, "DOWN", "Down");
    });
    EXPECT_EQ(lookUp("6221234567891"), "NotAGtin");
    EXPECT_EQ(lookUp(""), "NotAGtin");
    // With the connection closed before an answer, even the empty code is LookupUnavailable:
    // NotAGtin needs a sign that the service can be reached.
    cloud_.handleWith([](const RecordedRequest&) { return FakeAnswer::empty(200).delivered(FakeAnswer::Delivery::closeAfterRequest); });
    EXPECT_EQ(lookUp("6221234567891"), "LookupUnavailable");
    EXPECT_EQ(lookUp(""), "LookupUnavailable");
    // An answer of 200 without an id counts as no usable answer, not as a product absent from the
    // catalogue.
    cloud_.handleWith([](const RecordedRequest&) { return FakeAnswer::json(200, R"({"name":"no id"})"); });
    EXPECT_EQ(lookUp("6221234567891"), "LookupUnavailable");
}

// The creation is keyed by its request id, so sending it again must find the product made the
// first time and not make a second.
TEST_F(RuntimeProductLookupTest, ACreationLostOnTheWayIsSentAgainAsItWasAndMadeOnce) {
    const std::string requestId = countedId(5, 1);
    service_->loseNextCreationAnswer();
    EXPECT_EQ(refusal(requestId, product(" 20000004 ")), "offline");
    ASSERT_EQ(service_->creations().size(), 1u) << "the service made it before the answer was lost";
    // Time moves on so that a retry that stamped itself anew would differ from the first body.
    utc_.advance(std::chrono::seconds(30));

    // Copied before the retry, because back() then becomes the request of the retry.
    const std::string firstBody = cloud_.requests().back().body;
    const CreatedProduct created = runTask(runtime_->productCreation().add(requestId, product(" 20000004 ")));
    EXPECT_EQ(created.id, requestId);
    EXPECT_EQ(service_->creations().size(), 1u);
    const Json& sent = service_->creations().at(requestId);
    EXPECT_EQ(sent.at("name"), "Calmol Plus");
    // Eight digits are no GTIN, so the code is sent as local_code, without its blanks, and gtin is
    // null.
    EXPECT_EQ(sent.at("gtin"), nullptr);
    EXPECT_EQ(sent.at("local_code"), "20000004");
    EXPECT_EQ(cloud_.requests().back().body, firstBody) << "the retry carries the first creation time";
    // Made on the service, not yet synced to this Main.
    EXPECT_EQ(runTask(runtime_->productCreation().productOnMain(created)), std::nullopt);
    // The same call given an id that this Main holds, in capitals, finds the product and returns
    // its id as stored.
    EXPECT_EQ(runTask(runtime_->productCreation().productOnMain({requestId, upperAscii(kAdoption)})), kAdoption);
}

TEST_F(RuntimeProductLookupTest, RefusedCreationsAreShownInBothLanguages) {
    const std::string fixed = "The product could not be added. Try again. / تعذّرت إضافة المنتج. حاول مرة أخرى.";
    const std::string silent = "The server did not add this product. Try again. / لم يُضف الخادم هذا المنتج. حاول مرة أخرى.";
    // The status decides first: at 500 the detail "Database down" stays hidden behind the fixed
    // text, while at 499 the detail is trimmed and shown for both languages. A missing or blank
    // detail gives the text about the silent server.
    const std::vector<std::pair<FakeAnswer, std::string>> cases{
        {FakeAnswer::problem(500, "BROKEN", "Database down"), fixed},
        {FakeAnswer::problem(499, "TOO_LATE", "  Closed today  "), "Closed today / Closed today"},
        {FakeAnswer::json(422, R"({"code":"VALIDATION_FAILED"})"), silent},
        {FakeAnswer::json(409, R"({"detail":"  "})"), silent},
    };
    int request = 0;
    for (const auto& [answer, expected] : cases) {
        service_->refuseNextCreation(answer);
        // A fresh request id for each case keeps one refusal from being taken for a retry of
        // another.
        EXPECT_EQ(refusal(countedId(5, ++request), product("6221234567891")), expected) << expected;
    }
    EXPECT_TRUE(service_->creations().empty());

    // The service's own checks: one request id for two products is refused with its detail.
    EXPECT_EQ(refusal(countedId(5, 9), product("6221234567891")), "accepted");
    NewProduct other = product("6221234567891");
    other.nameEn = "Another";
    EXPECT_EQ(refusal(countedId(5, 9), other),
              "This request id was used for another product / This request id was used for another product");
    // The refused second product leaves the first in place, with its code in the fourteen-digit
    // form.
    EXPECT_EQ(service_->creations().at(countedId(5, 9)).at("gtin"), kGtin);
}

}  // namespace
}  // namespace tovera::test
