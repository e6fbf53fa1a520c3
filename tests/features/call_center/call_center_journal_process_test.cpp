// The call-centre journal in a child process killed at random moments, before
// a send and after the service applied one with its answer lost: after every
// restart the journal decodes, and once everything in doubt is settled every
// order the journal holds reached the service exactly once.

#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <set>

#include "features/auth/auth_controller.h"
#include "features/call_center/human_call_center_controller.h"
#include "features/call_center/human_call_center_journal.h"
#include "platform/clock.h"
#include "protocol/sales/call_center_order.h"
#include "support/fake_human_call_center.h"
#include "support/fake_human_people.h"
#include "support/fake_human_service.h"
#include "support/fake_transfer_service.h"
#include "support/file_secure_store.h"
#include "support/run_task.h"
#include "support/served_child_fixture.h"
#include "support/test_seed.h"
#include "support/untimed_transport_clock.h"
#include "transport/human_cloud_client.h"

namespace tovera::test {
namespace {

constexpr int kChildren = 12;
// "open" aside, a child prints six lines, then waits for its kill.
constexpr int kLinesOfAChild = 6;

class CallCenterJournalProcessTest : public ServedChildTest {
protected:
    // The journal in the store file, as after a restart of the program.
    struct Session {
        explicit Session(CallCenterJournalProcessTest& test)
            : store(test.storePath()),
              client(test.cloud_.origin(), untimedCloudSettings(test.cloud_.clientTls())),
              journal(store, test.cloud_.origin(), systemClock()),
              session(&client, store, HumanJournals{}) {
            runTask(session.login({FakeHumanService::kAccountNumber, FakeHumanService::kOwnerName,
                                   FakeHumanService::kOwnerPassword}));
            EXPECT_TRUE(session.signedIn());
        }
        std::vector<SentCallCenterRequest> requests() { return runTask(journal.requests(*session.response())); }

        FileSecureStore store;
        HumanCloudClient client;
        HumanCallCenterJournal journal;
        HumanAuthController session;
    };

    FakeHumanService service_{cloud_};
    FakeTransferService catalogue_{cloud_, service_};
    const std::string branch_ = service_.branches().front().id;
    const std::string medicine_ = catalogue_.addProduct("Warfarin");
    const std::string customer_ = service_.people().addCustomer({{"name", "Mona Adel"}, {"phone_normalized", "01000000001"}});
};

TEST_F(CallCenterJournalProcessTest, EveryRestartDecodesTheJournalAndEveryOrderReachesTheServiceOnce) {
    catalogue_.addUnit(medicine_, "Box", "1");
    service_.callCenter().addStock(branch_, "5a000000-0000-4000-8000-000000000001", catalogue_.addBatch(medicine_, "W-1"),
                                   "100000");
    const std::string orders = "/api/v1/pos/call-center/branches/" + branch_ + "/orders";
    const unsigned seed = testSeed();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> progress(0, kLinesOfAChild - 1);
    // A step takes some tens of milliseconds here: the kill falls anywhere in one.
    std::uniform_int_distribution<int> pause(0, 80);
    std::bernoulli_distribution lose(0.4);
    int closed = 0;
    int lost = 0;
    for (int child = 0; child < kChildren; ++child) {
        SCOPED_TRACE("child " + std::to_string(child) + ", seed " + std::to_string(seed));
        const bool losing = lose(random);
        if (losing) service_.deliverNext(orders, FakeAnswer::Delivery::closeAfterRequest);
        const QList<QByteArray> lines =
            killedChild(TOVERA_CALL_CENTER_JOURNAL_CHILD,
                        {QString::fromStdString(branch_), QString::fromStdString(customer_), QString::fromStdString(medicine_),
                         QString::number(child)},
                        pause(random), progress(random));
        closed += static_cast<int>(lines.count("closed"));
        // A loss armed for a child killed before it sent is disarmed: it belongs to that child alone.
        if (losing && !service_.forgetDelivery(orders)) ++lost;
        Session restarted(*this);
        EXPECT_NO_THROW(restarted.requests()) << "the journal decodes";
    }

    // Every request in doubt is settled the way a restarted page does: read first, then, when the
    // service never had it, the same request again. No answer is lost now, so each settles.
    Session last(*this);
    for (const SentCallCenterRequest& row : last.requests()) {
        const std::string state = row.state();
        if (state != "SENDING" && state != "UNKNOWN") continue;
        CloudCallCenterPort port(last.client, *last.session.response());
        try {
            runTask(last.journal.check(*last.session.response(), row.id(), [&port](std::string branch, std::string id) {
                return port.order(std::move(branch), std::move(id));
            }));
        } catch (const std::exception&) {
            EXPECT_NO_THROW(runTask(last.journal.resend(*last.session.response(), row.id(),
                                                        [&port, branch = row.branchId()](CallCenterOrderIntent intent) {
                                                            return port.sendOrder(branch, std::move(intent));
                                                        })))
                << row.id();
        }
    }
    const std::vector<SentCallCenterRequest> kept = last.requests();
    std::set<std::string> quantities;
    for (const SentCallCenterRequest& row : kept) {
        EXPECT_EQ(row.state(), "PENDING") << row.id();
        const auto placed = service_.callCenter().orders().find(row.id());
        ASSERT_NE(placed, service_.callCenter().orders().end()) << row.id() << " never reached the service";
        EXPECT_NO_THROW(row.intent().requireSame(CallCenterOrderIntent(placed->second)));
        quantities.insert(row.intent().lines().at(0).quantity().toWire());
    }
    EXPECT_EQ(service_.callCenter().orders().size(), kept.size()) << "no order the journal does not hold";
    EXPECT_EQ(quantities.size(), kept.size()) << "no order was sent twice under new identities";
    std::cout << kChildren << " children (" << closed << " closed before their kill, " << lost
              << " answers lost), seed " << seed << "; " << kept.size() << " orders, "
              << bodiesTo(orders).size() << " sends" << std::endl;
}

}  // namespace
}  // namespace tovera::test
