/*
 * Runs a counter backend over a seeded Main database, scripted medical answers and a fake cloud,
 * and checks catalogue search, alternatives with stock at other branches, medical cards, order
 * warnings and customer calls. The fixture seeds one extra central product without a branch stock
 * row. The backends it makes share one scripted advice object, so a test can change an answer
 * after a backend exists. Display switches and the admitted tills are changed in the running
 * runtime, so the same kind of question is asked before and after. open() has to come first,
 * because making a backend dereferences the runtime.
 */
#include <gtest/gtest.h>

#include <future>

#include "main_runtime/counter/counter_medical_advice.h"
#include "main_runtime/counter/counter_runtime_fixture.h"
#include "main_runtime/runtime/main_counter_services.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/core/wire_json.h"
#include "support/event_loop_wait.h"
#include "support/fake_branch_service.h"

namespace tovera::test {
namespace {

// A central product the branch holds no stock of, known by one barcode.
const std::string kUnstocked = countedId(0xc, 2);
const std::string kUnstockedAdoption = countedId(0xd, 3);
constexpr const char* kUnstockedCode = "6221234567890";

// Medical answers the test sets; what is not set answers as a Main without medical data.
class ScriptedAdvice final : public CounterMedicalAdvice {
public:
    AlternativesAnswer findAlternatives(const StorageTransaction& transaction, const SaleCatalogueSnapshot& snapshot,
                                        const std::string& calendarDate, const std::string& productId) const override {
        // A set answer wins whatever product is asked about. Without one the base class decides,
        // which the switch test below sees as the reason NOT_DOWNLOADED.
        if (alternatives) return *alternatives;
        return CounterMedicalAdvice::findAlternatives(transaction, snapshot, calendarDate, productId);
    }
    ProductMedical findProductMedical(const StorageTransaction&, const SaleCatalogueSnapshot&,
                                      const std::string& productId) const override {
        // The card repeats the id it was asked for, so a test can tell that the backend passed the
        // right product through.
        return ProductMedical(productId, "Calmol", std::string("Eases pain"), {.descriptionAr = "يخفف الألم"});
    }
    OrderWarnings orderWarnings(const StorageTransaction&, const SaleCatalogueSnapshot&, bool enabled,
                                const std::vector<std::string>& stockIds) const override {
        // Recorded before the failure and the switch are looked at. An empty list therefore proves
        // the question was not put at all, not merely that it was answered with nothing.
        asked.push_back(stockIds);
        if (failing) throw StateError("Medical store unreadable");
        if (!enabled) return {};
        return {.warnings = {warning}, .needMedicalData = false};
    }

