/*
 * Puts the sale setup journal through creating packaging units and pharmacy products, with an
 * in-memory store and a service played by lambdas. createUnit and createProduct start a creation
 * and let the service answer, or fail with a status when no answer is given; the journal saves the
 * entry, calls the service and settles it by the answer. Entries left in doubt are then settled
 * from lists of units or products the service would show. statesAtSend_ grows by one for each call
 * of the service, so its size shows whether something was sent.
 */
#include <gtest/gtest.h>

#include "features/journals/intent_store.h"
#include "features/journals/journal_scope.h"
#include "features/journals/sale_setup_intents.h"
#include "journal_fixture.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/wire_json.h"
#include "support/memory_secure_store.h"
#include "support/refusal.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

using namespace journals;

const std::string kProduct = "44444444-4444-4444-8444-444444444441";
const std::string kOtherProduct = "44444444-4444-4444-8444-444444444442";
const std::string kCreation = "66666666-6666-4666-8666-666666666661";
const std::string kNext = "66666666-6666-4666-8666-666666666662";
const std::string kThird = "66666666-6666-4666-8666-666666666663";

// Echoes the request's own fields and adds those the service sets. Two answers for one request
// with different ids stand for two units that both fit it.
Json unitAnswer(const LocalPackagingRequest& request, const std::string& product = kProduct,
                const std::string& id = "55555555-5555-4555-8555-555555555551") {
    Json unit = request.toJson();
    unit["id"] = id;
    unit["product_id"] = nullptr;
    unit["pharmacy_product_id"] = product;
    unit["local_pharmacy_id"] = kPharmacy;
    unit["catalog_scope"] = "PHARMACY";
    return unit;
}

Json productAnswer(const Json& request, const std::string& id = kProduct) {
    Json product = request;
    product["id"] = id;
    product["pharmacy_id"] = kPharmacy;
    product["catalog_scope"] = "PHARMACY";
    product["product_id"] = nullptr;
    product["status"] = "ACTIVE";
    return product;
}

const LocalPackagingRequest kBox("BOX", "Box of 10", "10", false, true);
const Json kSyringes{{"local_name", "Syringe 5 ml"}, {"local_category", "MEDICAL_SUPPLY"},
                     {"local_has_batch_numbers", false}, {"local_has_expiry", false}};

class SaleSetupIntentsTest : public ::testing::Test {
protected:
    std::string entryName() const {
        return std::string(HumanSaleSetupIntents::kJournal) + "." + journalKey(journalScope(kOrigin, loginOf()));
    }
    // Read through the journal store: a long document is kept in parts.
    Json document() {
        const std::string key = journalKey(journalScope(kOrigin, loginOf()));
        return Json::parse(*runTask(SecureHumanPaymentIntentStore(memory_, HumanSaleSetupIntents::kJournal).read(key)));
    }

    // Creates a unit; the service answers `answer`, or fails with HTTP `status` when the answer is none.
    StoredSaleSetup createUnit(const std::string& id, const LocalPackagingRequest& request, std::optional<Json> answer,
                               int status = 0, const std::string& product = kProduct) {
        // What the service needs is captured by copy, because the journal calls the lambda without
        // arguments. statesAtSend_ is a member and goes through this.
        return runTask(intents_.createPackaging(loginOf(), id, product, request, [=, this]() -> QCoro::Task<LocalPackaging> {
            // Noted before the answer or failure, so the last outcome is what the journal had
            // saved when it sent. document() requires an entry to exist by then.
            statesAtSend_.push_back(document().at("entries").back().at("outcomes").back().at("state").get<std::string>());
            if (!answer) throw ProblemFailure(ProblemDetails::fromJson(status, {{"detail", "refused"}}));
            // Building the LocalPackaging parses the answer for this pharmacy and product; the
            // comparison with the original request is left to the journal.
            co_return LocalPackaging(*answer, kPharmacy, product);
        }));
    }
    StoredSaleSetup createProduct(const std::string& id, const Json& request, std::optional<Json> answer, int status = 0) {
        return runTask(intents_.createLocalProduct(loginOf(), id, LocalProductRequest(request),
                                                   [=, this]() -> QCoro::Task<LocalProduct> {
                                                       statesAtSend_.push_back("sent");
                                                       if (!answer) throw ProblemFailure(ProblemDetails::fromJson(status, {}));
                                                       co_return LocalProduct(*answer, kPharmacy);
                                                   }));
    }
    std::string stateOf(const std::string& id) { return runTask(intents_.read(loginOf(), id)).state(); }

    MemorySecureStore memory_;
    HumanSaleSetupIntents intents_{memory_, kOrigin};
    std::vector<std::string> statesAtSend_;
};

