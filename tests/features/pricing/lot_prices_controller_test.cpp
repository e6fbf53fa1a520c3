/*
 * Checks the rules for a lot's new price and the controller that finds a lot and saves a price for
 * it. The two plain tests run tables of typed prices through free functions; the others run the
 * controller against the fake service and compare the paths and bodies it received. A save depends
 * on the search before it, since the chosen lot supplies the expected price the service compares
 * with its own. Request ids come from a counter, so a test can tell a request sent again from a
 * new one.
 */
#include "features/pricing/lot_prices_controller.h"

#include <QCoro/QCoroTask>

#include "pricing_fixture.h"
#include "support/event_loop_wait.h"

namespace tovera::test {
namespace {

// No current price means that the lot has none yet, so there is nothing for the new price to
// equal.
struct PriceCase {
    const char* typed;
    std::optional<std::string> current;
    bool valid;
};

TEST(LotPriceRule, AcceptsOnlyAPositiveNewPriceOfAtMostTwelveDigitsAndTwoDecimals) {
    // 999999999999.99 has twelve digits before the point and passes; 1234567890123 has thirteen
    // and fails. Blanks around the number are ignored, but a comma, a bare point at either end or
    // a third decimal is refused. The current price is compared by value, so "10.0" over "10.00"
    // is no change, while one that is not a number cannot equal anything and blocks nothing.
    const std::vector<PriceCase> cases = {
        {"12.5", "10.00", true},       {" 12 ", "10", true},          {"12", std::nullopt, true},
        {"999999999999.99", "1", true}, {"0", std::nullopt, false},     {"0.00", std::nullopt, false},
        {"-1", std::nullopt, false},   {"1.234", std::nullopt, false}, {"1234567890123", std::nullopt, false},
        {"1,5", std::nullopt, false},  {"12.", std::nullopt, false},   {".5", std::nullopt, false},
        {"10.0", "10.00", false},      {"10", "10", false},           {"10", "not a price", true},
    };
    for (const PriceCase& row : cases) {
        EXPECT_EQ(validLotPrice(QString::fromLatin1(row.typed), row.current), row.valid)
            << row.typed << " over " << row.current.value_or("none");
    }
}

struct NoteCase {
    const char* typed;
    const char* note;  // empty: the field says nothing
};

TEST(LotPriceNote, SaysWhyAPriceIsRefusedAndCautionsAtOneFarAboveAnyBox) {
    // Every row is judged against a current price of 10.00, which is why "10.0" is refused as the
    // price now. The caution begins just above 100,000: "100000" says nothing, "100000.01" is the
    // first to be cautioned.
    const std::vector<NoteCase> cases = {
        {"", ""},
        {"12.50", ""},
        {"100000", ""},
        {"-5", "A price cannot be below zero."},
        {"12.345", "Type the price in digits with at most 2 decimals, for example 12.50."},
        {"abc", "Type the price in digits with at most 2 decimals, for example 12.50."},
        {"0.00", "A price must be above zero."},
        {"10.0", "This is the lot's price now."},
        {"100000.01", "EGP 100,000.01 a box is far above any medicine's price. Check it before saving."},
        {"1000000000", "EGP 1,000,000,000.00 a box is far above any medicine's price. Check it before saving."},
    };
    for (const NoteCase& row : cases) {
        const std::optional<Words> note = lotPriceNote(QString::fromLatin1(row.typed), std::string("10.00"));
        // No note and an empty expected text compare equal, because QString's == does not tell a
        // null string from an empty one.
        EXPECT_EQ(note ? note->en : QString(), QString::fromLatin1(row.note)) << row.typed;
    }
}

class LotPricesControllerTest : public PricingFixture {
protected:
    // Signs in first, as the controller is built from that login and its branches. The owner
    // starts with the only branch chosen; the clerk has two and starts with none.
    void open(bool clerk = false) {
        if (clerk) {
            signInClerk();
        } else {
            signInOwner();
        }
        // The lambda keeps its own share of the counter, so the counter lives as long as the
        // controller can ask for an id. It restarts at each open(), making the first id "req-1".
        ids_ = std::make_shared<int>(0);
        controller_ = std::make_unique<LotPricesController>(CloudLotPrices(client_, login()), branches(),
                                                            [ids = ids_] { return "req-" + std::to_string(++*ids); });
    }
    LotFinder& finder() { return controller_->finder(); }
    void save() { runTask(controller_->save()); }
    std::string pricePath(const std::string& lot) const { return "/api/v1/inventory/lot-prices/" + lot; }