    std::optional<AlternativesAnswer> alternatives;
    bool failing = false;
    // Pairs the stocked central product with the unstocked one. The backend hands back whatever it
    // is given here, so the order in a test need not hold both products.
    InteractionWarning warning{WarningText("MAJOR", "PD", std::nullopt, "Raises the risk of bleeding", std::nullopt,
                                           std::nullopt, std::nullopt),
                               {kCentralProduct, kUnstocked},
                               {WarningName("Calmol", std::nullopt), WarningName("Calmex", std::nullopt)},
                               {},
                               {}};
    // The stock ids of every warnings question, read once the backend has answered.
    mutable std::vector<std::vector<std::string>> asked;
};

// The name ends in the id's last six characters: substr(30) of a 36-character UUID, such as 008000
// for testUuid(8000). alsoAt starts as null because filling it is the backend's part.
Json alternativeProduct(const std::string& id) {
    return Json{{"productId", id}, {"nameEn", "Product " + id.substr(30)}, {"nameAr", nullptr},
                {"usageType", nullptr}, {"ingredients", Json::array()}, {"effects", Json::array()},
                {"alsoAt", nullptr}};
}

// Alternatives of the central product: `count` of the same ingredients and concentration.
AlternativesAnswer alternativesOf(int count) {
    // Ids run from 8000 upwards, so a count of 30 gives 8000 to 8029. The product asked about is
    // not among them and comes on top when ids are counted.
    Json items = Json::array();
    for (int at = 0; at < count; ++at) {
        Json item = alternativeProduct(testUuid(8000 + at));
        item.update(Json{{"available", "1.000000"}, {"unit", "BOX"}, {"price", nullptr}, {"storagePlace", nullptr},
                         {"sell", Json::array()}});
        items.push_back(item);
    }
    return AlternativesAnswer::fromJson(
        Json{{"asked", alternativeProduct(kCentralProduct)},
             {"groups",
              {{{"key", "SAME_INGREDIENTS_SAME_CONCENTRATION"}, {"items", items}},
               {{"key", "SAME_INGREDIENTS_OTHER_CONCENTRATION"}, {"items", Json::array()}},
               {{"key", "SAME_EFFECT"}, {"items", Json::array()}}}}});
}

// Each product of the answer that has stock elsewhere, with its branches.
std::vector<std::string> stockElsewhereIn(const AlternativesAnswer& answer) {
    // Lists the asked product first and then the items in group order, one text per branch. A
    // product without stock elsewhere adds nothing, so an empty result means that no note was
    // attached anywhere in the answer.
    std::vector<std::string> found;
    const auto note = [&](const AlternativeProduct& product) {
        for (const AlternativeAlsoAt& at : product.alsoAt()) {
            found.push_back(product.productId().substr(30) + " " + at.branchName() + " " + at.available());
        }
    };
    note(answer.asked());
    for (const AlternativeGroup& group : answer.groups()) {
        for (const AlternativeItem& item : group.items()) note(item.product());
    }
    return found;
}

std::vector<std::string> hitNames(const std::vector<CatalogueHit>& hits) {
    std::vector<std::string> names;
    for (const CatalogueHit& hit : hits) names.push_back(hit.name + (hit.medicine ? " (medicine)" : ""));
    return names;
}

class MainCounterAdviceTest : public CounterRuntimeTest {
protected:
    // The extra rows must be in the seed before the base SetUp receives it. The product gets a
    // central row, an adoption by the pharmacy and a barcode but no stock row, and that absence is
    // what makes it a search hit.
    void SetUp() override {
        SeededMainDatabase seed;
        seed.change([](SaleCatalogueRecords& records) {
            records.kinds["catalog.central_products"].push_back(
                {{"id", kUnstocked}, {"status", "ACTIVE"}, {"category", "MEDICINE"}, {"canonical_name", "Calmex"}});
            records.kinds["catalog.pharmacy_products"].push_back(
                {{"id", kUnstockedAdoption}, {"pharmacy_id", sample::kPharmacyId}, {"product_id", kUnstocked},
                 {"catalog_scope", "CENTRAL"}, {"status", "ACTIVE"}, {"category", nullptr},
                 {"local_category", nullptr}, {"local_name", nullptr}});
            records.kinds["catalog.product_identifiers"].push_back(
                {{"product_id", kUnstocked}, {"identifier_value", kUnstockedCode}});
        });
        CounterRuntimeTest::SetUp(seed);
    }

    // Without a child the backend speaks for the Main's own counter; with one it speaks for that
    // till. The runtime is dereferenced here, so open() must have run.
    MainCounterBackend backend(std::optional<std::string> child = std::nullopt) {
        return MainCounterBackend(counterServices(*runtime_), std::move(child), advice_);
    }
    // The switch is added to what display_ already holds and the whole is stored, so a backend
    // made earlier meets the new setting on its next call.
    void switchOn(const char* name) {
        display_[name] = true;
        storeDisplay();
    }
    // Picks requests by path, since the same cloud also records calls of other kinds. The waits
    // below call it again on each poll to see new arrivals.
    std::vector<const RecordedRequest*> alsoAtRequests(const FakeBranchService& branch) const {
        std::vector<const RecordedRequest*> found;
        for (const RecordedRequest& request : cloud_.requests()) {
            if (request.path() == branch.alsoAtPath()) found.push_back(&request);
        }
        return found;
    }

