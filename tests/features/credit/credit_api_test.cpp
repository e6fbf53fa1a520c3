/*
 * Checks the credit API client at the level of requests and raw answers: the target, method and
 * body a call sends, and how answers of different shapes are read. A scripted family returns fixed
 * bodies by path and records what it receives, while the payments request is looked up in the
 * fixture's own credit family. Each call is run to its end before the recorded request is read.
 */
#include "features/credit/credit_api.h"

#include "features/accounting/common/accounting_failure.h"
#include "features/credit/credit_fixture.h"
#include "protocol/core/failures.h"

namespace tovera::test {
namespace {

// Answers every credit path with the body set for it, as it is.
class ScriptedCredit : public FakeAccountingFamily {
public:
    std::optional<FakeAnswer> route(const RecordedRequest& request, const std::string& path) override {
        // Recorded before the lookup, so seen.back() is the latest request even when no body is
        // set. Such a path gets an empty object with status 200, never nullopt.
        seen.push_back(request);
        const auto found = bodies.find(path);
        if (found == bodies.end()) return jsonAnswer(200, Json::object());
        return FakeAnswer::json(200, found->second);
    }
    // Keyed by the path without its query: the claims body is found although the request's target
    // ends in ?year=2025.
    std::map<std::string, std::string> bodies;
    std::vector<RecordedRequest> seen;
};

class CreditApiTest : public CreditFixture {
protected:
    void SetUp() override {
        CreditFixture::SetUp();
        accounting_.addFamily(scripted_);
        signInOwner();
        api_.emplace(*AccountingHttp::of(&client_, session_.login()));
    }
    ScriptedCredit scripted_;
    // Empty until SetUp has signed in, because the client is built from the session's login.
    std::optional<HttpCreditApi> api_;
};

TEST_F(CreditApiTest, ListsComeBareOrUnderItemsAndQueriesCarryOnlyWhatIsGiven) {
    scripted_.bodies["/api/v1/pos/credit/claims"] = R"([{"id":"a"},{"id":"b"}])";
    scripted_.bodies["/api/v1/pos/credit/insurance-companies"] = R"({"items":[{"id":"c"}]})";
    scripted_.bodies["/api/v1/pos/credit/products"] =
        R"({"items":[{"id":7,"name":"Panadol","manufacturerName":"GSK"},{"id":"p2","name":"Brufen","manufacturerName":""}]})";
    EXPECT_EQ(runTask(api_->claims(std::nullopt, std::nullopt, 2025)).size(), 2U);
    EXPECT_EQ(scripted_.seen.back().target, "/api/v1/pos/credit/claims?year=2025");
    EXPECT_EQ(runTask(api_->companies()).size(), 1U);
    EXPECT_TRUE(runTask(api_->payments(std::nullopt, std::nullopt, std::nullopt)).empty());
    EXPECT_EQ(credit_.requests().back().target, "/api/v1/pos/credit/payments") << "no dates, no kind: no query";
    scripted_.bodies["/api/v1/pos/credit/claims"] = R"({"other":[]})";
    EXPECT_TRUE(runTask(api_->claims(std::nullopt, std::nullopt, std::nullopt)).empty()) << "no items: an empty list";
    // The search is trimmed before it is sent. The numeric id 7 comes back as the text "7", and
    // the manufacturer is joined to the name only when it is not empty.
    const auto products = runTask(api_->searchProducts(QStringLiteral("  pana ")));
    EXPECT_EQ(scripted_.seen.back().target, "/api/v1/pos/credit/products?q=pana");
    ASSERT_EQ(products.size(), 2U);
    EXPECT_EQ(products[0], std::pair(QStringLiteral("7"), QStringLiteral("Panadol · GSK")));
    EXPECT_EQ(products[1].second, QStringLiteral("Brufen"));
    // Clearing a price sends an explicit null; the field is not left out.
    runTask(api_->setMarketPrice("p2", std::nullopt));
    EXPECT_EQ(scripted_.seen.back().body, R"({"price":null})");
    EXPECT_EQ(scripted_.seen.back().method, "PUT");
}

TEST_F(CreditApiTest, AnswersOfTheWrongShapeFailAsTheyShould) {
    // A missing items list reads as empty, but items of the wrong type must throw.
    scripted_.bodies["/api/v1/pos/credit/claims"] = R"({"items":{"id":"a"}})";
    EXPECT_THROW(runTask(api_->claims(std::nullopt, std::nullopt, std::nullopt)), TypeError);
    scripted_.bodies["/api/v1/pos/credit/claims/x/export.xlsx"] = R"({"not":"a workbook"})";
    try {
        runTask(api_->exportClaim("x"));
        FAIL() << "a JSON object is no workbook";
    } catch (const AccountingFailure& failure) {
        EXPECT_EQ(failure.code(), "INTERNAL_SERVER_ERROR");
        // The status code is 0 although the HTTP answer was 200: the failure comes from reading
        // the body.
        EXPECT_EQ(failure.statusCode(), 0);
    }
    // The workbook arrives as a JSON array of numbers, one per byte: 80 and 75 become P and K.
    scripted_.bodies["/api/v1/pos/credit/claims/y/export.xlsx"] = "[80,75,3,4]";
    EXPECT_EQ(runTask(api_->exportClaim("y")), std::string("PK\x03\x04"));
}

}  // namespace
}  // namespace tovera::test