    std::shared_ptr<int> ids_;
    std::unique_ptr<LotPricesController> controller_;
};

TEST_F(LotPricesControllerTest, TheOnlyBranchIsChosenAndASearchOfOneLotChoosesIt) {
    const std::string lot = addAmoxil();
    open();
    ASSERT_EQ(finder().branchId(), downtown_);
    runTask(finder().find({.query = "   "}));
    EXPECT_TRUE(reads("/lot-prices").empty()) << "a blank search sends nothing";
    runTask(finder().find({.query = " amox "}));
    EXPECT_EQ(reads("/lot-prices").back(), "/api/v1/inventory/branches/" + downtown_ + "/lot-prices?q=amox");
    // The search found a single lot, so it is chosen without a call to pick().
    ASSERT_NE(finder().lot(), nullptr);
    EXPECT_EQ(finder().lot()->at("branch_batch_stock_id"), lot);
}

TEST_F(LotPricesControllerTest, SendsTheExpectedPriceAndSearchesAgainKeepingTheSavedNotice) {
    const std::string lot = addAmoxil();
    open();
    runTask(finder().find({.query = "amox"}));
    // The lot's price is 45.00, and "45.0" has the same value, so there is nothing to save.
    controller_->setNewPrice(QStringLiteral("45.0"));
    EXPECT_FALSE(controller_->canSave()) << "the current price written with another number of zeros";
    controller_->setNewPrice(QStringLiteral(" 50.5 "));
    controller_->setReason(QStringLiteral("  New list "));
    save();
    const std::vector<Json> sent = bodies("POST");
    ASSERT_EQ(sent.size(), 1u);
    // The whole body is compared, so an extra field would fail too. The price goes out trimmed but
    // otherwise as typed, "50.5" and not "50.50", and the expected price is the one the search
    // returned.
    EXPECT_EQ(sent[0], (Json{{"request_id", "req-1"}, {"box_selling_price", "50.5"}, {"expected_price", "45.00"},
                             {"reason", "New list"}}));
    EXPECT_EQ(reads("/lot-prices").size(), 2u) << "the last search ran again";
    ASSERT_NE(finder().lot(), nullptr);
    EXPECT_EQ(finder().lot()->at("box_selling_price"), "50.5");
    EXPECT_EQ(finder().lot()->at("history").size(), 1u);
    ASSERT_TRUE(finder().saved());
    EXPECT_EQ(finder().saved()->en, QStringLiteral("Saved. Batch B-7 now sells at EGP 50.50."));
    // Only the words before the amount are compared in Arabic.
    EXPECT_TRUE(finder().saved()->ar.startsWith(QStringLiteral("تم الحفظ. التشغيلة B-7 تُباع الآن بسعر ")))
        << finder().saved()->ar.toStdString();
    // The form is empty and the request id gone, so the next save starts as a new request.
    EXPECT_TRUE(controller_->newPrice().isEmpty());
    EXPECT_TRUE(controller_->reason().isEmpty());
    EXPECT_FALSE(controller_->pendingRequestId());
}

TEST_F(LotPricesControllerTest, ALotWithoutAPriceSendsANullExpectedPriceAndNoReason) {
    addAmoxil(std::nullopt);
    open();
    runTask(finder().find({.query = "amox"}));
    controller_->setNewPrice(QStringLiteral("3"));
    controller_->setReason(QStringLiteral("   "));
    save();
    ASSERT_EQ(bodies("POST").size(), 1u);
    // The missing price is sent as an explicit null, while a reason of blanks leaves its key out
    // altogether.
    EXPECT_EQ(bodies("POST")[0], (Json{{"request_id", "req-1"}, {"box_selling_price", "3"}, {"expected_price", nullptr}}));
}

TEST_F(LotPricesControllerTest, APriceChangedMeanwhileIsRefusedAndTheSameRequestIsSentAfterSearchingAgain) {
    const std::string lot = addAmoxil();
    open();
    runTask(finder().find({.query = "amox"}));
    // Changed after the search, so the controller still expects 45.00 and the service refuses the
    // first save.
    pricing().changePriceElsewhere(lot, "47.00");
    controller_->setNewPrice(QStringLiteral("50"));
    save();
    EXPECT_EQ(lotPriceProblem(finder().operationFailure()),
              QStringLiteral("Someone changed this lot's price meanwhile. Search again to see the price now."));
    EXPECT_EQ(controller_->pendingRequestId(), "req-1");
    EXPECT_EQ(controller_->newPrice(), QStringLiteral("50")) << "the typed price stays";
    runTask(finder().find({.query = "amox"}));
    EXPECT_EQ(finder().lot()->at("box_selling_price"), "47.00");
    EXPECT_EQ(controller_->pendingRequestId(), "req-1") << "the chosen lot is still listed";
    save();
    ASSERT_EQ(bodies("POST").size(), 2u);
    // The second search renews the expected price from 45.00 to 47.00 but not the id, since the
    // typed price was not edited in between.
    EXPECT_EQ(bodies("POST")[1].at("request_id"), "req-1");
    EXPECT_EQ(bodies("POST")[1].at("expected_price"), "47.00");
    EXPECT_EQ(pricing().lot(lot).at("box_selling_price"), "50");
}

TEST_F(LotPricesControllerTest, ALostAnswerIsSentAgainUnderItsRequestIdAndAppliedOnce) {
    const std::string lot = addAmoxil();
    open();
    runTask(finder().find({.query = "amox"}));
    controller_->setNewPrice(QStringLiteral("50"));
    // The service receives and applies this save, then closes the connection without an answer, so
    // the controller cannot know that the price changed.
    service_.deliverNext(pricePath(lot), FakeAnswer::Delivery::closeAfterRequest);
    save();
    EXPECT_EQ(lotPriceProblem(finder().operationFailure()),
              QStringLiteral("Tovera cannot be reached. Check the internet and try again; pressing again never changes "
                             "the price twice."));
    save();
    EXPECT_EQ(bodies("POST").at(1).at("request_id"), "req-1");
    // Two posts, one change: the service knows req-1 again and does not apply it twice.
    EXPECT_EQ(pricing().priceChanges(), 1);
    EXPECT_FALSE(finder().operationFailure());

    controller_->setNewPrice(QStringLiteral("51"));
    service_.deliverNext(pricePath(lot), FakeAnswer::Delivery::closeAfterRequest);
    save();
    controller_->setReason(QStringLiteral("typo"));
    save();
    // Posts 0 and 1 were the two sends of 50. Post 2 is the lost save of 51 and post 3 the press
    // after the reason was typed; the reason is part of the request, so it cannot go under the old
    // id.
    EXPECT_NE(bodies("POST").at(3).at("request_id"), bodies("POST").at(2).at("request_id"))
        << "an edit between the presses makes a new request";
}

struct ScanCase {
    const char* scanned;
    const char* query;
};

TEST_F(LotPricesControllerTest, AScanSearchesByItsCodeAndByItsBatchOnlyWhenOneWasRead) {
    addAmoxil();
    open();
    // In GS1 codes, 01 marks a 14-digit item number and 10 a batch of no fixed length. Brackets
    // show where the batch ends, so the first row sends it. The second has neither brackets nor a
    // separator, so its batch is left out rather than guessed. The third is a plain code and is
    // sent whole.
    const std::vector<ScanCase> cases = {
        {"(01)06221000000010(10)B-7", "code=06221000000010&batch=B-7"},
        // Read as batch "B-717270131", or as batch "B-7" with an expiry.
        {"010622100000001010B-717270131", "code=06221000000010"},
        {"622100", "code=622100"},
    };
    for (const ScanCase& row : cases) {
        // Something typed beforehand, to see that a scan empties the field.
        finder().setSearchText(QStringLiteral("typed"));
        runTask(finder().scan(QString::fromLatin1(row.scanned)));
        EXPECT_EQ(reads("/lot-prices").back(), "/api/v1/inventory/branches/" + downtown_ + "/lot-prices?" + row.query)
            << row.scanned;
        EXPECT_TRUE(finder().searchText().isEmpty());
        ASSERT_NE(finder().lot(), nullptr) << row.scanned;
    }
}

TEST_F(LotPricesControllerTest, AScanBeforeABranchAsksForOneAndALateScanAfterABranchChangeIsDropped) {
    addAmoxil();
    open(true);
    ASSERT_FALSE(finder().branchId());
    runTask(finder().scan(QStringLiteral("622100")));
    EXPECT_TRUE(finder().askedForBranch());
    EXPECT_TRUE(reads("/lot-prices").empty());

    runTask(finder().chooseBranch(downtown_));
    EXPECT_FALSE(finder().askedForBranch());
    const std::string held = "/api/v1/inventory/branches/" + downtown_ + "/lot-prices";
    service_.deliverNext(held, FakeAnswer::Delivery::held);
    QCoro::Task<void> scanning = finder().scan(QStringLiteral("622100"));
    // The request must have reached the service before the branch changes, or there would be no
    // late answer to drop. The count is 1 because the scan without a branch sent nothing.
    ASSERT_TRUE(waitUntil([&] { return reads("/lot-prices").size() == 1; }));
    EXPECT_TRUE(finder().busy());
    runTask(finder().chooseBranch(uptown_));
    // Released only after the change of branch, so the answer for downtown arrives while uptown is
    // chosen. The scan is then run to its end before anything is checked.
    cloud_.releaseHeld();
    runTask(std::move(scanning));
    EXPECT_EQ(finder().branchId(), uptown_);
    EXPECT_FALSE(finder().lots()) << "the old branch's answer is dropped";
    EXPECT_FALSE(finder().busy());
}

}  // namespace
}  // namespace tovera::test
