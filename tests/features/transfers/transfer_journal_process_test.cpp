// The transfer journal in a child process killed at random moments, some
// answers lost after the service applied them: after every restart the
// journal decodes, and once every action is settled, by a read-back or by its
// identical retained request, the service holds each action once.

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "support/fake_transfer_service.h"
#include "support/served_child_fixture.h"
#include "support/test_seed.h"
#include "transfer_work.h"

namespace tovera::test {
namespace {

constexpr int kChildren = 12;
// "open" aside, a child prints at least "in", six steps and "closed".
constexpr int kLinesOfAChild = 7;

class TransferJournalProcessTest : public ServedChildTest {
protected:
    TransferWork::Places places() const { return {downtown_, warehouse_, harbour_, product_, box_}; }
    std::unique_ptr<TransferWork> restarted() {
        auto work = std::make_unique<TransferWork>(storePath(), cloud_.origin(), cloud_.clientTls(), places());
        EXPECT_TRUE(work->signIn());
        return work;
    }
    // How many transfers the service holds under the request number.
    int transfersNumbered(const std::string& number) const {
        int held = 0;
        for (const std::string& id : transfers_.transferIds()) held += transfers_.transfer(id)["request_number"] == number;
        return held;
    }

    FakeHumanService accounts_{cloud_};
    FakeTransferService transfers_{cloud_, accounts_};
    const std::string downtown_ = accounts_.branches().front().id;
    const std::string warehouse_ = accounts_.addBranch("Central store", "WAREHOUSE");
    const std::string harbour_ = accounts_.addBranch("Harbour");
    const std::string product_ = transfers_.addProduct("Panadol");
    const std::string box_ = transfers_.addUnit(product_, "Box", "12");
};

TEST_F(TransferJournalProcessTest, EveryRestartDecodesTheJournalAndEveryActionIsAppliedOnce) {
    const unsigned seed = testSeed();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> progress(0, kLinesOfAChild);
    std::uniform_int_distribution<int> pause(0, 80);
    std::bernoulli_distribution coin(0.3);
    for (int child = 0; child < kChildren; ++child) {
        SCOPED_TRACE("child " + std::to_string(child) + ", seed " + std::to_string(seed));
        // Answers lost after the service applied the request.
        if (coin(random)) transfers_.deliverNext(FakeTransferService::kTransfers, FakeAnswer::Delivery::closeAfterRequest);
        for (const std::string& id : transfers_.transferIds()) {
            for (const char* action : {"/approve", "/dispatch", "/releases", "/cancel", "/receive"}) {
                if (coin(random)) transfers_.deliverNext(FakeTransferService::path(id, action), FakeAnswer::Delivery::closeAfterRequest);
            }
        }
        killedChild(TOVERA_TRANSFER_JOURNAL_CHILD,
                    {QString::fromStdString(downtown_), QString::fromStdString(warehouse_), QString::fromStdString(harbour_),
                     QString::fromStdString(product_), QString::fromStdString(box_)},
                    pause(random), progress(random));
        // Answers the child did not live to ask for are not lost on the reads after it.
        transfers_.deliverNext(FakeTransferService::kTransfers, FakeAnswer::Delivery::whole);
        for (const std::string& id : transfers_.transferIds()) {
            for (const char* action : {"/approve", "/dispatch", "/releases", "/cancel", "/receive"}) {
                transfers_.deliverNext(FakeTransferService::path(id, action), FakeAnswer::Delivery::whole);
            }
        }
        std::unique_ptr<TransferWork> work = restarted();
        EXPECT_NO_THROW(work->entries());
        work->dispose();
    }

    std::unique_ptr<TransferWork> last = restarted();
    last->settle([](const std::string&) {});
    std::map<std::string, int> held;
    std::map<std::string, int> confirmed;
    for (const StoredTransferIntent& entry : last->entries()) {
        ++held[entry.kind()];
        if (entry.state() == "CONFIRMED") ++confirmed[entry.kind()];
        EXPECT_TRUE(entry.settled()) << entry.kind() << " " << entry.state();
    }
    last->dispose();
    EXPECT_LE(transfersNumbered("TR-A"), 1);
    EXPECT_LE(transfersNumbered("TR-B"), 1);
    EXPECT_EQ(transfers_.applied("CREATE"), static_cast<int>(transfers_.transferIds().size()));
    EXPECT_LE(held["CREATE"], 2);
    // An approval killed before it was sent reads back as not taken and is asked again, so only
    // the confirmed ones are bounded by the two transfers.
    EXPECT_LE(confirmed["APPROVE"], 2);
    // What the service applied is exactly what the journal confirmed: nothing missing, nothing twice.
    for (const char* kind : {"CREATE", "RELEASE", "CANCEL", "WAREHOUSE_RECEIVE"}) {
        EXPECT_EQ(transfers_.applied(kind), confirmed[kind]) << kind;
    }
    EXPECT_LE(transfers_.applied("RELEASE"), 1);
    EXPECT_LE(transfers_.applied("CANCEL"), 1);
    EXPECT_LE(transfers_.applied("WAREHOUSE_RECEIVE"), 1);
}

}  // namespace
}  // namespace tovera::test
