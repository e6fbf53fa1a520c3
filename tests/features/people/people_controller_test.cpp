/*
 * Runs the people controller's operations without a page and checks the result of each, the lists
 * it keeps, the words for its failure and the requests sent. An operation is a coroutine that ends
 * in true when it worked and false when it was refused, dropped or cut off; the reason for a
 * refusal is then in failure(). The fake service is told beforehand to refuse, hold or lose the
 * next answer on a path, so that has to happen before the operation starts. Tests that sign in
 * another user or let the controller go call rebuild() for a new one.
 */
#include <gtest/gtest.h>

#include "features/people/people_fixture.h"

namespace tovera::test {
namespace {

using PeopleControllerTest = PeopleFixture;

TEST_F(PeopleControllerTest, AnOperationAskedForDuringASaveIsDroppedAndTheReloadKeepsTheSearch) {
    const std::string sara = service().addCustomer({{"name", "Sara Adel"}, {"phone_normalized", "01001234567"}});
    service().addCustomer({{"name", "Omar"}});
    ASSERT_TRUE(runTask(people_->loadCustomers("sara")));
    EXPECT_EQ(names(), std::vector<std::string>{"Sara Adel"});

    // Holding the answer keeps the save under way for as long as the test needs it.
    service_.deliverNext(customerPath(sara), FakeAnswer::Delivery::held);
    // The task starts at the call and runs up to its first wait, so the request goes out although
    // nobody awaits the task yet. It is kept and finished after the release.
    QCoro::Task<bool> saving = people_->changeCustomer(sara, {{"name", "Sara Adel Aly"}});
    ASSERT_TRUE(waitUntil([this] { return cloud_.holding(); }));
    EXPECT_TRUE(people_->busy());
    // A search during the save sends nothing and changes nothing.
    EXPECT_FALSE(runTask(people_->loadCustomers("omar")));
    EXPECT_EQ(people_->customerQuery(), "sara");
    cloud_.releaseHeld();
    EXPECT_TRUE(runTask(std::move(saving)));

    // The two reads are the first search and the reload after the save, both for "sara". A read
    // for "omar" would show up here as a third.
    EXPECT_EQ(sent("GET"), (std::vector<std::string>{"/api/v1/pos/customers?q=sara&limit=100&offset=0",
                                                     "/api/v1/pos/customers?q=sara&limit=100&offset=0"}));
    EXPECT_EQ(names(), std::vector<std::string>{"Sara Adel Aly"});
    // The dropped search leaves no failure behind, so a page has no problem to show for it.
    EXPECT_EQ(people_->failure(), nullptr);
}

TEST_F(PeopleControllerTest, TheAccountNoteOfANewCustomerStaysUntilTheNextAddition) {
    service_.addStaff("mona", "mona-password", {"customers"});
    signIn("mona", "mona-password");
    // The controller from the setup was made before mona signed in, so a new one is needed for her
    // rights to count.
    rebuild();
    // The addition succeeds although mona may not set accounts: the customer is saved with the
    // account off, and the note tells why.
    ASSERT_TRUE(runTask(people_->addCustomer({{"name", "Hany"}, {"on_account", true}, {"credit_limit", "500.0000"}},
                                             {Json{{"street", "Nile St"}, {"building_number", "4"},
                                                   {"region_city", "Giza"}, {"governorate", "Giza"}}})));
    EXPECT_EQ(people_->accountNote(), "Only a user with credit and insurance sets accounts");
    EXPECT_EQ(names(), std::vector<std::string>{"Hany"});
    EXPECT_EQ(service().customers().at(0).at("on_account"), false);

    ASSERT_TRUE(runTask(people_->addCustomer({{"name", "Nour"}}, {})));
    // The note belongs to one addition. The next one clears it, even though it asked for no
    // account itself.
    EXPECT_EQ(people_->accountNote(), std::nullopt);
    // Each addition is its own request.
    const std::vector<std::string> posts = sent("POST");
    EXPECT_EQ(posts.size(), 2u);
}

// Each case makes one operation fail and compares the words shown for it. The operations are
// wrapped in functions because a task starts when it is called: built directly into the list, they
// would all run at once.
TEST_F(PeopleControllerTest, RefusalsReadInTheirOwnWords) {
    const std::string owing = service().addCustomer({{"name", "Owing"}, {"on_account", true}});
    service().setBalance(owing, "1500.0000");
    const std::string walkIn = service().addCustomer({{"name", "Walk-in"}, {"is_walk_in", true}});
    const std::string ordered = service().addCustomer({{"name", "Ordered"}}, true);
    struct Case {
        const char* what;
        std::function<QCoro::Task<bool>()> run;
        QString english;
    };
    const std::vector<Case> cases = {
        {"balance", [&] { return people_->changeCustomer(owing, {{"on_account", false}}); },
         "This customer still owes 1,500.00. Turn the account off once the balance is 0; the limit is kept."},
        {"walk-in", [&] { return people_->changeCustomer(walkIn, {{"on_account", true}}); },
         "The walk-in customer cannot buy on account."},
        {"every branch",
         [&] {
             // Set just before the change it is meant for, so that the earlier cases on the same
             // customer are not refused by it.
             service_.refuseNext(customerPath(owing),
                                 FakeAnswer::problem(403, "EVERY_BRANCH_REQUIRED", "Every branch required"));
             return people_->changeCustomer(owing, {{"credit_limit", "900.0000"}});
         },
         "Buys on account needs access to every branch. Ask the owner."},
        {"orders", [&] { return people_->deleteCustomer(ordered); }, "A customer with orders cannot be deleted."},
        {"shape",
         [&] {
             // An answer of 200 whose list holds a number instead of a customer counts as a
             // failure too, and gets the general words.
             service_.refuseNext(kCustomers, FakeAnswer::json(200, "[1]"));
             return people_->loadCustomers("");
         },
         "That did not work. Try again."},
    };
    // Fills the list with the three customers first, so that the check in the loop shows a failed
    // operation leaves the rows alone, a failed reload included.
    ASSERT_TRUE(runTask(people_->loadCustomers("")));
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        EXPECT_FALSE(runTask(each.run()));
        EXPECT_EQ(PeopleController::problemWords(people_->failure()), each.english);
        // The list keeps its rows.
        EXPECT_EQ(people_->customers().size(), 3u);
    }
    ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
    // The same refusal as in the first case, now in Arabic. The amount stands between the marks
    // U+2066 and U+2069, which keep it left to right inside a right-to-left sentence.
    EXPECT_FALSE(runTask(people_->changeCustomer(owing, {{"on_account", false}})));
    EXPECT_EQ(PeopleController::problemWords(people_->failure()),
              QStringLiteral("لا يزال على هذا العميل \u20661,500.00\u2069. أوقف الحساب بعد أن يصبح الرصيد 0؛ ويبقى الحد."));
    EXPECT_NE(service().customer(ordered), nullptr);
}

TEST_F(PeopleControllerTest, ADeletionWhoseAnswerIsLostIsNotSentAgainAndTheListIsReadAgain) {
    const std::string gone = service().addCustomer({{"name", "Gone"}});
    service().addCustomer({{"name", "Kept"}});
    ASSERT_TRUE(runTask(people_->loadCustomers("")));
    // The service carries out the deletion and then closes the connection without an answer, so
    // the controller cannot know whether it worked.
    service_.deliverNext(customerPath(gone), FakeAnswer::Delivery::closeAfterRequest);
    EXPECT_FALSE(runTask(people_->deleteCustomer(gone)));
    EXPECT_EQ(PeopleController::problemWords(people_->failure()),
              "Tovera cannot be reached. Check the internet and try again.");
    EXPECT_EQ(sent("DELETE", customerPath(gone)).size(), 1u);
    // The deletion is reported as failed, yet the list no longer has the customer: it was read
    // again and shows what the service really holds.
    EXPECT_EQ(names(), std::vector<std::string>{"Kept"});
}

TEST_F(PeopleControllerTest, ADisposedControllerDoesNothing) {
    // Counts the change signals. A disposed controller must give none, not even for an operation
    // that it turns down.
    int told = 0;
    QObject::connect(people_.get(), &PeopleController::changed, [&told] { ++told; });
    people_->dispose();
    EXPECT_FALSE(runTask(people_->loadSuppliers()));
    EXPECT_FALSE(runTask(people_->addSupplier("Pharma Co", std::nullopt)));
    EXPECT_EQ(told, 0);
    EXPECT_TRUE(sent("GET", "/api/v1/inventory/suppliers").empty());
}

TEST_F(PeopleControllerTest, ASupplierIsAddedWithItsPhoneOnlyWhenGiven) {
    // An empty phone is saved as null and not as an empty text.
    ASSERT_TRUE(runTask(people_->addSupplier("Delta Pharma", "")));
    ASSERT_TRUE(runTask(people_->addSupplier("Nile Drugs", "0223456789")));
    // Stops the test when a supplier is absent, since at() on the shorter list would throw.
    ASSERT_EQ(people_->suppliers().size(), 2u);
    EXPECT_EQ(people_->suppliers().at(0).at("phone"), nullptr);
    EXPECT_EQ(people_->suppliers().at(1).at("phone"), "0223456789");
}

// The page may go, and its controller with it, while an answer is on its way:
// the answer, a refusal or the read after a lost one fills nothing and leads to
// no further request.
TEST_F(PeopleControllerTest, AnAnswerArrivingAfterTheControllerWentTouchesNothing) {
    const std::string sara = service().addCustomer({{"name", "Sara Adel"}});
    struct Case {
        // The hold prepares the service, then the step starts the operation on the controller of
        // that round. The step takes the controller as an argument because every round has a new
        // one.
        const char* name;
        std::function<void()> hold;
        std::function<QCoro::Task<bool>(PeopleController&)> step;
    };
    const auto held = [this](std::string path) {
        // The path is captured by value, because the returned function runs long after this call
        // has ended.
        return [this, path] { service_.deliverNext(path, FakeAnswer::Delivery::held); };
    };
    const std::vector<Case> cases{
        {"customers read", held(kCustomers), [](PeopleController& people) { return people.loadCustomers("sara"); }},
        {"customers read refused",
         [this] {
             service_.refuseNext(kCustomers, FakeAnswer::problem(503, "UNAVAILABLE", "Unavailable")
                                                 .delivered(FakeAnswer::Delivery::held));
         },
         [](PeopleController& people) { return people.loadCustomers("sara"); }},
        {"customer changed", held(customerPath(sara)),
         [&](PeopleController& people) { return people.changeCustomer(sara, {{"name", "Sara Aly"}}); }},
        {"list read after a lost change",
         [&] {
             // Two answers are prepared: the change is made but its answer is lost, so the
             // controller reads the list, and it is that read which is held when the controller
             // goes.
             service_.deliverNext(customerPath(sara), FakeAnswer::Delivery::closeAfterRequest);
             service_.deliverNext(kCustomers, FakeAnswer::Delivery::held);
         },
         [&](PeopleController& people) { return people.changeCustomer(sara, {{"name", "Sara Adel"}}); }},
        {"supplier added", held("/api/v1/inventory/suppliers"),
         [](PeopleController& people) { return people.addSupplier("Nile Drugs", std::nullopt); }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // The round before destroyed its controller, so each one begins with a new one.
        rebuild();
        each.hold();
        QCoro::Task<bool> running = each.step(*people_);
        ASSERT_TRUE(waitUntil([this] { return cloud_.holding(); }));
        // Counted while the answer is held, so any request sent after the release would raise the
        // number.
        const std::size_t requests = cloud_.requests().size();
        // The controller is destroyed while its coroutine is still waiting. Events are handled
        // next, so that what its end left queued runs before the answer arrives.
        people_.reset();
        QCoreApplication::processEvents();
        cloud_.releaseHeld();
        // The task must still end, with false, once the answer resumes it. It may not use the
        // controller's members any more, nor go on to a reload.
        EXPECT_FALSE(runTask(std::move(running)));
        EXPECT_EQ(cloud_.requests().size(), requests);
    }
}

}  // namespace
}  // namespace tovera::test
