/*
 * Checks two steps of adding a product: looking up a scanned or typed code, and sending the new
 * product to the service. Both run against a seeded Main database, with the central service
 * replaced by coroutine lambdas that answer or throw as a test asks. The lookup tests reduce the
 * variant answer to a string so that many cases fit in one table, and they record which GTINs were
 * asked for. The creation tests record the payloads sent, which lets them compare a retry with its
 * first attempt. Failures travel as exception pointers, so answers and errors can sit side by side
 * in the tables.
 */
#include "main_runtime/medical/main_product_creation.h"
#include "main_runtime/medical/product_lookup.h"

#include <gtest/gtest.h>

#include "protocol/core/problem_details.h"
#include "protocol/core/wire_json.h"
#include "support/manual_clock.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

// Wraps the failure in an exception_ptr so it can be stored, copied and rethrown later inside a
// coroutine. The tests use status 0 for a service that gave no answer.
std::exception_ptr problem(int status, const Json& body = Json::object()) {
    return std::make_exception_ptr(ProblemFailure(ProblemDetails::fromJson(status, body)));
}

std::string kindOf(const CodeLookup& lookup) {
    return std::visit(
        [](const auto& answer) -> std::string {
            using Answer = std::decay_t<decltype(answer)>;
            // The visitor gets a const reference, so the type is decayed before it is compared.
            // The branches are if constexpr because answer.id and answer.name exist on just one
            // alternative each and would not compile for the others.
            if constexpr (std::is_same_v<Answer, NotAGtin>) return "NotAGtin";
            if constexpr (std::is_same_v<Answer, AlreadyOnMain>) return "AlreadyOnMain " + answer.id;
            if constexpr (std::is_same_v<Answer, InCentralCatalogue>) return "InCentralCatalogue " + answer.name;
            if constexpr (std::is_same_v<Answer, NotInCentralCatalogue>) return "NotInCentralCatalogue";
            if constexpr (std::is_same_v<Answer, LookupUnavailable>) return "LookupUnavailable";
        },
        lookup);
}

class ProductLookupTest : public SeededMainTest {
protected:

    // The central answer, or the failure the lookup gets; the service answers unless told.
    std::string lookUp(std::optional<std::string> code, std::variant<std::optional<Json>, std::exception_ptr> central,
                       bool serviceAnswers = true) {
        // Cleared on each call, so asked_ describes the latest lookup alone.
        asked_.clear();
        // The coroutine reads its captures from the closure, so the closure must live until the
        // task has finished; runTask completes it before this method returns.
        CentralProductByGtin byGtin = [this, central](std::string gtin) -> QCoro::Task<std::optional<Json>> {
            asked_.push_back(gtin);
            // Thrown from inside the coroutine, so the failure reaches the lookup where it awaits
            // the answer, as a real request's failure would.
            if (auto* failure = std::get_if<std::exception_ptr>(&central)) std::rethrow_exception(*failure);
            co_return std::get<std::optional<Json>>(central);
        };
        ServiceAnswers answers = [serviceAnswers]() -> QCoro::Task<bool> { co_return serviceAnswers; };
        return kindOf(runTask(lookUpCode(*storage_, std::move(code), std::move(byGtin), std::move(answers))));
    }

    std::vector<std::string> asked_;
};

TEST_F(ProductLookupTest, GivesOneOfFiveAnswers) {
    install();
    // The id is in upper case, yet the lookup must match it to the adopted product, whose id is
    // then given back.
    const Json known{{"id", upperAscii(kCentralProduct)}, {"name", "Calmol 500"}};
    // A name of spaces counts as absent, so canonical_name is used.
    const Json unadopted{{"id", countedId(0xc, 9)}, {"name", "  "}, {"canonical_name", "Central name"}};
    // With neither name present, the answer falls back to the 14-digit GTIN.
    const Json nameless{{"id", countedId(0xc, 9)}};
    // A blank code tells nothing about a product, so its result depends on whether the service
    // answers. 20000004 has a correct check digit (2 times 3 is 6, and 4 makes 10) but is still no
    // GTIN here. For 6221234567891 the weighted sum of the first twelve digits is 109, so the last
    // digit must be 1, and the version ending in 9 is turned down. A 400 means the code is no
    // GTIN, whereas a missing or malformed answer means the lookup is unavailable.
    const std::vector<std::tuple<const char*, std::optional<std::string>, std::variant<std::optional<Json>, std::exception_ptr>, bool, std::string>> cases{
        {"blank, service answering", "  ", known, true, "NotAGtin"},
        {"blank, no answer", std::nullopt, known, false, "LookupUnavailable"},
        {"restricted 8 digits", "20000004", known, true, "NotAGtin"},
        {"wrong check digit", "6221234567899", known, true, "NotAGtin"},
        {"adopted by an active product", "6221234567891", known, true, "AlreadyOnMain " + kAdoption},
        {"not adopted", "6221234567891", unadopted, true, "InCentralCatalogue Central name"},
        {"no name at all", "6221234567891", nameless, true, "InCentralCatalogue 06221234567891"},
        {"unknown to the catalogue", "6221234567891", std::optional<Json>(), true, "NotInCentralCatalogue"},
        {"refused as a GTIN", "6221234567891", problem(400), true, "NotAGtin"},
        {"no answer", "6221234567891", problem(0), true, "LookupUnavailable"},
        {"malformed answer", "6221234567891", std::make_exception_ptr(FormatException("Central product required")), true,
         "LookupUnavailable"},
    };
    for (const auto& [name, code, central, answers, expected] : cases) {
        EXPECT_EQ(lookUp(code, central, answers), expected) << name;
    }
    lookUp("  ", known);
    EXPECT_TRUE(asked_.empty()) << "a blank code never asks the GTIN route";
    lookUp("6221234567891", known);
    // The 13-digit code is asked for once, padded with a leading zero to 14 digits.
    EXPECT_EQ(asked_, std::vector<std::string>{"06221234567891"});
}