    std::shared_ptr<ScriptedAdvice> advice_ = std::make_shared<ScriptedAdvice>();
};

TEST_F(MainCounterAdviceTest, SearchFindsOnlyProductsTheBranchDoesNotStockByNameOrCode) {
    open();
    MainCounterBackend main = backend();
    struct Case {
        std::string query;
        std::vector<std::string> hits;
    };
    // One letter is too short to search, while two are enough. Spaces around the text and letter
    // case do not matter. A code has to be whole: the last row is the 13-digit barcode without its
    // final digit and finds nothing.
    const std::vector<Case> cases{
        {"c", {}},
        {"ca", {"Calmex (medicine)"}},  // Calmol matches too, but the branch stocks it
        {"  CALMEX ", {"Calmex (medicine)"}},
        {"calmol", {}},
        {kUnstockedCode, {"Calmex (medicine)"}},
        {"622123456789", {}},
    };
    for (const Case& row : cases) EXPECT_EQ(hitNames(runTask(main.searchCatalogue(row.query))), row.hits) << row.query;
    EXPECT_EQ(hitNames(runTask(backend(kChild).searchCatalogue("ca"))), (std::vector<std::string>{"Calmex (medicine)"}));
    // A payment till gets an empty list here rather than a refusal, unlike the alternatives and
    // cards further down.
    EXPECT_TRUE(runTask(backend(kPaymentChild).searchCatalogue("ca")).empty());
}

TEST_F(MainCounterAdviceTest, OnlyTheLatestSearchOfAFrontendReadsWhateverBackendDrewIt) {
    MainRuntime& runtime = open();
    // Hold the storage's worker so every search is drawn before the first one reaches it.
    std::promise<void> gate;
    // A shared_future can be copied into the closure handed to the storage, where a plain future
    // could only be moved.
    std::shared_future<void> opened = gate.get_future().share();
    QCoro::Task<int> held = runtime.services().storage().read([opened](StorageTransaction&) {
        opened.wait();
        return 0;
    });
    MainCounterBackend first = backend();
    MainCounterBackend second = backend();  // the LAN service makes a backend per request
    MainCounterBackend till = backend(kChild);
    // These calls start at once and queue behind the held read. The second Main search overtakes
    // the first although another backend object drew it, while the till's search drawn between
    // them is counted for its own frontend and still reads.
    QCoro::Task<std::vector<CatalogueHit>> overtaken = first.searchCatalogue("ca");
    QCoro::Task<std::vector<CatalogueHit>> tillSearch = till.searchCatalogue("ca");
    QCoro::Task<std::vector<CatalogueHit>> latest = second.searchCatalogue("cal");
    // The gate has to open before a task is waited for, or the wait would hang on a worker that is
    // itself blocked.
    gate.set_value();
    runTask(std::move(held));
    EXPECT_TRUE(runTask(std::move(overtaken)).empty());
    EXPECT_EQ(runTask(std::move(latest)).size(), 1u);
    EXPECT_EQ(runTask(std::move(tillSearch)).size(), 1u);
}

TEST_F(MainCounterAdviceTest, AlternativesGatherOtherBranchStockInChunksOfTwentyFour) {
    open();
    switchOn("alternatives_enabled");
    // Made after open(), because the fake service answers for the scope and login token of the
    // running Main.
    FakeBranchService branch(cloud_, scope(), activeLogin().token());
    branch.stockElsewhere(kCentralProduct, {{{"branchName", "Zamalek"}, {"available", "2.000000"}}});
    branch.stockElsewhere(testUuid(8000), {{{"branchName", "Maadi"}, {"available", "1.500000"}}});
    branch.stockElsewhere(testUuid(8029), {{{"branchName", "Dokki"}, {"available", "4.000000"}}});
    // Thirty alternatives and the asked product make 31 ids, which go out as one request of 24 and
    // one of 7. Stock is placed on the asked product and on the first and last alternatives, so
    // notes have to reach both ends of the list.
    advice_->alternatives = alternativesOf(30);

    const AlternativesAnswer answer = runTask(backend().alternatives(kCentralProduct));
    EXPECT_EQ(stockElsewhereIn(answer), (std::vector<std::string>{"000001 Zamalek 2.000000", "008000 Maadi 1.500000",
                                                                   "008029 Dokki 4.000000"}));
    const auto requests = alsoAtRequests(branch);
    ASSERT_EQ(requests.size(), 2u);
    std::vector<std::size_t> chunkSizes;
    for (const RecordedRequest* request : requests) {
        // Skips the 11 characters of "productIds=" to reach the list itself.
        const std::string query = request->target.substr(request->target.find("productIds=") + 11);
        std::size_t ids = 1;
        // The ids are joined by percent-encoded commas, so the count starts at one and grows with
        // each separator: 23 separators mean 24 ids.
        for (std::size_t at = query.find("%2C"); at != std::string::npos; at = query.find("%2C", at + 1)) ++ids;
        chunkSizes.push_back(ids);
    }
    // Sorting keeps the check independent of which chunk was recorded first.
    std::sort(chunkSizes.begin(), chunkSizes.end());
    EXPECT_EQ(chunkSizes, (std::vector<std::size_t>{7, 24}));
}

TEST_F(MainCounterAdviceTest, AlternativesStandWithoutOtherBranchStockWhenAChunkFailsOrTimeRunsOut) {
    open();
    switchOn("alternatives_enabled");
    FakeBranchService branch(cloud_, scope(), activeLogin().token());
    branch.stockElsewhere(kCentralProduct, {{{"branchName", "Zamalek"}, {"available", "2.000000"}}});
    advice_->alternatives = alternativesOf(30);
    MainCounterBackend main = backend();

    // One of the two requests is refused. The call still succeeds with its 30 items and simply
    // lacks the branch notes.
    branch.refuseNext(branch.alsoAtPath(), FakeAnswer::problem(503, "UNAVAILABLE", "Try later"));
    const AlternativesAnswer refused = runTask(main.alternatives(kCentralProduct));
    EXPECT_TRUE(stockElsewhereIn(refused).empty());
    EXPECT_EQ(refused.groups().at(0).items().size(), 30u);
    // Both requests of the refused call must be recorded before they are counted below; a late one
    // would otherwise pass for a request of the next call.
    ASSERT_TRUE(waitUntil([&] { return alsoAtRequests(branch).size() == 2; }));

    // One chunk never answers: the 2 s limit of the scheduler ends the wait, and its late answer is ignored.
    const std::size_t before = alsoAtRequests(branch).size();
    branch.deliverNext(branch.alsoAtPath(), FakeAnswer::Delivery::held);
    QCoro::Task<AlternativesAnswer> waiting = main.alternatives(kCentralProduct);
    // The clock is moved by hand, so both requests have to be out before time advances.
    ASSERT_TRUE(waitUntil([&] { return alsoAtRequests(branch).size() == before + 2; }));
    scheduler_.advance(std::chrono::milliseconds(1999));
    // Gives queued continuations a chance to run. Without this, a task that had wrongly finished
    // at 1999 ms might still look unfinished.
    QCoreApplication::processEvents();
    EXPECT_FALSE(waiting.isReady());
    scheduler_.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(stockElsewhereIn(runTask(std::move(waiting))).empty());
    cloud_.releaseHeld();
    // The late answer reaches the client before this later call's, so nothing is in flight at teardown.
    EXPECT_FALSE(stockElsewhereIn(runTask(main.alternatives(kCentralProduct))).empty());
}

TEST_F(MainCounterAdviceTest, AlternativesAndCardsFollowTheSwitchAndTheTillsRole) {
    open();
    FakeBranchService branch(cloud_, scope(), activeLogin().token());
    MainCounterBackend main = backend();
    // With the switch off, alternatives are refused in words, but the medical card is still given:
    // the two do not share the switch.
    EXPECT_EQ(outcome(main.alternatives(kCentralProduct)), "Suggesting alternatives is off for this pharmacy.");
    const ProductMedical card = runTask(main.productMedical(kCentralProduct));
    EXPECT_EQ(card.descriptionAr(), "يخفف الألم");

    switchOn("alternatives_enabled");
    // No scripted answer is set, so the reply names no products, and the backend then has nothing
    // to ask other branches about.
    const AlternativesAnswer notDownloaded = runTask(main.alternatives(kCentralProduct));
    EXPECT_EQ(notDownloaded.reason(), "NOT_DOWNLOADED");
    EXPECT_TRUE(alsoAtRequests(branch).empty());

    EXPECT_EQ(runTask(backend(kChild).productMedical(kCentralProduct)).productId(), kCentralProduct);
    EXPECT_EQ(outcome(backend(kPaymentChild).alternatives(kCentralProduct)), "A Payment terminal does not sell");
    EXPECT_EQ(outcome(backend(kPaymentChild).productMedical(kCentralProduct)), "A Payment terminal does not sell");
    // A till no longer admitted gets its own context failure, not a card.
    runtime_->lanSessions()->publish({kPaymentChild});
    // Checks just that the till is turned away, without pinning the wording.
    EXPECT_NE(outcome(backend(kChild).productMedical(kCentralProduct)), "accepted");
}

TEST_F(MainCounterAdviceTest, OrderWarningsAreReadForTheMainsOwnCounterAndNeverHideAFailedCheck) {
    open();
    MainCounterBackend main = backend();
    const std::string orderId = approvedSale(main, {box(kCentralStock)});
    EXPECT_TRUE(runTask(main.warningsFor(orderId)).warnings.empty());
    EXPECT_TRUE(advice_->asked.empty());  // the switch is off

    switchOn("interaction_warnings_enabled");
    const OrderWarnings warnings = runTask(main.warningsFor(orderId));
    ASSERT_EQ(warnings.warnings.size(), 1u);
    EXPECT_FALSE(warnings.needMedicalData);
    // The question carries the stock ids of the order's lines, not their product ids.
    EXPECT_EQ(advice_->asked.back(), std::vector<std::string>{kCentralStock});
    // An order id that is not known gives an empty result instead of an error.
    EXPECT_TRUE(runTask(main.warningsFor(countedId(7, 99))).warnings.empty());
    EXPECT_EQ(runTask(main.read(orderId)).warnings.size(), 1u);

    // From here the advice throws. The backend catches that and answers with no warnings but
    // needMedicalData set, so an empty list cannot be mistaken for a check that found nothing. The
    // full view has to carry the same flag.
    advice_->failing = true;
    const OrderWarnings failed = runTask(main.warningsFor(orderId));
    EXPECT_TRUE(failed.warnings.empty());
    EXPECT_TRUE(failed.needMedicalData);
    const CounterView view = runTask(main.read(orderId));
    EXPECT_TRUE(view.warnings.empty());
    EXPECT_TRUE(view.warningsNeedMedicalData);

    EXPECT_EQ(outcome(backend(kChild).warningsFor(orderId)), "Order warnings are read on Main only");
}

TEST_F(MainCounterAdviceTest, APaymentTillNeitherAddsNorChangesCustomers) {
    open();
    // Counting the cloud's requests before and after shows that the refusals happen locally,
    // before anything is sent.
    const auto sent = [&] { return cloud_.requests().size(); };
    const std::size_t before = sent();
    const CounterNewCustomer mona{.requestId = testUuid(40), .name = "Mona", .addresses = {}, .phone = "0100"};
    MainCounterBackend payment = backend(kPaymentChild);
    EXPECT_EQ(outcome(payment.addCustomer(mona)), "A Payment frontend cannot add customers");
    EXPECT_EQ(outcome(payment.addCustomerWithIdNumber(mona, "29001011234567")),
              "A Payment frontend cannot change customers");
    EXPECT_EQ(outcome(payment.changeCustomer(kCustomer, std::nullopt, std::string("0100"))),
              "A Payment frontend cannot change customers");
    // Even reading a customer is refused here, in the same words as changing one.
    EXPECT_EQ(outcome(payment.readCustomer(kCustomer)), "A Payment frontend cannot change customers");
    EXPECT_EQ(sent(), before);

    const Json row{{"id", testUuid(40)}, {"pharmacy_id", scope().pharmacyId()}, {"name", "Mona"},
                   {"status", "ACTIVE"}, {"phone_normalized", "0100"}};
    // The reply is set up before the call that uses it: 201 for the add, then 200 for the read.
    cloud_.answer(FakeAnswer::json(201, WireJson::javascript(row)));
    EXPECT_EQ(runTask(backend(kChild).addCustomer(mona)), testUuid(40));
    cloud_.answer(FakeAnswer::json(200, WireJson::javascript(row)));
    EXPECT_EQ(runTask(backend().readCustomer(testUuid(40))).at("name"), "Mona");
}

}  // namespace
}  // namespace tovera::test
