/*
 * Checks the journal that keeps a payout until the service's verdict on it is known. A send first
 * settles a kept payout of the same kind, by looking for it in the service's list and sending it
 * again if it is not there, and only then sends the new one. The fixture plays the service:
 * failures_ is used up one status per send, listed_ and listFails_ steer the list, and sent_ and
 * lists_ record the calls.
 */
#include <gtest/gtest.h>

#include <vector>

#include "features/journals/payout_intents.h"
#include "journal_fixture.h"
#include "protocol/core/problem_details.h"
#include "support/memory_secure_store.h"
#include "support/refusal.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

using namespace journals;

// Has letters, unlike the other two, so a test can write the same id in upper case.
const std::string kDrawA = "aaaaaaaa-7777-4777-8777-777777777701";
const std::string kShortB = "77777777-7777-4777-8777-777777777702";
const std::string kDrawC = "77777777-7777-4777-8777-777777777703";

PayoutRequest payout(const std::string& requestId, const std::string& amount,
                     const std::string& kind = PayoutRequest::kDraw) {
    PayoutRequest request{.kind = kind, .branchId = kBranch, .requestId = requestId, .amount = amount};
    // Only a short payout names a shift; a draw leaves it unset.
    if (kind == PayoutRequest::kShort) request.shiftId = "2024-05-01/08:00-16:00";
    return request;
}

// A service whose next answers the test scripts: an answer carrying the
// request id, or a problem of a status (0: no answer came).
class PayoutIntentsTest : public ::testing::Test {
protected:
    HumanPayoutIntents::Send sender() {
        return [this](PayoutRequest request) -> QCoro::Task<Json> {
            // Recorded before the status is looked at, so failed sends count too. Once failures_
            // is empty, sends succeed.
            sent_.push_back(request);
            const int status = failures_.empty() ? 200 : failures_.front();
            if (!failures_.empty()) failures_.erase(failures_.begin());
            if (status != 200) throw ProblemFailure(ProblemDetails::fromJson(status, {{"code", "X"}, {"detail", "x"}}));
            co_return Json{{"id", request.requestId}};
        };
    }
    HumanPayoutIntents::List lister() {
        return [this](std::string) -> QCoro::Task<std::vector<Json>> {
            ++lists_;
            if (listFails_) throw ProblemFailure(ProblemDetails::fromJson(0, Json::object()));
            co_return listed_;
        };
    }
    Json send(const PayoutRequest& request) { return runTask(journal_.send(loginOf(), request, lister(), sender())); }
    std::vector<std::string> keptIds() {
        std::vector<std::string> ids;
        for (const PayoutRequest& kept : runTask(journal_.pending(loginOf()))) ids.push_back(kept.requestId);
        return ids;
    }
    std::vector<std::string> sentIds() const {
        std::vector<std::string> ids;
        for (const PayoutRequest& request : sent_) ids.push_back(request.requestId);
        return ids;
    }

    MemorySecureStore store_;
    HumanPayoutIntents journal_{store_, kOrigin};
    std::vector<int> failures_;
    std::vector<Json> listed_;
    bool listFails_ = false;
    int lists_ = 0;
    std::vector<PayoutRequest> sent_;
};

TEST_F(PayoutIntentsTest, APayoutInDoubtIsSettledBeforeTheNextOfItsKindOnly) {
    failures_ = {0};
    EXPECT_THROW(send(payout(kDrawA, "10")), ProblemFailure);
    // Status 0 leaves open whether the money was paid out, so the request is kept.
    EXPECT_EQ(keptIds(), std::vector<std::string>{kDrawA});

    send(payout(kShortB, "5", PayoutRequest::kShort));
    EXPECT_EQ(lists_, 0) << "a short payout does not wait for a draw";
    EXPECT_EQ(keptIds(), std::vector<std::string>{kDrawA});

    send(payout(kDrawC, "12"));
    EXPECT_EQ(lists_, 1);
    // The first draw appears twice, around the short payout: once when it failed and once when the
    // second draw had to settle it.
    EXPECT_EQ(sentIds(), (std::vector<std::string>{kDrawA, kShortB, kDrawA, kDrawC})) << "not in the list: sent again";
    EXPECT_TRUE(keptIds().empty());
}

TEST_F(PayoutIntentsTest, AKeptRequestIdGoesOutWithItsKeptValuesAndARefusalSettlesIt) {
    failures_ = {503};
    EXPECT_THROW(send(payout(kDrawA, "10")), ProblemFailure);
    PayoutRequest edited = payout(kDrawA, "11");
    edited.reason = "Other";
    send(edited);
    ASSERT_EQ(sent_.size(), 2u);
    // The amount is 10 and not the edited 11, and the new reason is missing. Had the first attempt
    // gone through, changed values under the same id would describe another payout.
    EXPECT_EQ(sent_.back(), payout(kDrawA, "10"));

    // A 422 is a definite answer, so nothing stays in doubt and the request is dropped, unlike
    // after the 503 above.
    failures_ = {422};
    EXPECT_THROW(send(payout(kDrawC, "3")), ProblemFailure);
    EXPECT_TRUE(keptIds().empty()) << "refused outright";
}

TEST_F(PayoutIntentsTest, AListedPayoutIsDrawnAndOneStillInDoubtStopsTheNext) {
    failures_ = {0};
    EXPECT_THROW(send(payout(kDrawA, "10")), ProblemFailure);
    // The ids must be compared without regard to case, or the payout would be missed and sent a
    // second time.
    listed_ = {{{"id", "AAAAAAAA-7777-4777-8777-777777777701"}}};  // the same id in upper case
    EXPECT_TRUE(runTask(journal_.settle(loginOf(), std::nullopt, lister(), sender())));
    EXPECT_EQ(sentIds(), std::vector<std::string>{kDrawA}) << "found, not sent again";
    EXPECT_TRUE(keptIds().empty());

    // One failure for the first send, one for the attempt to settle it.
    failures_ = {0, 0};
    listed_.clear();
    EXPECT_THROW(send(payout(kDrawA, "10")), ProblemFailure);
    listFails_ = true;
    EXPECT_THROW(send(payout(kDrawC, "12")), ProblemFailure);
    // The third send is the settling attempt made after the list failed.
    EXPECT_EQ(sentIds(), (std::vector<std::string>{kDrawA, kDrawA, kDrawA})) << "an unreadable list proves nothing";
    EXPECT_EQ(keptIds(), std::vector<std::string>{kDrawA}) << "the new draw was neither kept nor sent";

    // Only a draw is kept, so for short payouts there is nothing to settle and the result is
    // false.
    EXPECT_FALSE(runTask(journal_.settle(loginOf(), std::string(PayoutRequest::kShort), lister(), sender())));
    EXPECT_EQ(runTask(journal_.pending(loginOf(journals::kOtherUser))).size(), 0u) << "kept per user";
}

}  // namespace
}  // namespace tovera::test