TEST_F(ProductLookupTest, AnInactiveOrForeignCopyIsNotOnMain) {
    // Taken by value, because the temporary SaleCatalogueRecords that the record comes from is
    // gone after this statement.
    Json foreign = SaleCatalogueRecords().record("catalog.pharmacy_products", kAdoption);
    foreign["id"] = countedId(0xd, 9);
    foreign["pharmacy_id"] = countedId(9, 9);
    // Leaves two copies of the central product, one inactive and one belonging to another
    // pharmacy. Neither may count, so the answer falls through to the central catalogue.
    seed.change([](SaleCatalogueRecords& records) {
            records.record("catalog.pharmacy_products", kAdoption)["status"] = "INACTIVE";
        })
        .with("catalog.pharmacy_products", foreign);
    install();
    EXPECT_EQ(lookUp("6221234567891", Json{{"id", kCentralProduct}, {"name", "Calmol"}}), "InCentralCatalogue Calmol");
}

class ProductCreationTest : public SeededMainTest {
protected:
    void SetUp() override {
        SeededMainTest::SetUp();
        // Installed here for every creation test, unlike the lookup tests, which install for
        // themselves so that one can change the seed first.
        install();
    }

    MainProductCreation creation(std::function<Json(const Json&)> answer) {
        return MainProductCreation(*storage_, clock_, [this, answer](Json payload) -> QCoro::Task<Json> {
            // Recorded before answer() runs, so a payload is kept even when the answer throws.
            sent_.push_back(payload);
            co_return answer(payload);
        });
    }

    // The Arabic name and the maker carry outer spaces on purpose, so that the payload tests also
    // show the trimming.
    static NewProduct product(std::string name = "Calmol", std::string code = "") {
        return NewProduct{std::move(name), " كالمول ", "", " Maker ", std::move(code), "MEDICINE", true, false};
    }

    // Catches just ProductCreationRefused; another exception type passes through and fails the
    // test, so it cannot be mistaken for a refusal.
    static std::string refusal(const std::function<void()>& step) {
        try {
            step();
        } catch (const ProductCreationRefused& refused) {
            return refused.english() + " / " + refused.arabic();
        }
        return "accepted";
    }

    ManualClock clock_;
    std::vector<Json> sent_;
};

TEST_F(ProductCreationTest, PayloadRefusalsInOrder) {
    const auto payload = [](NewProduct product) {
        return refusal([&] { MainProductCreation::payloadOf(product, "r-1", "2025-03-05T12:00:00.000000Z"); });
    };
    NewProduct noCategory = product("Calmol");
    noCategory.category = "FOOD";
    // The limit of 200 applies after trimming: 200 letters with a space on either side pass and
    // 201 fail. A code with a wrong check digit is refused, but 20000004 is accepted as a local
    // code.
    const std::vector<std::pair<NewProduct, std::string>> cases{
        {product("  "), "Type the product name in English. / اكتب اسم المنتج بالإنجليزية."},
        {product(std::string(201, 'x')), "The name is longer than 200 letters. / الاسم أطول من 200 حرف."},
        {product(" " + std::string(200, 'x') + " "), "accepted"},
        {noCategory, "Choose the category. / اختر الفئة."},
        {product("Calmol", "6221234567899"),
         "The last digit does not match this GTIN. Check the number on the box. / الرقم الأخير لا يطابق هذا الرمز. راجع الرقم على العلبة."},
        {product("Calmol", "20000004"), "accepted"},
    };
    for (const auto& [item, expected] : cases) EXPECT_EQ(payload(item), expected) << item.nameEn.substr(0, 10);

    // A code that is no GTIN is trimmed and goes to local_code with gtin null, and the empty
    // description becomes null. The comparison is on text, so it pins the order of the keys too.
    const Json local = MainProductCreation::payloadOf(product("Calmol", " 20000004 "), "r-1", "t");
    EXPECT_EQ(WireJson::javascript(local),
              R"({"id":"r-1","gtin":null,"name":"Calmol","name_ar":"كالمول","description":null,"category":"MEDICINE",)"
              R"("manufacturer_name":"Maker","has_batch_numbers":true,"has_expiry":false,"local_code":"20000004","occurred_at":"t"})");
    EXPECT_EQ(MainProductCreation::payloadOf(product("Calmol", "6221234567891"), "r-1", "t").at("gtin"), "06221234567891");
}

