// The storage places of a branch over the user-account service: every step
// exclusive and ending with both lists read again.

#include <gtest/gtest.h>

#include "features/auth/human_session_fixture.h"
#include "features/warehouse/storage_places_controller.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/wire_json.h"
#include "support/fake_human_warehouse.h"

namespace tovera::test {
namespace {

const std::string kCalmol = "a4000000-0000-4000-8000-000000000001";
const std::string kTussin = "a4000000-0000-4000-8000-000000000002";

// Drives the real controller through a signed-in owner's session against the fake service. A test
// runs a step to its end with runTask, then reads the controller's lists, the recorded requests or
// the fake's own state.
class StoragePlacesControllerTest : public HumanSessionFixture {
protected:
    // The order matters: the backend is built from the sign-in response, so the owner signs in
    // first, and the signal is connected before the branch opens, so the notices of that opening
    // are counted too.
    void SetUp() override {
        signInOwner();
        service_.warehouse().addProduct(kCalmol, "Calmol 500");
        service_.warehouse().addProduct(kTussin, "Tussin syrup");
        places_ = std::make_unique<StoragePlacesController>(CloudStoragePlacesBackend(client_, *controller_->response()));
        QObject::connect(places_.get(), &StoragePlacesController::changed, [this] { ++notices_; });
        runTask(places_->open(branch_));
    }
    // The id of the first listed place with exactly this name, or an empty string when there is
    // none; a test that needs the place checks for the empty string or passes the id straight on.
    std::string placeNamed(const std::string& name) const {
        for (const Json& place : places_->places()) {
            if (place.at("name") == name) return place.at("id");
        }
        return {};
    }
    std::vector<std::string> productNames() const {
        std::vector<std::string> names;
        for (const Json& product : places_->products()) names.push_back(product.at("name"));
        return names;
    }
    // Tells the outcome of the last step as a number by rethrowing the kept exception to learn its
    // type: 0 when no problem is kept, the service's status for a ProblemFailure, -1 for another
    // exception.
    int status() const {
        try {
            if (places_->problem()) std::rethrow_exception(places_->problem());
        } catch (const ProblemFailure& failure) {
            return failure.problem().status();
        } catch (...) {
            return -1;
        }
        return 0;
    }

    const std::string branch_ = service_.branches().front().id;
    std::unique_ptr<StoragePlacesController> places_;
    // Counted from the opening in SetUp onwards, so a test compares it with an earlier reading and
    // not with a fixed number.
    int notices_ = 0;
};

TEST_F(StoragePlacesControllerTest, PlacesAreAddedFilledFilteredAndRemovedWithTheListsReadAfterEachStep) {
    EXPECT_TRUE(places_->places().empty());
    EXPECT_EQ(productNames(), (std::vector<std::string>{"Calmol 500", "Tussin syrup"}));

    runTask(places_->add("  Fridge  "));
    const std::string fridge = placeNamed("Fridge");
    ASSERT_FALSE(fridge.empty()) << "the name is sent without its spaces";
    // Both lists change with this one step: the place counts its product, and the product names
    // its place.
    runTask(places_->place(kCalmol, fridge));
    EXPECT_EQ(places_->places().front().at("product_count"), 1);
    EXPECT_EQ(places_->products().front().at("storage_place_id"), fridge);

    runTask(places_->filter(fridge));
    EXPECT_EQ(productNames(), (std::vector<std::string>{"Calmol 500"}));
    runTask(places_->remove(fridge));
    // A filter left on the removed place would go on narrowing the products to a place that is
    // gone; with it cleared both products are listed again.
    EXPECT_EQ(places_->placeFilter(), std::nullopt) << "the filter of a removed place is cleared";
    EXPECT_EQ(productNames(), (std::vector<std::string>{"Calmol 500", "Tussin syrup"}));
    EXPECT_TRUE(places_->products().front().at("storage_place_id").is_null());
    EXPECT_EQ(status(), 0);
}

TEST_F(StoragePlacesControllerTest, TheSearchIsTrimmedAndKeptAcrossBranchesWhileTheFilterIsNot) {
    runTask(places_->add("Shelf A1"));
    runTask(places_->filter(placeNamed("Shelf A1")));
    runTask(places_->search("  syrup "));
    // Looks at the last request of the step, so the products request, which carries the search and
    // the filter, has to be the last one sent.
    EXPECT_EQ(queryValue(cloud_.requests().back(), "q"), "syrup");
    const std::string north = service_.addBranch("North");
    // Place ids belong to one branch, so the filter on Shelf A1 means nothing in North, while a
    // search text fits any branch.
    runTask(places_->open(north));
    EXPECT_EQ(places_->query(), "syrup");
    EXPECT_EQ(places_->placeFilter(), std::nullopt);
    EXPECT_EQ(queryValue(cloud_.requests().back(), "place_id"), std::nullopt);
    EXPECT_EQ(productNames(), (std::vector<std::string>{"Tussin syrup"}));
}

TEST_F(StoragePlacesControllerTest, AProductTakenOutOfItsPlaceSendsANullPlace) {
    runTask(places_->add("Drawer 3"));
    runTask(places_->place(kTussin, placeNamed("Drawer 3")));
    // Taken before the step, so this index is the step's own first request, the change itself, and
    // not one of the reads that follow it.
    const std::size_t from = cloud_.requests().size();
    runTask(places_->place(kTussin, std::nullopt));
    EXPECT_EQ(cloud_.requests()[from].method, "PUT");
    // Compared as exact text: the key has to be there with a null, since a body without the key
    // would not say that the product leaves its place.
    EXPECT_EQ(cloud_.requests()[from].body, R"({"storage_place_id":null})");
    EXPECT_EQ(service_.warehouse().placeOf(branch_, kTussin), std::nullopt);
}

TEST_F(StoragePlacesControllerTest, AFailedRenameKeepsTheListsAndShowsTheRefusalUntilTheNextStep) {
    runTask(places_->add("Fridge"));
    runTask(places_->add("Shelf"));
    const std::vector<Json> before = places_->places();
    // The new name differs from the existing "Fridge" only in its capital, and the service refuses
    // it as a duplicate with 409.
    runTask(places_->rename(placeNamed("Shelf"), "fridge"));
    EXPECT_EQ(status(), 409);
    // Compared as JSON text, which covers every field of the places and their order.
    EXPECT_EQ(WireJson::javascript(Json(places_->places())), WireJson::javascript(Json(before)));
    runTask(places_->search(""));
    EXPECT_EQ(status(), 0);
}

TEST_F(StoragePlacesControllerTest, AStepAskedForWhileOneRunsIsDroppedAndADisposedControllerDoesNothing) {
    // The task is started and held without being waited for, so the controller is busy when the
    // next step is asked for. It is moved into runTask afterwards to let it finish.
    QCoro::Task<void> running = places_->search("calmol");
    EXPECT_TRUE(places_->busy());
    runTask(places_->add("Fridge"));
    runTask(std::move(running));
    EXPECT_TRUE(places_->places().empty()) << "the addition asked for meanwhile was dropped";
    EXPECT_EQ(places_->query(), "calmol");

    // Both counters are read after the disposal, so the checks below cover only the later step: it
    // sends no request and gives no notice.
    places_->dispose();
    const int notices = notices_;
    const std::size_t requests = cloud_.requests().size();
    runTask(places_->add("Fridge"));
    EXPECT_EQ(notices_, notices);
    EXPECT_EQ(cloud_.requests().size(), requests);
}

}  // namespace
}  // namespace tovera::test
