/*
 * Opens, uses and revokes sessions in one table on a hand-moved clock, and checks the outcome both
 * in the table and in the PublishedLanSessions object it was given. Opening a session or revoking
 * one token leaves the generation alone; revoking a terminal or all of them raises it, while
 * sightings outlive both.
 */
#include <gtest/gtest.h>

#include <memory>

#include "main_runtime/lan/lan_sessions.h"
#include "support/manual_clock.h"
#include "support/sample_ids.h"

namespace tovera::test {
namespace {

using namespace sample;

class LanSessionTableTest : public ::testing::Test {
protected:
    std::shared_ptr<PublishedLanSessions> published_ = std::make_shared<PublishedLanSessions>();
    std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
    LanSessionTable table_{published_, clock_};
    int changes_ = 0;

    void SetUp() override { table_.setOnChange([this] { ++changes_; }); }
};

TEST_F(LanSessionTableTest, TokensAreBase64UrlOfThirtyTwoBytesAndOneSessionPerTerminal) {
    const std::string first = table_.open({kTerminal, "SECONDARY"});
    const std::string second = table_.open({kTerminal, "SECONDARY"});
    const std::string other = table_.open({kOther, "PAYMENT"});
    for (const std::string& token : {first, second, other}) {
        // 32 bytes are 256 bits, which at 6 bits a character take 43 characters; padding would
        // make it 44 and bring in '=', which the alphabet below leaves out.
        EXPECT_EQ(token.size(), 43u);
        EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos);
    }
    EXPECT_NE(first, second);
    // Opening again for kTerminal ended its first token, so a terminal has one live token at a
    // time.
    EXPECT_FALSE(table_.authenticate(first));
    EXPECT_EQ(table_.authenticate(second), (LanChild{kTerminal, "SECONDARY"}));
    EXPECT_EQ(table_.active(), (std::vector<LanChild>{{kTerminal, "SECONDARY"}, {kOther, "PAYMENT"}}));
    EXPECT_EQ(*published_->snapshot(), (ActiveLanTerminals{kTerminal, kOther}));
    EXPECT_EQ(table_.generation(), 0);
    EXPECT_THROW(
        {
            try {
                table_.open({kSession, "MAIN"});
            } catch (const StateError& refused) {
                // EXPECT_THROW can check the type alone, so the inner catch checks the wording and
                // rethrows for it.
                EXPECT_STREQ(refused.what(), "Only Secondary or Payment frontends get LAN sessions");
                throw;
            }
        },
        StateError);
}

TEST_F(LanSessionTableTest, RevokingATokenKeepsTheGenerationAndOnlyReportsARealChange) {
    const std::string token = table_.open({kTerminal, "SECONDARY"});
    changes_ = 0;
    table_.revoke("unknown");
    EXPECT_EQ(changes_, 0);
    table_.revoke(token);
    EXPECT_EQ(changes_, 1);
    EXPECT_EQ(table_.generation(), 0);
    EXPECT_FALSE(table_.isActive(kTerminal));
    EXPECT_TRUE(published_->snapshot()->empty());
}

TEST_F(LanSessionTableTest, RevokingATerminalOrAllRaisesTheGenerationAndKeepsWhatWasSeen) {
    table_.open({kTerminal, "SECONDARY"});
    const std::string other = table_.open({kOther, "PAYMENT"});
    // Moves past the opening moment, so that the last-seen time checked below must come from the
    // later use and not from open().
    clock_->advance(std::chrono::minutes(5));
    ASSERT_TRUE(table_.authenticate(other));
    table_.noteDevice(kOther, LanDevice{.platform = "windows", .appVersion = "1.2.0", .deviceName = "Till 2"});

    table_.revokeTerminal(kTerminal);
    EXPECT_EQ(table_.generation(), 1);
    EXPECT_FALSE(table_.isActive(kTerminal));
    EXPECT_TRUE(table_.isActive(kOther));

    changes_ = 0;
    table_.revokeAll();
    table_.revokeAll();
    // One from revokeTerminal and one from each revokeAll, the second of which had no session left
    // to end.
    EXPECT_EQ(table_.generation(), 3);
    EXPECT_EQ(changes_, 2);
    EXPECT_FALSE(table_.isActive(kOther));
    EXPECT_TRUE(published_->snapshot()->empty());

    // What the heartbeat reads survives the revocations.
    for (const MainLanSessions* view : {static_cast<const MainLanSessions*>(&table_),
                                        static_cast<const MainLanSessions*>(published_.get())}) {
        const std::optional<LanChildSighting> seen = view->sighting(kOther);
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->lastSeenAt, clock_->now());
        EXPECT_EQ(seen->deviceName, "Till 2");
        EXPECT_EQ(seen->appVersion, "1.2.0");
    }
    // kTerminal never presented its token here, yet it has a last-seen time; kSession was never
    // opened and has no sighting.
    EXPECT_TRUE(table_.lastSeen(kTerminal));
    EXPECT_FALSE(table_.sighting(kSession));
}

}  // namespace
}  // namespace tovera::test
