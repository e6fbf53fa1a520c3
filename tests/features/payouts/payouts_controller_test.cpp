/*
 * Exercises the payouts controller without its screen, against a fake service that can lose or
 * replace an answer, and follows each draw by its request id. A draw keeps its id in the
 * controller and in a journal until its outcome is known, so a repeat or a restart sends the same
 * id and the service makes one payout. The fixture signs the owner in, then open() builds and
 * starts a controller over the shared journal; calling it again acts as a restart. Tests compare
 * the controller's state, the requests recorded and the payouts held by the service. Two plain
 * tests cover the reading of amounts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "features/auth/human_session_fixture.h"
#include "features/journals/payout_intents.h"
#include "features/payouts/payouts_controller.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/text.h"
#include "support/event_loop_wait.h"
#include "support/fake_payout_service.h"

namespace tovera::test {
namespace {

const std::string kRent = "c0000000-0000-4000-8000-000000000001";
const std::string kFuel = "c0000000-0000-4000-8000-000000000002";

class PayoutsControllerTest : public HumanSessionFixture {
protected:
    // Signing in comes first because open() dereferences the session's response and reads its
    // branches.
    void SetUp() override {
        controller_ = std::make_unique<HumanAuthController>(&client_, store_, HumanJournals{.payouts = &journal_});
        signInOwner();
    }
    // Disposal runs while the client and the journal, which the controller works with, still
    // exist.
    void TearDown() override {
        if (payouts_) payouts_->dispose();
    }
    // The controller is given its branches ready filtered, so this decides what it can choose
    // from: active retail branches, in the session's order.
    std::vector<OwnerBranch> retail() const {
        std::vector<OwnerBranch> open;
        for (const OwnerBranch& branch : controller_->branches()) {
            if (branch.locationType() == "RETAIL_BRANCH" && branch.status() == "ACTIVE") open.push_back(branch);
        }
        return open;
    }
    // The page's controller as a fresh start of the program makes it, started.
    ManagementPayoutsController& open() {
        // The controller from the call before is disposed and then destroyed, so a reference from
        // an earlier open() must not be used after this, and ids needed later are copied first.
        if (payouts_) payouts_->dispose();
        // Only the controller is new. The journal is the same object as before, which is how a
        // draw left in doubt reaches the next start.
        payouts_ = std::make_unique<ManagementPayoutsController>(CloudPayouts(client_, *controller_->response()),
                                                                 journal_, retail());
        runTask(payouts_->start());
        // The categories and checks are read beside the start: wait for them as a user would.
        EXPECT_TRUE(waitUntil([this] { return payouts_->idle(); }));
        return *payouts_;
    }
    // Tells three outcomes apart: nullopt for no failure, the problem's status for a
    // ProblemFailure, with 0 when the service was out of reach, and -1 for any other exception.
    std::optional<int> failureStatus() const {
        if (!payouts_->failure()) return std::nullopt;
        try {
            std::rethrow_exception(payouts_->failure());
        } catch (const ProblemFailure& failure) {
            return failure.problem().status();
        } catch (...) {
            return -1;
        }
    }
    // The request ids of every draw sent, answered or not.
    std::vector<std::string> drawnIds() const {
        std::vector<std::string> ids;
        // Ids come from the requests recorded, in the order sent, so a repeated draw appears twice
        // even when the service made one payout. Short payouts go to the same path and count too.
        for (const RecordedRequest& request : cloud_.requests()) {
            if (request.method == "POST" && request.path().ends_with("/management-payouts")) {
                ids.push_back(Json::parse(request.body).at("request_id"));
            }
        }
        return ids;
    }

    HumanPayoutIntents journal_{store_, cloud_.origin()};
    FakePayoutService payouts_service_{cloud_, service_};
    std::string branch_ = service_.branches().front().id;
    std::unique_ptr<ManagementPayoutsController> payouts_;
};

TEST(PayoutAmountTest, TheFormTakesUpToTwelveDigitsAndTwoDecimalsAboveZero) {
    struct Case {
        const char* typed;
        std::optional<std::string> amount;
    };
    // Accepted text is trimmed but otherwise unchanged: "  150.5 " gives "150.5", not "150.50".
    // Arabic digits, a sign and a trailing point are refused, and twelve whole digits are the
    // limit.
    const Case cases[] = {
        {"0", std::nullopt},           {"0.00", std::nullopt},  {"1.234", std::nullopt},
        {"1,5", std::nullopt},         {"1234567890123", std::nullopt},
        {"", std::nullopt},            {"-1", std::nullopt},    {"1.", std::nullopt},
        {"١٢", std::nullopt},          {"1", "1"},              {"0.5", "0.5"},
        {"123456789012.99", "123456789012.99"},                 {"  150.5 ", "150.5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ManagementPayoutsController::validAmount(QString::fromUtf8(c.typed)), c.amount) << c.typed;
    }
}

TEST(PayoutAmountTest, CentsReadUpToFourDecimalsWhoseLastTwoAreZero) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> cents;
    };
    // Unlike the form's check, this takes extra decimals when they are zero: 10.500 is 1050 cents,
    // while 150.005 has a part of a cent and gives nothing. Five decimals are refused whatever
    // they hold.
    const Case cases[] = {{"150", 15000},         {"150.5", 15050},       {"150.0000", 15000},
                          {"150.005", std::nullopt}, {"10.500", 1050},     {"x", std::nullopt},
                          {"1234567890123", std::nullopt}, {"1.23456", std::nullopt}, {" 2.25 ", 225}};
    for (const Case& c : cases) EXPECT_EQ(ManagementPayoutsController::cents(QString::fromUtf8(c.text)), c.cents) << c.text;
}

TEST_F(PayoutsControllerTest, OneBranchIsChosenAndReadAtOnceSeveralWaitForAChoice) {
    ManagementPayoutsController& one = open();
    EXPECT_EQ(one.chosenBranch(), branch_);
    ASSERT_TRUE(one.payouts().has_value());
    EXPECT_TRUE(one.payouts()->empty());
    EXPECT_FALSE(one.busy());

    service_.addBranch("Uptown");
    service_.addBranch("Store", "WAREHOUSE");
    // The branches are read from the session, so it must be refreshed before open() can pass on
    // the new ones.
    runTask(controller_->refreshBranches());
    ManagementPayoutsController& several = open();
    // The first branch and the new retail one remain; the warehouse is dropped by the fixture's
    // filter.
    EXPECT_EQ(several.branches().size(), 2u) << "active retail branches only";
    EXPECT_EQ(several.chosenBranch(), std::nullopt);
    EXPECT_FALSE(several.payouts().has_value());
    runTask(several.choose(several.branches().back().id()));
    EXPECT_TRUE(several.payouts().has_value());
}

TEST_F(PayoutsControllerTest, ADrawOutOfReachGoesOutAgainUnderItsIdAndNeverTwice) {
    ManagementPayoutsController& page = open();
    page.setAmount(" 150.5 ");
    page.setReason("  Petty cash ");
    // The service carries out this draw and only its answer is lost, so the controller must treat
    // the outcome as unknown.
    payouts_service_.loseNextAnswer("draw");
    runTask(page.draw());
    EXPECT_EQ(failureStatus(), 0) << "the service was out of reach";
    ASSERT_TRUE(page.pendingDraw().has_value());
    // Copied, because the successful repeat below clears the pending id.
    const std::string first = *page.pendingDraw();
    EXPECT_EQ(page.amountText(), " 150.5 ") << "the form stays as typed";

    runTask(page.draw());
    EXPECT_EQ(page.failure(), nullptr);
    // Two requests with one id and a single payout show that the id, not the amount, makes the
    // repeat harmless.
    EXPECT_EQ(drawnIds(), (std::vector<std::string>{first, first}));
    EXPECT_EQ(payouts_service_.drawBodies().front().at("amount"), "150.5") << "sent as typed, trimmed";
    EXPECT_EQ(payouts_service_.drawBodies().front().at("reason"), "Petty cash");
    ASSERT_EQ(payouts_service_.payouts().size(), 1u);
    EXPECT_EQ(page.drawn(), "150.5");
    EXPECT_EQ(page.amountText(), QString());
    EXPECT_EQ(page.pendingDraw(), std::nullopt);
    ASSERT_EQ(page.payouts()->size(), 1u);
    // Once answered, the draw leaves the journal, so a later start has nothing to settle.
    EXPECT_TRUE(runTask(journal_.pending(*controller_->response())).empty());
}

TEST_F(PayoutsControllerTest, AnEditAfterADrawInDoubtSettlesItFromTheListBeforeANewOne) {
    ManagementPayoutsController& page = open();
    page.setAmount("100");
    payouts_service_.loseNextAnswer("draw");
    runTask(page.draw());
    const std::string first = *page.pendingDraw();

    // Changed values make a different draw, so the old id can't serve again. The edit also starts
    // settling the old draw, which is found by its id in the service's list.
    page.setAmount("120");
    EXPECT_EQ(page.pendingDraw(), std::nullopt) << "an edit forgets the request id";
    // The journal's turn comes after the settlement the edit started.
    EXPECT_TRUE(runTask(journal_.pending(*controller_->response())).empty()) << "drawn: its id is in the list";
    runTask(page.draw());
    const std::vector<std::string> ids = drawnIds();
    // One request for 100 and one for 120: two ids and two payouts, with no repeat of the first.
    ASSERT_EQ(ids.size(), 2u) << "the draw in doubt was found, not sent again";
    EXPECT_EQ(ids[0], first);
    EXPECT_NE(ids[1], first);
    EXPECT_EQ(payouts_service_.payouts().size(), 2u);
}

TEST_F(PayoutsControllerTest, ARestartSendsAKeptDrawTheServiceNeverSawUnderItsOwnId) {
    ManagementPayoutsController& page = open();
    page.setAmount("75");
    // This time the draw is answered with 503 and no payout is made, so the list can't settle it
    // and it must be sent again.
    payouts_service_.refuseNext("draw", FakeAnswer::problem(503, "UNAVAILABLE", "Try later"));
    runTask(page.draw());
    EXPECT_EQ(failureStatus(), 503);
    // Copied before open() destroys this controller.
    const std::string kept = *page.pendingDraw();
    EXPECT_TRUE(payouts_service_.payouts().empty());

    // A second failure at the restart keeps the draw in the form, so pressing again still sends it once.
    payouts_service_.refuseNext("draw", FakeAnswer::problem(503, "UNAVAILABLE", "Try later"));
    // This start tries the kept draw and is refused as well, so id and amount return to the form
    // instead of being dropped.
    ManagementPayoutsController& again = open();
    EXPECT_EQ(again.pendingDraw(), kept);
    EXPECT_EQ(again.amountText(), QStringLiteral("75"));

    // With no refusal waiting, the start itself sends the draw, and the payout carries the id
    // chosen before both restarts.
    ManagementPayoutsController& restarted = open();
    EXPECT_EQ(restarted.pendingDraw(), std::nullopt);
    ASSERT_EQ(payouts_service_.payouts().size(), 1u);
    EXPECT_EQ(payouts_service_.payouts().front().at("id"), kept);
    ASSERT_EQ(restarted.payouts()->size(), 1u);
}

TEST_F(PayoutsControllerTest, AnAnswerWithAnotherIdFailsAndKeepsTheRequestId) {
    ManagementPayoutsController& page = open();
    page.setAmount("20");
    // A 201 alone doesn't settle a draw: the answer must carry the request's own id. Another id
    // counts as a failure, and the draw stays pending for a repeat.
    payouts_service_.refuseNext("draw", FakeAnswer::json(201, R"({"id":"99999999-9999-4999-8999-999999999999"})"));
    runTask(page.draw());
    EXPECT_EQ(failureStatus(), -1) << "a wrong answer shape";
    ASSERT_TRUE(page.pendingDraw().has_value());
    const std::string kept = *page.pendingDraw();
    runTask(page.draw());
    EXPECT_EQ(drawnIds(), (std::vector<std::string>{kept, kept}));
    EXPECT_EQ(payouts_service_.payouts().size(), 1u);
}

TEST_F(PayoutsControllerTest, ARefusalSettlesTheDrawAndItsWordsComeFromTheStatus) {
    ManagementPayoutsController& page = open();
    page.setAmount("20");
    // A 403 is a final answer, unlike the 503 in the restart test, so the journal lets the draw
    // go.
    payouts_service_.refuseNext("draw", FakeAnswer::problem(403, "FORBIDDEN", "No"));
    runTask(page.draw());
    EXPECT_EQ(failureStatus(), 403);
    EXPECT_TRUE(runTask(journal_.pending(*controller_->response())).empty()) << "refused outright: nothing in doubt";
}

TEST_F(PayoutsControllerTest, CategoriesNameTheirPayoutsAndAGoneOneIsNotSent) {
    payouts_service_.addCategory(kRent, "Rent", "إيجار");
    payouts_service_.addCategory(kFuel, "Fuel", "");
    ManagementPayoutsController& page = open();
    ASSERT_EQ(page.categories().size(), 2u);
    // The third id is well formed but belongs to no category, and the last value isn't a string.
    // The first gets a general name, the second none, the same as a null pointer.
    const Json rent(kRent), fuel(kFuel), gone("c0000000-0000-4000-8000-00000000000f"), number(7);
    const auto both = [&page](const Json* id) {
        const std::optional<Words> words = page.categoryName(id);
        return words ? (words->en + QStringLiteral(" | ") + words->ar).toStdString() : std::string("none");
    };
    EXPECT_EQ(both(&rent), "Rent | إيجار");
    EXPECT_EQ(both(&fuel), "Fuel | Fuel") << "an empty Arabic name falls back";
    EXPECT_EQ(both(&gone), "Classified in Accounting | مصنّف في الحسابات");
    EXPECT_EQ(both(&number), "none");
    EXPECT_EQ(both(nullptr), "none");

    page.setAmount("5");
    page.toggleCategory(kRent);
    page.toggleCategory(kRent);
    EXPECT_EQ(page.chosenCategory(), std::nullopt) << "pressing the chosen one clears it";
    page.toggleCategory(kFuel);
    runTask(page.draw());
    EXPECT_EQ(payouts_service_.drawBodies().back().at("category_id"), kFuel);
    EXPECT_EQ(page.chosenCategory(), std::nullopt);

    page.setAmount("6");
    // An id outside the loaded categories can be chosen, but the draw goes out without it rather
    // than failing; the body before this one did hold a category.
    page.toggleCategory("c0000000-0000-4000-8000-00000000000f");
    runTask(page.draw());
    EXPECT_FALSE(payouts_service_.drawBodies().back().contains("category_id"));
}

TEST_F(PayoutsControllerTest, AShortPayoutReusesItsIdForTheSameValuesAndReloadsTheChecks) {
    const std::string shift = payouts_service_.addShortShift(branch_, "1000.00", "900.00");
    ManagementPayoutsController& page = open();
    ASSERT_EQ(page.checks().shortShifts.size(), 1u);
    // Copied, because each reload replaces the list, and the row is used again below after its
    // shift has left the checks.
    const Json row = page.checks().shortShifts.front();

    payouts_service_.loseNextAnswer("draw");
    runTask(page.recordShort(row, {"40", std::nullopt, "Counted short"}));
    EXPECT_EQ(failureStatus(), 0);
    ASSERT_TRUE(page.pendingShort().has_value());
    const std::string first = page.pendingShort()->requestId;
    // The same values again: the same id, answered with the payout already made.
    runTask(page.recordShort(row, {"40", std::nullopt, "Counted short"}));
    EXPECT_EQ(page.failure(), nullptr);
    EXPECT_EQ(drawnIds(), (std::vector<std::string>{first, first}));
    EXPECT_EQ(payouts_service_.drawBodies().back().at("shift_id"), shift);
    // 100.00 - 40 = 60.00: the shortage falls once although the request went out twice.
    EXPECT_EQ(payouts_service_.remaining(shift), "60.00");
    ASSERT_TRUE(page.shortRecorded().has_value());
    EXPECT_EQ(page.shortRecorded()->amount, "40");
    EXPECT_EQ(page.shortRecorded()->businessDate, "2024-05-01");
    EXPECT_EQ(page.checks().shortShifts.front().at("remaining"), "60.00");
    EXPECT_EQ(page.payouts()->size(), 1u) << "the chosen branch's payouts are read again";

    // 70 is above the 60.00 left. The controller sends it all the same and the service refuses it
    // with 422, so it counts among the ids sent.
    runTask(page.recordShort(page.checks().shortShifts.front(), {"70", std::nullopt, "More"}));
    EXPECT_EQ(failureStatus(), 422) << "above what is left";
    const std::string refused = page.pendingShort()->requestId;
    EXPECT_NE(refused, first);
    // Exactly what is left is allowed; the shift then has nothing remaining and leaves the checks.
    runTask(page.recordShort(page.checks().shortShifts.front(), {"60", std::nullopt, "More"}));
    EXPECT_NE(drawnIds().back(), refused) << "another amount, another id";
    EXPECT_TRUE(page.checks().shortShifts.empty());

    runTask(page.recordShort(row, {"1,5", std::nullopt, "Bad"}));
    // The four are the first id twice, the refused 70 and the accepted 60.
    EXPECT_EQ(drawnIds().size(), 4u) << "a bad amount is never sent";
}

TEST_F(PayoutsControllerTest, ADismissedDifferenceLeavesTheChecks) {
    const std::string difference = payouts_service_.addDifference(branch_, "50.00", "40.00", "10.00");
    ManagementPayoutsController& page = open();
    ASSERT_EQ(page.checks().differences.size(), 1u);
    EXPECT_FALSE(page.checks().isEmpty());
    // The checks are read again as part of the dismissal, so the row is gone without a new start.
    runTask(page.dismiss(difference));
    EXPECT_EQ(payouts_service_.dismissed(), (std::vector<std::string>{difference}));
    EXPECT_TRUE(page.checks().isEmpty());
    EXPECT_FALSE(page.busy());

    runTask(page.dismiss("not-a-uuid"));
    EXPECT_EQ(failureStatus(), -1) << "Expected UUID id, before anything is sent";
}

}  // namespace
}  // namespace tovera::test