TEST_F(SaleSetupIntentsTest, ACreationIsRetainedAndInDoubtBeforeItIsSentAndIsNeverSentTwice) {
    EXPECT_TRUE(runTask(intents_.entries(loginOf())).empty());
    EXPECT_EQ(memory_.size(), 0u);

    const StoredSaleSetup confirmed = createUnit(kCreation, kBox, unitAnswer(kBox));
    // The entry is saved as PREPARED first and moves to UNKNOWN before the service is called, so a
    // crash during the call leaves it in doubt.
    EXPECT_EQ(statesAtSend_, std::vector<std::string>{"UNKNOWN"});
    EXPECT_EQ(confirmed.state(), "CONFIRMED");
    EXPECT_EQ(confirmed.productId(), kProduct);
    EXPECT_EQ(confirmed.request(), kBox.toJson());
    const Json stored = document();
    EXPECT_EQ(stored.at("version"), 1);
    EXPECT_EQ(WireJson::canonical(stored.at("scope")), WireJson::canonical(journalScope(kOrigin, loginOf())));
    const Json& entry = stored.at("entries").at(0);
    // The hash covers kind, product and raw text together, so a change to one of them in the store
    // no longer matches.
    EXPECT_EQ(entry.at("hash"), WireJson::canonicalHash({{"kind", "PACKAGING"}, {"product_id", kProduct},
                                                         {"raw_request", kBox.rawJson()}}));
    EXPECT_EQ(entry.at("outcomes").size(), 3u);
    EXPECT_EQ(entry.at("outcomes").at(0), Json({{"state", "PREPARED"}}));
    EXPECT_EQ(confirmed.rawResult(), WireJson::javascript(unitAnswer(kBox)));

    // Confirmed: the same creation again returns the record and sends nothing.
    EXPECT_EQ(createUnit(kCreation, kBox, unitAnswer(kBox)).state(), "CONFIRMED");
    EXPECT_EQ(statesAtSend_.size(), 1u);
    const LocalPackagingRequest strip("STRIP", "Strip", "2", false, true);
    EXPECT_EQ(refusalOf<StateError>([&] { createUnit(kCreation, strip, unitAnswer(strip)); }),
              "Setup identity cannot change request");
    EXPECT_EQ(refusalOf<StateError>([&] { runTask(intents_.read(loginOf(), kNext)); }), "Original setup action required");
    EXPECT_EQ(formatRefusal([&] { createUnit(kNext, kBox, unitAnswer(kBox), 0, "not-a-uuid"); }), "Expected UUID id");
}

TEST_F(SaleSetupIntentsTest, AProblemIsRecordedWithItsStatusAsRefusedOrInDoubt) {
    struct Row {
        int status;
        const char* state;
    };
    // 409 and 422 say that the service turned the creation down. 408 is a 4xx too but counts as in
    // doubt, like 503 and the 0 used for no answer: the unit may exist.
    const std::vector<Row> rows{{409, "REJECTED"}, {422, "REJECTED"}, {408, "UNKNOWN"}, {503, "UNKNOWN"}, {0, "UNKNOWN"}};
    int unit = 0;
    for (const Row& row : rows) {
        const std::string id = "66666666-6666-4666-8666-6666666667" + std::to_string(10 + unit);
        // Each row gets its own product, ending in 10 to 14, because a unit in doubt blocks
        // further units of its product. unit is raised here, after id has used it.
        const std::string product = "44444444-4444-4444-8444-4444444445" + std::to_string(10 + unit++);
        EXPECT_THROW(createUnit(id, kBox, std::nullopt, row.status, product), ProblemFailure) << row.status;
        const Json last = runTask(intents_.read(loginOf(), id)).outcomes().back();
        EXPECT_EQ(last.at("state"), row.state) << row.status;
        EXPECT_EQ(last.at("http_status"), row.status);
        EXPECT_EQ(last.at("detail"), "refused");
        // Both states refuse the same id a second time, but by different exception types: a
        // refused one needs a new identity, one in doubt needs a look at what the service holds.
        if (std::string(row.state) == "REJECTED") {
            EXPECT_EQ(refusalOf<StateError>([&] { createUnit(id, kBox, unitAnswer(kBox, product), 0, product); }),
                      "Rejected setup requires explicit new corrected identity");
        } else {
            EXPECT_EQ(refusalOf<UnsupportedError>([&] { createUnit(id, kBox, unitAnswer(kBox, product), 0, product); }),
                      "Packaging POST unknown; inspect supported GET before any further creation");
        }
    }
    EXPECT_EQ(statesAtSend_.size(), rows.size());
}

