// The LAN host's two promises against hostile devices on the shop's network,
// on the host's real timers and limits: during each attack a paired till's
// calls are answered within 1 s, on its kept-alive connection and on fresh
// ones from its own address and from new leases, and a device holding the
// right code pairs within 5 s. Both hold by the host's rules (a till's
// connection is never the one dropped, handshakes are paced per address,
// large bodies are parsed off its thread), not by the machine's speed; the
// figures are printed with each case and measured in Release by the host's
// attack benchmark.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "main_runtime/lan/lan_attacks.h"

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
            std::printf("[ figures  ] %s: kept-alive %s; own address %s; new lease %s; paired %s\n",
                        attack.name.c_str(), seen.keptAlive.said().c_str(), seen.ownAddress.said().c_str(),
                        seen.newLease.said().c_str(), seen.pairing.said().c_str());
            for (const Figures* calls : {&seen.keptAlive, &seen.ownAddress, &seen.newLease}) {
                EXPECT_EQ(calls->refused, 0);
                EXPECT_LE(calls->slowest(), kCallBound);
            }
            EXPECT_EQ(seen.pairing.refused, 0);
            EXPECT_LE(seen.pairing.slowest(), kPairingBound);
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