TEST_F(ProductCreationTest, ARetrySendsTheSamePayloadAndAnswersAreChecked) {
    const std::string requestId = countedId(5, 1);
    int calls = 0;
    MainProductCreation created = creation([&](const Json&) -> Json {
        // The first attempt gets no answer and the second succeeds, with the request id in upper
        // case to show that the check on it ignores case.
        if (++calls == 1) std::rethrow_exception(problem(0));
        return {{"id", upperAscii(requestId)}, {"pharmacy_product_id", kAdoption}, {"central_product_id", nullptr},
                {"outcome", "CREATED"}};
    });
    EXPECT_THROW(runTask(created.add(requestId, product())), ProductCreationOffline);
    // Time moves on between the attempts, so the payloads can be equal only if the retry keeps the
    // first occurred_at.
    clock_.advance(std::chrono::minutes(5));
    const CreatedProduct answer = runTask(created.add(requestId, product()));
    EXPECT_EQ(answer.pharmacyProductId, kAdoption);
    ASSERT_EQ(sent_.size(), 2u);
    EXPECT_EQ(WireJson::javascript(sent_[0]), WireJson::javascript(sent_[1]));
    // The adopted product is already in the seeded database, so it is found and given back in its
    // stored spelling; an id that is not there gives no value.
    EXPECT_EQ(runTask(created.productOnMain(CreatedProduct{requestId, upperAscii(kAdoption)})), kAdoption);
    EXPECT_EQ(runTask(created.productOnMain(CreatedProduct{requestId, countedId(0xd, 77)})), std::nullopt);
}

TEST_F(ProductCreationTest, ServiceRefusalsAndOddAnswers) {
    // 499 and 500 lie on either side of the boundary. A 4xx detail is trimmed and shown for both
    // languages, with a fixed text when there is none, while a 500 hides its detail behind a
    // general message.
    const std::vector<std::pair<std::exception_ptr, std::string>> refusals{
        {problem(499, {{"detail", "  Name taken  "}}), "Name taken / Name taken"},
        {problem(422, Json::object()), "The server did not add this product. Try again. / لم يُضف الخادم هذا المنتج. حاول مرة أخرى."},
        {problem(500, {{"detail", "Database down"}}), "The product could not be added. Try again. / تعذّرت إضافة المنتج. حاول مرة أخرى."},
    };
    for (const auto& [failure, expected] : refusals) {
        // The init capture makes a copy, and it is also needed because a structured binding cannot
        // be captured by its plain name before C++20.
        MainProductCreation created = creation([failure = failure](const Json&) -> Json { std::rethrow_exception(failure); });
        EXPECT_EQ(refusal([&] { runTask(created.add(countedId(5, 2), product())); }), expected);
    }
    // The first answer has a number where the product id must be text. The second is well formed
    // but carries request id 5/4, while 5/3 was sent.
    const std::vector<std::pair<Json, std::string>> answers{
        {{{"id", countedId(5, 3)}, {"pharmacy_product_id", 7}, {"outcome", "CREATED"}}, "Unexpected product creation answer"},
        {{{"id", countedId(5, 4)}, {"pharmacy_product_id", kAdoption}, {"outcome", "CREATED"}}, "Answer for another product request"},
    };
    for (const auto& [answer, message] : answers) {
        MainProductCreation created = creation([answer = answer](const Json&) { return answer; });
        try {
            runTask(created.add(countedId(5, 3), product()));
            // Reached just when add() accepted the answer, which would otherwise pass unnoticed.
            ADD_FAILURE() << message;
        } catch (const FormatException& failure) {
            EXPECT_EQ(failure.message(), message);
        }
    }
}

}  // namespace
}  // namespace tovera::test