TEST_F(SaleSetupIntentsTest, AnAnswerIsCheckedAgainstTheRequestByExactFactor) {
    const LocalPackagingRequest base("PIECE", "Piece", "1.000000", true, true);
    Json answer = unitAnswer(base);
    // "1.0" and "1.000000" differ as text but are the same number, so the answer is accepted.
    answer["base_unit_factor"] = "1.0";
    EXPECT_EQ(createUnit(kCreation, base, answer).state(), "CONFIRMED");

    Json renamed = unitAnswer(kBox, kOtherProduct);
    renamed["display_name"] = "Carton";
    EXPECT_EQ(formatRefusal([&] { createUnit(kNext, kBox, renamed, 0, kOtherProduct); }),
              "Packaging result differs from original intent");
    // The service did answer, so a unit may exist under another name. The entry therefore stays in
    // doubt instead of being refused, and has no http_status because no problem was reported.
    const StoredSaleSetup doubtful = runTask(intents_.read(loginOf(), kNext));
    EXPECT_EQ(doubtful.state(), "UNKNOWN");
    EXPECT_FALSE(doubtful.outcomes().back().contains("http_status"));

    Json product = productAnswer(kSyringes);
    // kSyringes asks for false. The unit still in doubt does not hold up this product: the message
    // comes from the answer check, not from a block.
    product["local_has_expiry"] = true;
    EXPECT_EQ(formatRefusal([&] { createProduct(kThird, kSyringes, product); }),
              "Created local product differs from original request");
}

TEST_F(SaleSetupIntentsTest, AUnitInDoubtBlocksItsProductOnlyAndAProductInDoubtBlocksEveryNewProduct) {
    EXPECT_THROW(createUnit(kCreation, kBox, std::nullopt, 503), ProblemFailure);
    const LocalPackagingRequest strip("STRIP", "Strip", "2", false, true);
    EXPECT_EQ(refusalOf<StateError>([&] { createUnit(kNext, strip, unitAnswer(strip)); }),
              "Uncertain setup must be resolved before another creation");
    EXPECT_EQ(createUnit(kNext, strip, unitAnswer(strip, kOtherProduct), 0, kOtherProduct).state(), "CONFIRMED");

    // ProblemFailure comes from the service, so the unit in doubt did not stop this product from
    // being sent.
    EXPECT_THROW(createProduct(kThird, kSyringes, std::nullopt, 0), ProblemFailure);
    const Json gauze{{"local_name", "Gauze"}, {"local_category", "MEDICAL_SUPPLY"}};
    // Gauze is a different product by name, but a product creation in doubt blocks new ones
    // whatever they ask for.
    EXPECT_EQ(refusalOf<StateError>([&] { createProduct("66666666-6666-4666-8666-666666666664", gauze, productAnswer(gauze)); }),
              "Uncertain setup must be resolved before another creation");
}

TEST_F(SaleSetupIntentsTest, AUnitInDoubtIsSettledOnlyByWhatTheServiceLists) {
    EXPECT_THROW(createUnit(kCreation, kBox, std::nullopt, 0), ProblemFailure);
    const LocalPackagingRequest strip("STRIP", "Strip", "2", false, true);
    const LocalPackaging other(unitAnswer(strip), kPharmacy, kProduct);
    // box and twin both fit kBox and differ in id alone; other is a strip and does not fit.
    const LocalPackaging box(unitAnswer(kBox, kProduct, "55555555-5555-4555-8555-555555555552"), kPharmacy, kProduct);
    const LocalPackaging twin(unitAnswer(kBox, kProduct, "55555555-5555-4555-8555-555555555553"), kPharmacy, kProduct);

    // No compatible unit and two compatible units are refused alike: with none there is nothing to
    // adopt, and with two it is open which one the creation made.
    for (const std::vector<LocalPackaging>& observed : {std::vector<LocalPackaging>{other}, {box, twin}}) {
        EXPECT_EQ(refusalOf<StateError>([&] { runTask(intents_.observePackaging(loginOf(), kCreation, observed)); }),
                  "One compatible authoritative packaging observation required");
    }
    // The user's word settles it only while the service lists no compatible unit.
    EXPECT_EQ(refusalOf<StateError>([&] { runTask(intents_.settlePackagingNotCreated(loginOf(), kCreation, {box})); }),
              "A compatible packaging unit exists on the service");
    // other is skipped as a strip, which leaves exactly one match, and its raw text becomes the
    // result of the entry.
    const StoredSaleSetup found = runTask(intents_.observePackaging(loginOf(), kCreation, {other, box}));
    EXPECT_EQ(found.state(), "AVAILABLE_EXISTING");
    EXPECT_EQ(found.rawResult(), box.rawResult());
    EXPECT_EQ(refusalOf<StateError>([&] { runTask(intents_.observePackaging(loginOf(), kCreation, {box})); }),
              "Uncertain packaging intent required");

    EXPECT_THROW(createUnit(kNext, strip, std::nullopt, 0), ProblemFailure);
    // The list holds a box while kNext asked for a strip, so nothing compatible is listed and the
    // user's word is accepted. That frees kProduct for the creation below.
    EXPECT_EQ(runTask(intents_.settlePackagingNotCreated(loginOf(), kNext, {box})).state(), "NOT_CREATED");
    const LocalPackagingRequest pack("PACK", "Pack", "5", false, true);
    EXPECT_EQ(createUnit(kThird, pack, unitAnswer(pack)).state(), "CONFIRMED");
}

