// The Waste journal in a child process killed at random moments, before a send
// and after the service applied one with its answer lost: after every restart
// the journal decodes, and once everything in doubt is settled the service
// holds one draft per intended creation and every keyed decision was sent
// under one body and applied once.

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <random>
#include <set>

#include "features/auth/auth_controller.h"
#include "features/auth/login_bound_page.h"
#include "features/journals/waste_intents.h"
#include "features/waste/human_waste_controller.h"
#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "support/fake_human_service.h"
#include "support/fake_waste_service.h"
#include "support/file_secure_store.h"
#include "support/served_child_fixture.h"
#include "support/run_task.h"
#include "support/test_seed.h"
#include "support/untimed_transport_clock.h"

namespace tovera::test {
namespace {

constexpr int kChildren = 12;
// "open" aside, a child prints five lines, six when it sends a command again, then waits for its kill.
constexpr int kLinesOfAChild = 5;

class WasteJournalProcessTest : public ServedChildTest {
protected:
    // The journal in the store file, as after a restart of the program.
    struct Session {
        explicit Session(WasteJournalProcessTest& test)
            : store(test.storePath()),
              client(test.cloud_.origin(), untimedCloudSettings(test.cloud_.clientTls())),
              journal(store, test.cloud_.origin()),
              session(&client, store, HumanJournals{.waste = &journal}) {
            runTask(session.login({FakeHumanService::kAccountNumber, FakeHumanService::kOwnerName,
                                   FakeHumanService::kOwnerPassword}));
            EXPECT_TRUE(session.signedIn());
            waste = std::make_unique<HumanWasteController>(client, journal, bindLogin(session, session.response()));
            runTask(waste->loadHistory());
        }
        ~Session() { waste->dispose(); }
        // Settles every action in doubt: a creation from the branch's drafts, any other by its stored body.
        void settleAll() {
            for (int round = 0; round < 3; ++round) {
                const std::vector<StoredWasteAction> saved = waste->actions();
                for (const StoredWasteAction& action : saved) {
                    if (waste->canSettleCreation(action)) {
                        runTask(waste->loadRecent(action.branchId()));
                        const Json request = parseJsonText(action.rawRequest());
                        std::optional<std::string> made;
                        for (const RecentWaste& row : waste->recent()) {
                            if (row.status() == "DRAFT" &&
                                compareDecimals(row.quantity(), stringField(request, "base_unit_quantity")) == 0) {
                                made = row.id();
                            }
                        }
                        runTask(waste->settleCreation(action.id(), made));
                    } else if (action.unsettled() && waste->canRecover(action)) {
                        runTask(waste->recover(action.id()));
                    }
                }
            }
        }

        FileSecureStore store;
        HumanCloudClient client;
        HumanWasteIntents journal;
        HumanAuthController session;
        std::unique_ptr<HumanWasteController> waste;
    };

    // Fails the Main command of one PENDING Waste and names it for the child to send again.
    void nameRetry(std::mt19937& random) {
        std::vector<std::string> pending;
        for (const Json& made : waste_.wastes()) {
            const std::string id = made.at("id");
            if (made.at("status") == "PENDING" && waste_.mainCommand(id).at("state") == "PENDING") pending.push_back(id);
        }
        std::string line;
        if (!pending.empty() && std::bernoulli_distribution(0.5)(random)) {
            const std::string id = pending[std::uniform_int_distribution<std::size_t>(0, pending.size() - 1)(random)];
            waste_.failMainCommand(id);
            ++failures_[id];
            const Json command = waste_.mainCommand(id);
            line = id + " " + command.at("operation_id").get<std::string>() + " " +
                   std::to_string(command.at("retry_count").get<int>());
        }
        writeChildInput(folder_.filePath("retry.txt"), line);
    }

    FakeHumanService service_{cloud_};
    FakeWasteService waste_{cloud_, service_};
    const std::string branch_ = service_.branches().front().id;
    const std::string lot_ = waste_.addLot(branch_, "Panadol 500", "6221000000017", "B-7", "1000");
    std::map<std::string, int> failures_;
};

TEST_F(WasteJournalProcessTest, EveryRestartDecodesTheJournalAndNoCommandGoesOutTwice) {
    const unsigned seed = testSeed();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> progress(0, kLinesOfAChild - 1);
    // A step takes some tens of milliseconds here: the kill falls anywhere in one.
    std::uniform_int_distribution<int> pause(0, 80);
    std::bernoulli_distribution coin(0.3);
    int closed = 0;
    for (int child = 0; child < kChildren; ++child) {
        SCOPED_TRACE("child " + std::to_string(child) + ", seed " + std::to_string(seed));
        for (const char* call : {"create", "confirm", "cancel", "retry"}) {
            if (coin(random)) waste_.loseNextAnswer(call);
        }
        nameRetry(random);
        const QList<QByteArray> lines = killedChild(
            TOVERA_WASTE_JOURNAL_CHILD,
            {QString::fromStdString(branch_), QString::fromStdString(lot_), QString::number(child), folder_.filePath("retry.txt")},
            pause(random), progress(random));
        closed += static_cast<int>(lines.count("closed"));
        Session restarted(*this);
        EXPECT_TRUE(restarted.waste->historyLoaded()) << "the journal decodes";
        EXPECT_EQ(restarted.waste->failure(), std::nullopt);
    }

    Session last(*this);
    last.settleAll();
    int created = 0;
    for (const StoredWasteAction& action : last.waste->actions()) {
        EXPECT_FALSE(action.unsettled()) << action.kind() << " " << action.state();
        if (action.kind() == "CREATE") {
            EXPECT_TRUE(action.state() == "VERIFIED" || action.state() == "NOT_CREATED") << action.state();
            if (action.state() == "VERIFIED") ++created;
        }
    }
    EXPECT_EQ(static_cast<int>(waste_.wastes().size()), created) << "one draft per intended creation";
    std::set<std::string> quantities;
    for (const Json& made : waste_.wastes()) quantities.insert(made.at("base_unit_quantity").get<std::string>());
    EXPECT_EQ(quantities.size(), waste_.wastes().size()) << "no creation went out twice";

    // A keyed decision is sent under one body only, and a Main command is sent again once per failure at most.
    std::map<std::string, std::set<std::string>> bodies;
    for (const RecordedRequest& request : cloud_.requests()) {
        const std::string path = request.path();
        if (request.method != "POST" || !(path.ends_with("/confirm") || path.ends_with("/cancel"))) continue;
        const Json body = parseJsonText(request.body);
        bodies[lowerAscii(stringField(body, "request_id"))].insert(request.body);
    }
    for (const auto& [id, sent] : bodies) EXPECT_EQ(sent.size(), 1u) << id;
    for (const Json& made : waste_.wastes()) {
        const std::string id = made.at("id");
        if (made.at("status") == "DRAFT") continue;
        if (made.at("status") == "PENDING") {
            EXPECT_LE(waste_.mainCommand(id).at("retry_count").get<int>(), failures_[id]) << id;
        }
    }
    std::cout << kChildren << " children (" << closed << " closed before their kill), seed " << seed << "; "
              << waste_.wastes().size() << " drafts, " << bodies.size() << " keyed decisions, "
              << waste_.callsOf("retry") << " retries sent" << std::endl;
}

}  // namespace
}  // namespace tovera::test
