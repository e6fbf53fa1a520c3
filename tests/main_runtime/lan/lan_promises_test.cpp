// The LAN host's two promises against hostile devices on the shop's network,
// on the host's real timers and limits, by what the host's rules make of
// them rather than by how fast this machine is: during each attack every
// call of a paired till is answered, on its kept-alive connection (never the
// one dropped) and on fresh ones from its own address and from new leases;
// a device holding the right code pairs at its first try; the host holds no
// more connections than its cap, and lets go of every attacker's once they
// are gone. The till waits for each answer as its client would; only a hang
// makes it give up. How fast the promises are kept (a call within 1 s, a
// pairing within 5 s) is measured in Release by the host's attack benchmark;
// the figures are printed here too.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "main_runtime/lan/lan_attacks.h"
#include "support/event_loop_wait.h"

namespace tovera::test {
namespace {

class LanPromisesTest : public LanPromisesRun {
protected:
    // Every attack whose name starts with one of `names`.
    void promisesHold(std::initializer_list<std::string_view> names) {
        int run = 0;
        for (const Attack& attack : shopNetworkAttacks()) {
            if (std::none_of(names.begin(), names.end(), [&](std::string_view name) { return attack.name.starts_with(name); })) {
                continue;
            }
            ++run;
            SCOPED_TRACE(attack.name);
            const PromiseFigures seen = during(attack);
            std::string attackers;
            for (const std::string& said : seen.attackersSaid) attackers += " " + said;
            std::printf("[ figures  ] %s: kept-alive %s; own address %s; new lease %s; paired %s; held at most %zu;"
                        " attackers:%s\n",
                        attack.name.c_str(), seen.keptAlive.said().c_str(), seen.ownAddress.said().c_str(),
                        seen.newLease.said().c_str(), seen.pairing.said().c_str(), seen.mostHeld, attackers.c_str());
            EXPECT_TRUE(seen.attackLasted) << "an attacker ended before the till's last call";
            EXPECT_TRUE(seen.keptAlive.allAnswered()) << "kept-alive: " << seen.keptAlive.said();
            EXPECT_TRUE(seen.ownAddress.allAnswered()) << "own address: " << seen.ownAddress.said();
            EXPECT_TRUE(seen.newLease.allAnswered()) << "new lease: " << seen.newLease.said();
            EXPECT_TRUE(seen.pairing.allAnswered()) << "pairing: " << seen.pairing.said();
            EXPECT_LE(seen.mostHeld, limits_.connections);
            // The attackers' connections all go with them: only the till's kept-alive one stays.
            EXPECT_TRUE(waitUntil([&] { return host_->held().connections == 1; }))
                << host_->held().connections << " connections held after the attack";
        }
        EXPECT_GT(run, 0);
    }
};

TEST_F(LanPromisesTest, CrowdsOfOneConnectionPerAddressComingBackWhenDropped) {
    promisesHold({"crowd of"});
}

TEST_F(LanPromisesTest, AnsweredCrowdsAndTheStatusOnFreshConnections) {
    promisesHold({"answered crowd", "status on fresh connections"});
}

TEST_F(LanPromisesTest, TheTillsTokenCopiedElsewhereBesideACrowd) { promisesHold({"the till's token copied"}); }

TEST_F(LanPromisesTest, LargeBodiesFromAPairedDevice) { promisesHold({"1 MB bodies"}); }

TEST_F(LanPromisesTest, HandshakesNeverFinishedAndWrongProofs) { promisesHold({"TLS churn", "wrong proofs"}); }

}  // namespace
}  // namespace tovera::test