TEST_F(SaleSetupIntentsTest, CandidatesForAProductInDoubtAreNeverAnotherEntrysProduct) {
    const std::string owned = "44444444-4444-4444-8444-444444444451";
    const std::string fresh = "44444444-4444-4444-8444-444444444452";
    const std::string coded = "44444444-4444-4444-8444-444444444453";
    EXPECT_EQ(createProduct(kCreation, kSyringes, productAnswer(kSyringes, owned)).state(), "CONFIRMED");
    Json padded = kSyringes;
    // The spaces around the name do not keep the listed product from matching.
    padded["local_name"] = "  Syringe 5 ml ";
    EXPECT_THROW(createProduct(kNext, padded, std::nullopt, 0), ProblemFailure);

    Json withCode = productAnswer(kSyringes, coded);
    // The request had no local_code, so a listed product with one is not a candidate. owned drops
    // out too, as the result of the kCreation entry, and fresh remains.
    withCode["local_code"] = "SYR5";
    const std::vector<LocalProduct> listed{LocalProduct(productAnswer(kSyringes, owned), kPharmacy),
                                           LocalProduct(productAnswer(kSyringes, fresh), kPharmacy),
                                           LocalProduct(withCode, kPharmacy)};
    const std::vector<LocalProduct> candidates = runTask(intents_.localProductCandidates(loginOf(), kNext, listed));
    // Stops the test here if the list is empty, since front() on an empty vector is undefined.
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates.front().id(), fresh);
    EXPECT_EQ(refusalOf<StateError>([&] { runTask(intents_.localProductCandidates(loginOf(), kCreation, listed)); }),
              "Uncertain pharmacy product intent required");

    const StoredSaleSetup settled = runTask(intents_.settleLocalProduct(loginOf(), kNext, candidates.front()));
    EXPECT_EQ(settled.state(), "AVAILABLE_EXISTING");
    EXPECT_EQ(settled.rawResult(), candidates.front().rawResult());
    // Settled, it no longer holds up a new product.
    const Json gauze{{"local_name", "Gauze"}, {"local_category", "MEDICAL_SUPPLY"}};
    EXPECT_EQ(createProduct(kThird, gauze, productAnswer(gauze, "44444444-4444-4444-8444-444444444454")).state(),
              "CONFIRMED");
}

TEST_F(SaleSetupIntentsTest, AForeignOrEditedDocumentIsRefusedAndLeftAlone) {
    EXPECT_EQ(createUnit(kCreation, kBox, unitAnswer(kBox)).state(), "CONFIRMED");
    const std::string original = *memory_.entry(entryName());

    Json edited = document();
    edited["entries"][0]["raw_request"] = LocalPackagingRequest("BOX", "Box of 12", "12", false, true).rawJson();
    memory_.setEntry(entryName(), WireJson::javascript(edited));
    EXPECT_EQ(formatRefusal([&] { runTask(intents_.entries(loginOf())); }), "Sale setup original evidence differs");

    Json foreign = Json::parse(original);
    foreign["scope"]["human_id"] = kOtherUser;
    memory_.setEntry(entryName(), WireJson::javascript(foreign));
    // Both id and product are new to the journal, so nothing but the foreign scope can refuse
    // this. The check comes before the write, and the planted text is still there unchanged.
    EXPECT_EQ(formatRefusal([&] { createUnit(kNext, kBox, unitAnswer(kBox, kOtherProduct), 0, kOtherProduct); }),
              "Foreign sale setup journal");
    EXPECT_EQ(*memory_.entry(entryName()), WireJson::javascript(foreign));

    Json emptied = Json::parse(original);
    // Without outcomes the entry has no last state to go by, so the load refuses it.
    emptied["entries"][0]["outcomes"] = Json::array();
    memory_.setEntry(entryName(), WireJson::javascript(emptied));
    EXPECT_EQ(formatRefusal([&] { runTask(intents_.entries(loginOf())); }), "Unsupported setup state history");
    EXPECT_EQ(statesAtSend_.size(), 1u);
}

}  // namespace
}  // namespace tovera::test
