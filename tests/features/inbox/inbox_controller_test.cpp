/*
 * Checks the inbox controller's list, filter and read marks against a fake service. A test adds
 * notifications, runs the controller's coroutines to their end and compares items, problem code
 * and mark sets. The fake can hold, lose or refuse its next answer on a path, which is how late,
 * doubtful and failed requests are staged. That setting has to come before the call it is meant
 * for.
 */
#include <gtest/gtest.h>

#include "inbox_fixture.h"
#include "protocol/core/failures.h"
#include "support/event_loop_wait.h"

namespace tovera::test {
namespace {

using InboxControllerTest = InboxFixture;

// Keeps the order of the list, so comparing ids also checks the sorting, newest first.
std::vector<std::string> idsOf(const InboxController& controller) {
    std::vector<std::string> ids;
    for (const HumanNotification& notification : controller.items()) ids.push_back(notification.id());
    return ids;
}

TEST_F(InboxControllerTest, LoadsUnreadOnlyUntilTheFilterChangesAndAMarkTakesTheNotificationOff) {
    const std::string older = inbox().add({{"title", "Older"}});
    const std::string read = inbox().add({{"read_state", "READ"}, {"read_at", "2026-03-05T09:40:00Z"}});
    const std::string newest = inbox().add({{"title", "Newest"}});
    runTask(controller->refresh());
    EXPECT_EQ(idsOf(*controller), (std::vector<std::string>{newest, older}));
    ASSERT_TRUE(controller->loadedAt());
    EXPECT_FALSE(controller->canMarkRead(read)) << "not in the loaded list";

    // One call does two things: it sends the mark, then loads the list again, and that reload is
    // why the notification is gone without a refresh here.
    runTask(controller->markRead(newest));
    EXPECT_EQ(inbox().readMarks(), 1);
    EXPECT_EQ(idsOf(*controller), std::vector<std::string>{older});
    EXPECT_TRUE(controller->confirmedReads().empty()) << "its absence from the unread list confirms it";
    EXPECT_FALSE(controller->problem());

    // Turning unread-only off drops the loaded items at once; the list stays empty until the next
    // refresh.
    controller->select(50, false);
    EXPECT_TRUE(controller->items().empty());
    runTask(controller->refresh());
    EXPECT_EQ(idsOf(*controller), (std::vector<std::string>{newest, read, older}));
    EXPECT_FALSE(controller->canMarkRead(newest)) << "already read";
}

TEST_F(InboxControllerTest, ALimitOutsideOneToTwoHundredIsRefusedAndTheSameChoiceOnlyNotifies) {
    inbox().setUnread(3);
    runTask(controller->refresh());
    int notified = 0;
    // Connected after the load, so only the select() calls below are counted.
    QObject::connect(controller.get(), &InboxController::changed, [&notified] { ++notified; });
    // The nearest values outside the range on either side. Reaching ADD_FAILURE means that
    // select() did not throw.
    for (const int limit : {0, 201}) {
        SCOPED_TRACE(limit);
        try {
            controller->select(limit, true);
            ADD_FAILURE() << "accepted";
        } catch (const FormatException& refused) {
            EXPECT_STREQ(refused.what(), "Inbox limit must be1–200");
        }
    }
    // A refused limit throws before listeners are told anything.
    EXPECT_EQ(notified, 0);
    // Equal to the choice already in force: it notifies once and keeps the three loaded items,
    // where a real change would empty the list.
    controller->select(50, true);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(controller->items().size(), 3u) << "nothing changed";
    controller->select(2, true);
    runTask(controller->refresh());
    EXPECT_EQ(controller->items().size(), 2u);
}

TEST_F(InboxControllerTest, AFilterChangedDuringALoadDropsItsLateAnswer) {
    inbox().setUnread(2);
    service_.deliverNext("/api/v1/notifications/", FakeAnswer::Delivery::held);
    QCoro::Task<void> loading = controller->refresh();
    // Waits until the service has the request, so the filter really changes in the middle of a
    // load.
    ASSERT_TRUE(waitUntil([this] { return inboxReads() == 1; }));
    EXPECT_TRUE(controller->busy());
    controller->select(50, false);
    // The controller is free at once, although the old request is still unanswered.
    EXPECT_FALSE(controller->busy());
    cloud_.releaseHeld();
    // The old load has to run to its end, or the checks below would pass simply because its answer
    // had not arrived yet.
    runTask(std::move(loading));
    EXPECT_TRUE(controller->items().empty());
    EXPECT_FALSE(controller->loadedAt());
    EXPECT_FALSE(controller->problem());
}

TEST_F(InboxControllerTest, ARefusedMarkLeavesTheNotificationMarkable) {
    const std::string id = inbox().add();
    runTask(controller->refresh());
    // A 404 is a definite no, so the mark may be sent again; the 503 in the next test leaves the
    // outcome open and blocks it.
    service_.refuseNext(readPath(id), FakeAnswer::problem(404, "NOT_FOUND", "No such notification"));
    runTask(controller->markRead(id));
    EXPECT_EQ(controller->problem(), "INBOX_FAILED");
    EXPECT_TRUE(controller->canMarkRead(id));
}

TEST_F(InboxControllerTest, AMarkOfUnknownOutcomeIsBlockedUntilAnAnswerShowsItRead) {
    const std::string lost = inbox().add();
    const std::string failed = inbox().add();
    runTask(controller->refresh());

    // Applied by the service, its answer lost.
    service_.deliverNext(readPath(lost), FakeAnswer::Delivery::closeAfterRequest);
    runTask(controller->markRead(lost));
    EXPECT_EQ(controller->problem(), "READ_UNKNOWN");
    EXPECT_FALSE(controller->canMarkRead(lost));
    // Refused by a failing service, so never applied.
    service_.refuseNext(readPath(failed), FakeAnswer::problem(503, "UNAVAILABLE", "Down"));
    // The controller cannot tell this from the lost answer: both ids become unconfirmed, though
    // only the first mark was applied.
    runTask(controller->markRead(failed));
    EXPECT_EQ(controller->unconfirmedReads(), (std::set<std::string>{lost, failed}));

    // The recovery finds the first notification read and releases it; the second still shows
    // unread and stays blocked.
    runTask(controller->recoverReads());
    EXPECT_EQ(controller->unconfirmedReads(), std::set<std::string>{failed});
    EXPECT_EQ(controller->problem(), "READ_STATE_UNVERIFIED");
    EXPECT_FALSE(controller->canMarkRead(failed)) << "still blocked: the server may yet hold the mark";
    // Still the one mark applied before, so the recovery did not repeat the failed one.
    EXPECT_EQ(inbox().readMarks(), 1);
}

TEST_F(InboxControllerTest, AnAcceptedMarkWhoseReloadFailsAsksForARefresh) {
    const std::string id = inbox().add();
    runTask(controller->refresh());
    service_.deliverNext(readPath(id), FakeAnswer::Delivery::whole);
    // Meets the reload that follows the accepted mark. The id then stays in confirmedReads, as no
    // list has shown the change.
    service_.refuseNext("/api/v1/notifications/", FakeAnswer::problem(500, "BROKEN", "Broken"));
    runTask(controller->markRead(id));
    EXPECT_EQ(controller->problem(), "READ_REFRESH_REQUIRED");
    EXPECT_EQ(controller->confirmedReads(), std::set<std::string>{id});
    EXPECT_FALSE(controller->canMarkRead(id));
}

TEST_F(InboxControllerTest, RefusedLoadsBecomeTheirCodesAndA401EndsTheSignIn) {
    inbox().setUnread(1);
    runTask(controller->refresh());
    struct Case {
        int status;
        const char* code;
        bool emptied;
    };
    for (const Case& refusal : {Case{403, "ACCESS_DENIED", true}, Case{500, "INBOX_FAILED", false}}) {
        SCOPED_TRACE(refusal.status);
        // Each pass starts from a good load with one item, so an empty list afterwards is the work
        // of this refusal: 403 empties it, 500 keeps it.
        runTask(controller->refresh());
        service_.refuseNext("/api/v1/notifications/", FakeAnswer::problem(refusal.status, "NO", "No"));
        runTask(controller->refresh());
        EXPECT_EQ(controller->problem(), refusal.code);
        EXPECT_EQ(controller->items().empty(), refusal.emptied);
    }
    // Neither the 403 nor the 500 touched the sign-in; only the 401 below reaches onAuthProblem.
    EXPECT_EQ(authProblems, 0);
    service_.refuseNext("/api/v1/notifications/", FakeAnswer::problem(401, "UNAUTHENTICATED", "Expired"));
    runTask(controller->refresh());
    EXPECT_EQ(authProblems, 1);
    EXPECT_FALSE(controller_->signedIn());
    EXPECT_FALSE(controller->active());
}

TEST_F(InboxControllerTest, AnAnswerThatDoesNotDecodeEmptiesTheListButKeepsTheLastLoadTime) {
    inbox().setUnread(1);
    runTask(controller->refresh());
    const std::string loaded = controller->loadedAt()->text();
    inbox().add({{"read_state", "READ"}});
    // The status is 200, but the item has nothing except an id, so the request succeeds and the
    // decoding fails.
    service_.refuseNext("/api/v1/notifications/",
                        FakeAnswer::json(200, R"([{"id":"x"}])"));
    // Moves the clock so that a load time wrongly renewed by the failed load would differ from the
    // saved text.
    clock.advance(std::chrono::seconds(5));
    runTask(controller->refresh());
    EXPECT_EQ(controller->problem(), "INVALID_INBOX_RESPONSE");
    EXPECT_TRUE(controller->items().empty());
    EXPECT_EQ(controller->loadedAt()->text(), loaded);
}

}  // namespace
}  // namespace tovera::test
