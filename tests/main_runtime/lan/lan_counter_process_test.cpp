// The LAN counter service under a Main killed at random moments while a
// loopback terminal prepares and executes through its host: after each
// restart a repeated execute gives the stored result and commits nothing new,
// and no action is both run and cancelled.

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <random>
#include <set>

#include "main_runtime/counter/counter_runtime_fixture.h"
#include "main_runtime/lan/lan_answers.h"
#include "main_runtime/lan/main_lan_counter_service.h"
#include "main_runtime/runtime/main_lan_services.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"
#include "support/killed_child.h"
#include "support/test_seed.h"

namespace tovera::test {
namespace {

// The action ids of the child of round r are numbered from kFirstAction * (r + 1).
constexpr unsigned long long kFirstAction = 100000;

class LanCounterProcessTest : public CounterRuntimeTest {
protected:
    void SetUp() override {
        CounterRuntimeTest::SetUp();
        key_ = runTask(keys().obtain(file()));
        // Every round opens the file anew, in a child and then here.
        runTask(storage_->close());
        storage_.reset();
    }

    struct Reported {
        std::vector<std::string> prepared;
        std::map<std::string, std::string> executed;  // action id: the execute answer as sent
    };

    Reported killedMain(unsigned long long first, int progress, int pause) {
        const QStringList arguments{file(), QString::fromStdString(WireJson::javascript(activeLogin().toJson())),
                                    QString::fromStdString(kChild), QString::number(first)};
        Reported reported;
        for (const QByteArray& line : linesOfKilledChild(TOVERA_LAN_COUNTER_CHILD, arguments, key_, pause, progress)) {
            const std::string text = line.toStdString();
            EXPECT_NE(text.rfind("failed ", 0), 0u) << text;
            if (text.rfind("prepared ", 0) == 0) reported.prepared.push_back(text.substr(9));
            if (text.rfind("executed ", 0) == 0) {
                const std::size_t space = text.find(' ', 9);
                reported.executed.emplace(text.substr(9, space - 9), text.substr(space + 1));
            }
        }
        return reported;
    }
    std::size_t outboxSize() { return runTask(runtime_->services().storage().outbox()).size(); }

    std::string key_;
};

TEST_F(LanCounterProcessTest, AfterAKilledMainEachActionIsRunOnceOrCancelledNeverBoth) {
    constexpr int kills = 4;
    std::mt19937 random(testSeed());
    // A child writes two lines per action: it is killed anywhere in its first three actions.
    std::uniform_int_distribution<int> progress(1, 6);
    std::uniform_int_distribution<int> pause(0, 80);
    const LanChild secondary{kChild, "SECONDARY"};
    std::size_t committed = 0;
    int runAfterKill = 0;
    int cancelledAfterKill = 0;

    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Reported reported = killedMain(kFirstAction * (round + 1), progress(random), pause(random));
        EXPECT_FALSE(reported.prepared.empty());

        open();
        std::shared_ptr<MainLanCounterService> service = lanCounterService(*runtime_, [] { return true; });
        // Every answer the terminal got is the stored one, and repeating it commits nothing.
        const std::size_t before = outboxSize();
        for (const auto& [actionId, answer] : reported.executed) {
            const Json again = runTask(service->execute(secondary, actionId));
            EXPECT_EQ(WireJson::javascript(again), WireJson::javascript(parseJsonText(answer))) << actionId;
            EXPECT_EQ(runTask(service->cancel(secondary, actionId)), (Json{{"committed", true}, {"cancelled", false}}));
        }
        EXPECT_EQ(outboxSize(), before);
        committed += reported.executed.size();

        // An action whose answer the kill took is run or cancelled, and stays so;
        // so is the one after the last reported, when the kill fell inside its prepare.
        std::vector<std::string> unanswered;
        for (const std::string& actionId : reported.prepared) {
            if (!reported.executed.contains(actionId)) unanswered.push_back(actionId);
        }
        const std::string next = testUuid(static_cast<std::int64_t>(kFirstAction * (round + 1) + reported.prepared.size()));
        if (lanOutcome(service->action(secondary, next)) == "200") unanswered.push_back(next);
        for (const std::string& actionId : unanswered) {
            const Json state = runTask(service->cancel(secondary, actionId));
            const bool run = state.at("committed") == true;
            EXPECT_NE(run, state.at("cancelled") == true) << WireJson::javascript(state);
            if (run) {
                ++runAfterKill;
                ++committed;
                EXPECT_EQ(lanOutcome(service->execute(secondary, actionId)), "200");
            } else {
                ++cancelledAfterKill;
                EXPECT_EQ(lanOutcome(service->execute(secondary, actionId)), "409 ACTION_CANCELLED");
            }
            const Json settled = runTask(service->action(secondary, actionId));
            EXPECT_EQ(settled.at("committed"), run);
            EXPECT_EQ(settled.at("cancelled"), !run);
        }
        // One order opened per committed action, none for a cancelled or lost one.
        EXPECT_EQ(outboxSize(), committed);
        service.reset();
        runTask(runtime_->close());
        runtime_.reset();
    }
    std::cout << committed << " actions committed, " << runAfterKill << " found run and " << cancelledAfterKill
              << " cancelled after their kill" << std::endl;
}

}  // namespace
}  // namespace tovera::test
