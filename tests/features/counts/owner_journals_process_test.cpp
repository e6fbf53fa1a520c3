// The owner's command journals in a child process killed at random moments,
// some answers lost after the service applied them: after every restart each
// journal document decodes, and once everything retained is settled the
// service holds each change once, asked for under one identity only.

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "features/auth/auth_controller.h"
#include "support/fake_human_service.h"
#include "support/file_secure_store.h"
#include "support/served_child_fixture.h"
#include "support/run_task.h"
#include "support/test_seed.h"
#include "support/untimed_transport_clock.h"

namespace tovera::test {
namespace {

constexpr int kChildren = 10;
// "open" aside, a child prints five lines.
constexpr int kLinesOfAChild = 5;

class OwnerJournalsProcessTest : public ServedChildTest {
protected:
    // A session over the journals in the store file, as after a restart of the program.
    struct Session {
        explicit Session(OwnerJournalsProcessTest& test)
            : store(test.storePath()),
              client(test.cloud_.origin(), untimedCloudSettings(test.cloud_.clientTls())),
              payments(store, test.cloud_.origin()),
              policies(store, test.cloud_.origin()),
              reviews(store, test.cloud_.origin()),
              controller(&client, store, HumanJournals{&payments, &policies, &reviews}) {
            runTask(controller.login({FakeHumanService::kAccountNumber, FakeHumanService::kOwnerName,
                                      FakeHumanService::kOwnerPassword}));
            EXPECT_TRUE(controller.signedIn());
        }
        ~Session() { controller.dispose(); }
        // Reads each journal's command; none of them may fail.
        void readAll(const OwnerJournalsProcessTest& test) {
            runTask(controller.readPaymentConfiguration(test.branch_));
            EXPECT_FALSE(controller.failure()) << "payment: " << english();
            runTask(controller.readCountPolicy(std::nullopt));
            EXPECT_FALSE(controller.failure()) << "policy: " << english();
            runTask(controller.readCountReview(test.branch_, test.count_));
            EXPECT_FALSE(controller.failure()) << "review: " << english();
        }
        std::string english() const { return controller.localizedError("en").value_or(QString()).toStdString(); }

        FileSecureStore store;
        HumanCloudClient client;
        HumanPaymentIntents payments;
        CountPolicyIntents policies;
        CountReviewIntents reviews;
        HumanAuthController controller;
    };


    FakeHumanService service_{cloud_};
    const std::string branch_ = service_.branches().front().id;
    const std::string terminal_ = service_.addPaymentTerminal(branch_);
    const std::string count_ = service_.addSealedCount(branch_);
    const std::string paymentPath_ = "/api/v1/pos/branches/" + branch_ + "/payment-configuration";
    const std::string policyPath_ = "/api/v1/inventory/count-policy";
    const std::string approvePath_ = "/api/v1/inventory/counts/" + count_ + "/approve";
};

TEST_F(OwnerJournalsProcessTest, EveryRestartReadsEachJournalAndSettlesItsCommandUnderOneIdentity) {
    const unsigned seed = testSeed();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> progress(0, kLinesOfAChild);
    // A flow takes some tens of milliseconds here: the kill falls anywhere in one.
    std::uniform_int_distribution<int> pause(0, 60);
    std::bernoulli_distribution coin(0.4);
    int closed = 0;
    for (int child = 0; child < kChildren; ++child) {
        SCOPED_TRACE("child " + std::to_string(child) + ", seed " + std::to_string(seed));
        for (const std::string& path : {paymentPath_, policyPath_, approvePath_}) {
            if (coin(random)) service_.deliverNext(path, FakeAnswer::Delivery::closeAfterRequest);
        }
        // The Main applies a pending change between runs, or not yet.
        if (service_.paymentPolicy(branch_).pending() != nullptr && coin(random)) service_.applyPaymentChange(branch_);
        const QList<QByteArray> lines = killedChild(
            TOVERA_OWNER_JOURNALS_CHILD,
            {QString::fromStdString(branch_), QString::fromStdString(terminal_), QString::fromStdString(count_)},
            pause(random), progress(random));
        closed += static_cast<int>(lines.count("closed"));
        // An answer the child did not live to ask for is not lost on the reads after it.
        for (const std::string& path : {paymentPath_, policyPath_, approvePath_}) {
            service_.deliverNext(path, FakeAnswer::Delivery::whole);
        }
        Session restarted(*this);
        restarted.readAll(*this);
    }

    // Everything retained settled by its own identity and version.
    if (service_.paymentPolicy(branch_).pending() != nullptr) service_.applyPaymentChange(branch_);
    Session last(*this);
    last.readAll(*this);
    if (last.controller.paymentIntent() && last.controller.paymentIntent()->state() != "APPLIED") {
        runTask(last.controller.retryPaymentIntent());
        if (service_.paymentPolicy(branch_).pending() != nullptr) service_.applyPaymentChange(branch_);
        runTask(last.controller.readPaymentConfiguration(branch_));
    }
    if (last.controller.countPolicyIntent() && last.controller.countPolicyIntent()->state != "CONFIRMED" &&
        last.controller.countPolicyIntent()->state != "REJECTED") {
        runTask(last.controller.replayCountPolicy());
    }
    if (last.controller.countReviewIntent() && last.controller.countReviewIntent()->state != "CONFIRMED" &&
        last.controller.countReviewIntent()->state != "REJECTED") {
        runTask(last.controller.reviewCount("APPROVE", std::nullopt, true));
    }

    const std::vector<FakeHumanService::PaymentChange>& changes = service_.paymentPolicy(branch_).changes;
    EXPECT_LE(changes.size(), 1u) << "one change under one identity";
    std::set<std::string> paymentBodies;
    for (const std::string& body : bodiesTo(paymentPath_)) paymentBodies.insert(body);
    EXPECT_LE(paymentBodies.size(), 1u) << "every attempt sent the same change";
    const std::vector<std::string> policyBodies = bodiesTo(policyPath_);
    EXPECT_LE(service_.countPolicyChanges(), 1);
    EXPECT_EQ(std::set<std::string>(policyBodies.begin(), policyBodies.end()).size(), policyBodies.empty() ? 0u : 1u);
    const std::vector<std::string> approvals = bodiesTo(approvePath_);
    EXPECT_LE(service_.countDecisions(count_), 1);
    EXPECT_EQ(std::set<std::string>(approvals.begin(), approvals.end()).size(), approvals.empty() ? 0u : 1u);
    if (last.controller.countReviewIntent() && last.controller.countReviewIntent()->state == "CONFIRMED") {
        EXPECT_EQ(service_.countDecisions(count_), 1);
    }
    std::cout << kChildren << " children (" << closed << " closed before their kill), seed " << seed << "; "
              << changes.size() << " payment change, " << service_.countPolicyChanges() << " policy change, "
              << service_.countDecisions(count_) << " count decision" << std::endl;
}

}  // namespace
}  // namespace tovera::test
