// The payout journal in a child process killed at random moments, before the
// service applies a payout and after it applied one with its answer lost:
// after every restart the journal decodes, and once a last start settled what
// was left in doubt the service holds every payout sent exactly once, under
// one request id each, and never saw a bad amount.

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <random>
#include <set>

#include "features/auth/auth_controller.h"
#include "features/journals/payout_intents.h"
#include "features/payouts/payouts_controller.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/text.h"
#include "support/event_loop_wait.h"
#include "support/fake_human_service.h"
#include "support/fake_payout_service.h"
#include "support/file_secure_store.h"
#include "support/run_task.h"
#include "support/served_child_fixture.h"
#include "support/test_seed.h"
#include "support/untimed_transport_clock.h"

namespace tovera::test {
namespace {

constexpr int kChildren = 12;
// "open" aside, a child prints six lines, then waits for its kill.
constexpr int kLinesOfAChild = 6;

class PayoutsJournalProcessTest : public ServedChildTest {
protected:
    // The journal in the store file, as after a restart of the program, with the page started.
    struct Session {
        explicit Session(PayoutsJournalProcessTest& test)
            : store(test.storePath()),
              client(test.cloud_.origin(), untimedCloudSettings(test.cloud_.clientTls())),
              journal(store, test.cloud_.origin()),
              session(&client, store, HumanJournals{.payouts = &journal}) {
            runTask(session.login({FakeHumanService::kAccountNumber, FakeHumanService::kOwnerName,
                                   FakeHumanService::kOwnerPassword}));
            EXPECT_TRUE(session.signedIn());
            payouts = std::make_unique<ManagementPayoutsController>(CloudPayouts(client, *session.response()), journal,
                                                                    session.branches());
            runTask(payouts->start());
        }
        // Its calls still under way end before the client goes.
        ~Session() {
            payouts->dispose();
            EXPECT_TRUE(waitUntil([&] { return payouts->idle(); }));
        }

        FileSecureStore store;
        HumanCloudClient client;
        HumanPayoutIntents journal;
        HumanAuthController session;
        std::unique_ptr<ManagementPayoutsController> payouts;
    };

    // No failure, or one of the service: never an unreadable journal.
    static bool answeredOrLost(const std::exception_ptr& failure) {
        if (!failure) return true;
        try {
            std::rethrow_exception(failure);
        } catch (const ProblemFailure&) {
            return true;
        } catch (...) {
            return false;
        }
    }

    FakeHumanService service_{cloud_};
    FakePayoutService payouts_{cloud_, service_};
    const std::string branch_ = service_.branches().front().id;
    const std::string shift_ = payouts_.addShortShift(branch_, "100000.00", "0.00");
};

TEST_F(PayoutsJournalProcessTest, EveryPayoutSentIsHeldOnceUnderOneRequestId) {
    const unsigned seed = testSeed();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> progress(0, kLinesOfAChild - 1);
    // A step takes some tens of milliseconds here: the kill falls anywhere in one.
    std::uniform_int_distribution<int> pause(0, 80);
    std::bernoulli_distribution coin(0.4);
    int closed = 0;
    for (int child = 0; child < kChildren; ++child) {
        SCOPED_TRACE("child " + std::to_string(child) + ", seed " + std::to_string(seed));
        if (coin(random)) payouts_.loseNextAnswer("draw");
        const QList<QByteArray> lines =
            killedChild(TOVERA_PAYOUTS_JOURNAL_CHILD, {QString::fromStdString(shift_), QString::number(child)},
                        pause(random), progress(random));
        closed += static_cast<int>(lines.count("closed"));
        Session restarted(*this);
        EXPECT_TRUE(answeredOrLost(restarted.payouts->failure())) << "the journal decodes";
    }

    Session last(*this);
    EXPECT_EQ(last.payouts->failure(), nullptr) << "everything in doubt is settled";
    EXPECT_TRUE(runTask(last.journal.pending(*last.session.response())).empty());

    std::set<std::string> sent;
    for (const Json& body : payouts_.drawBodies()) {
        const std::string amount = body.at("amount");
        EXPECT_TRUE(ManagementPayoutsController::validAmount(QString::fromStdString(amount)).has_value()) << amount;
        sent.insert(lowerAscii(body.at("request_id").get<std::string>()));
    }
    std::map<std::string, int> held;
    std::map<std::string, int> byAmount;
    for (const Json& payout : payouts_.payouts()) {
        ++held[lowerAscii(payout.at("id").get<std::string>())];
        ++byAmount[payout.at("amount").get<std::string>()];
    }
    for (const std::string& id : sent) EXPECT_EQ(held[id], 1) << id << " held once";
    for (const auto& [amount, count] : byAmount) EXPECT_EQ(count, 1) << amount << ": one request id per payout";
    EXPECT_EQ(held.size(), sent.size());
    std::cout << kChildren << " children (" << closed << " closed before their kill), seed " << seed << "; "
              << payouts_.payouts().size() << " payouts from " << payouts_.drawBodies().size() << " draws sent"
              << std::endl;
}

}  // namespace
}  // namespace tovera::test
