/*
 * Checks when the unread watch asks the service for the list and what count it then holds. The
 * watch belongs to the session controller, so it exists before sign-in and lives through sign-out.
 * Requests are counted to tell a fresh answer from a kept one.
 */
#include "features/inbox/inbox_unread_watch.h"

#include "../auth/human_session_fixture.h"
#include "support/fake_human_inbox.h"
#include "support/manual_clock.h"

namespace tovera::test {
namespace {

class InboxUnreadWatchTest : public HumanSessionFixture {
protected:
    std::size_t inboxReads() const {
        return std::count_if(cloud_.requests().begin(), cloud_.requests().end(),
                             [](const RecordedRequest& r) { return r.path() == "/api/v1/notifications/"; });
    }
    ManualClock clock_;
    // Initialized after clock_, which it is given.
    InboxUnreadWatch& watch_ = InboxUnreadWatch::of(*controller_, clock_);
};

TEST_F(InboxUnreadWatchTest, ReadsForANewSignInThenAtMostEveryTwoMinutes) {
    EXPECT_EQ(&InboxUnreadWatch::of(*controller_, clock_), &watch_);
    service_.inbox().setUnread(120);
    runTask(watch_.refresh());
    EXPECT_EQ(inboxReads(), 0u) << "nobody signed in";
    signInOwner();
    runTask(watch_.refresh());
    EXPECT_EQ(watch_.count(), 120);
    service_.inbox().setUnread(3);
    // At 119 seconds the old count is kept; one second more makes 120 and a second request goes
    // out.
    clock_.advance(std::chrono::seconds(119));
    runTask(watch_.refresh());
    EXPECT_EQ(inboxReads(), 1u);
    clock_.advance(std::chrono::seconds(1));
    runTask(watch_.refresh());
    EXPECT_EQ(watch_.count(), 3);
    // Forced: a third request, though the clock has not moved since the second.
    runTask(watch_.refresh(true));
    EXPECT_EQ(inboxReads(), 3u);
}

TEST_F(InboxUnreadWatchTest, CountsNothingForAnAccountWithoutTheInboxOrAfterSignOut) {
    service_.inbox().setUnread(5);
    signInOwner();
    runTask(watch_.refresh());
    EXPECT_EQ(watch_.count(), 5);
    runTask(controller_->logout());
    runTask(watch_.refresh());
    EXPECT_EQ(watch_.count(), 0);
    service_.addStaff("sara", "sara-password", {"overview"});
    signIn("sara", "sara-password");
    runTask(watch_.refresh());
    EXPECT_EQ(watch_.count(), 0);
    // Only the owner's refresh sent a request; the signed-out one and the one for sara did not.
    EXPECT_EQ(inboxReads(), 1u);
}

}  // namespace
}  // namespace tovera::test
