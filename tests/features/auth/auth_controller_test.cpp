/*
 * Tests how the auth controller starts, keeps and ends a session, against a fake service and a
 * fake credential store that can each be told to fail. A sign-in sends the credentials, stores the
 * token, then announces the session with its sections and branches; a failure on the way leaves
 * words to show. Many tests hold an answer back, act while the controller is waiting, then release
 * it and check that the late answer changes nothing. In those tests the signal spy is made after
 * the action, so that it counts just what the late answer causes. The last test checks the failure
 * wording by itself, without a controller.
 */
#include <QSignalSpy>

#include "features/auth/auth_controller.h"
#include "human_session_fixture.h"
#include "support/event_loop_wait.h"

namespace tovera::test {
namespace {

using Sections = std::set<std::string>;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class HumanAuthControllerTest : public HumanSessionFixture {};

TEST_F(HumanAuthControllerTest, OwnerSignsInWithTheTokenStoredBeforeTheSessionAndTheWholeBranchList) {
    const std::string warehouse = service_.addBranch("Store", "WAREHOUSE");
    // The order is checked from inside the signal: at each change, a visible session without a
    // stored token clears the flag. Looking after the sign-in would find both in place and could
    // not tell which came first.
    bool tokenBeforeResponse = true;
    QObject::connect(controller_.get(), &HumanAuthController::changed, [&] {
        if (controller_->response() && !storedToken()) tokenBeforeResponse = false;
    });
    signInOwner();
    EXPECT_TRUE(tokenBeforeResponse);
    EXPECT_EQ(storedToken(), service_.issuedTokens().back());
    EXPECT_TRUE(controller_->isOwner());
    // The added warehouse is listed beside the branch the service already had, so the owner's list
    // is not limited to one kind of branch.
    ASSERT_EQ(controller_->branches().size(), 2u);
    EXPECT_EQ(controller_->branches()[1].id(), warehouse);
    EXPECT_FALSE(controller_->busy());
    EXPECT_FALSE(controller_->failure());
    // Nothing but the token is kept, and never the password.
    EXPECT_EQ(store_.size(), 1u);
}

// The second branch is the one assigned to this account, so the single entry shows that staff do
// not get the owner's whole list. Signing out between the accounts keeps the first one's branches
// from being mistaken for the second one's.
TEST_F(HumanAuthControllerTest, StaffTakeTheirBranchesFromTheSectionsAnswer) {
    const std::string second = service_.addBranch("Harbour");
    service_.addStaff("sara", "sara-password", {"overview", "reports"}, {second});
    signIn("sara", "sara-password");
    EXPECT_EQ(controller_->sections(), (Sections{"overview", "reports"}));
    ASSERT_EQ(controller_->branches().size(), 1u);
    EXPECT_EQ(controller_->branches()[0].id(), second);
    // A staff account that works in no branch has none.
    runTask(controller_->logout());
    service_.addStaff("omar", "omar-password", {"overview"});
    signIn("omar", "omar-password");
    EXPECT_TRUE(controller_->branches().empty());
}

TEST_F(HumanAuthControllerTest, UnreadableSectionsSignInWithNoneAndATryAgainReadsThem) {
    service_.addStaff("sara", "sara-password", {"overview"});
    // A missing answer and an unreadable one are treated alike: the session stands, sections() is
    // an empty optional, and no failure is set. An empty optional means the sections are not
    // known, which differs from a known set with nothing in it.
    for (const auto answer : {FakeHumanService::SectionsAnswer::notFound, FakeHumanService::SectionsAnswer::malformed}) {
        service_.answerSections(answer);
        signIn("sara", "sara-password");
        EXPECT_FALSE(controller_->sections());
        EXPECT_TRUE(controller_->sectionsUnreadable());
        EXPECT_FALSE(controller_->failure());
        runTask(controller_->logout());
    }
    signIn("sara", "sara-password");
    service_.answerSections(FakeHumanService::SectionsAnswer::given);
    service_.answerSections(FakeHumanService::SectionsAnswer::notFound);
    // Reloading reads the sections within the same session. While the answer is still missing the
    // unreadable state stays, and the next good answer fills the set without a new sign-in.
    runTask(controller_->reloadSections());
    EXPECT_TRUE(controller_->sectionsUnreadable());
    service_.answerSections(FakeHumanService::SectionsAnswer::given);
    runTask(controller_->reloadSections());
    EXPECT_EQ(controller_->sections(), Sections{"overview"});
    EXPECT_FALSE(controller_->busy());
}

TEST_F(HumanAuthControllerTest, A401OnTheSectionsReadEndsTheNewSession) {
    service_.addStaff("sara", "sara-password", {"overview"});
    // The sign-in itself succeeds here and the refusal hits the read that follows it. Unlike a
    // missing sections answer, a 401 ends the session, and the token is gone from the store too.
    service_.refuseNext("/api/v1/identity/me/sections", FakeAnswer::problem(401, "UNAUTHENTICATED", "Revoked"));
    runTask(controller_->login(request("sara", "sara-password")));
    EXPECT_FALSE(controller_->signedIn());
    EXPECT_EQ(english(), "Session expired or revoked. Please sign in again.");
    EXPECT_FALSE(storedToken());
}

TEST_F(HumanAuthControllerTest, AWrongPasswordShowsOnlyTheSignInRefusal) {
    runTask(controller_->login(request(FakeHumanService::kOwnerName, "wrong")));
    EXPECT_FALSE(controller_->signedIn());
    // A refused sign-in has its own words, not the "Session expired" ones that belong to a session
    // already under way.
    EXPECT_EQ(english(), "The server did not accept this sign-in. Check the account number, username and password, "
                         "then sign in again.");
    EXPECT_FALSE(storedToken());
    EXPECT_FALSE(controller_->busy());
}

TEST_F(HumanAuthControllerTest, ATokenTheStoreRefusesLeavesNoSession) {
    for (const bool locked : {false, true}) {
        // One fault at a time: the first pass has an unlocked store whose writes fail, the second
        // a locked store with working writes. Both have to end without a session, since a session
        // is not kept when its token cannot be stored.
        store_.setWritesFail(!locked);
        store_.setLocked(locked);
        runTask(controller_->login(request(FakeHumanService::kOwnerName, FakeHumanService::kOwnerPassword)));
        EXPECT_FALSE(controller_->signedIn()) << locked;
        EXPECT_TRUE(controller_->branches().empty());
        EXPECT_EQ(english(), "Secure credential storage is unavailable");
    }
}

TEST_F(HumanAuthControllerTest, AMalformedSignInAnswerAsksForAnUpdate) {
    // Despite its name, refuseNext() serves whatever answer it is given. This one has status 200
    // and a token, but its user object is empty, so it fails in decoding and not by its status.
    service_.refuseNext("/api/v1/identity/auth/login", FakeAnswer::json(200, R"({"token":"t","user":{}})"));
    runTask(controller_->login(request(FakeHumanService::kOwnerName, FakeHumanService::kOwnerPassword)));
    EXPECT_FALSE(controller_->signedIn());
    EXPECT_EQ(english(), "This app version does not match the Tovera service; update the app.");
}

TEST_F(HumanAuthControllerTest, WithoutAClientNothingIsSent) {
    // A controller of its own, given a null client in place of the fixture's. The login has to end
    // in the "not set up" words without using that client.
    HumanAuthController unconfigured(nullptr, store_);
    runTask(unconfigured.login(request("owner", "x")));
    EXPECT_EQ(unconfigured.localizedError("en"), "This app is not set up with the Tovera service address.");
    EXPECT_EQ(unconfigured.localizedError("ar"), "هذا التطبيق غير مضبوط على عنوان خدمة توفيرا.");
    EXPECT_TRUE(cloud_.requests().empty());
}

TEST_F(HumanAuthControllerTest, ASecondSignInWhileBusyDoesNothing) {
    // Holding the answer keeps the first sign-in busy for as long as the test needs.
    service_.deliverNext("/api/v1/identity/auth/login", FakeAnswer::Delivery::held);
    QCoro::Task<void> first = controller_->login(request(FakeHumanService::kOwnerName, FakeHumanService::kOwnerPassword));
    ASSERT_TRUE(waitUntil([this] { return cloud_.holding(); }));
    // Made after the first sign-in has announced itself, so a count of zero speaks for the second
    // call alone. That call returns without a signal or a request, and the one request recorded is
    // the first sign-in's.
    QSignalSpy changes(controller_.get(), &HumanAuthController::changed);
    runTask(controller_->login(request("other", "other")));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(cloud_.requests().size(), 1u);
    // Releasing the answer shows that the ignored call did not disturb the first one, which still
    // completes.
    cloud_.releaseHeld();
    runTask(std::move(first));
    EXPECT_TRUE(controller_->signedIn());
}

TEST_F(HumanAuthControllerTest, SignOutDuringASignInDropsItsAnswerAndSkipsItsTokenWrite) {
    service_.deliverNext("/api/v1/identity/auth/login", FakeAnswer::Delivery::held);
    QCoro::Task<void> signingIn =
        controller_->login(request(FakeHumanService::kOwnerName, FakeHumanService::kOwnerPassword));
    ASSERT_TRUE(waitUntil([this] { return cloud_.holding(); }));
    // An entry is put in the store so that the final check proves two things: the sign-out removed
    // what was there, and the late sign-in answer wrote nothing back.
    store_.setEntry(SecureCredentialVault::kEntry, "an earlier token");
    runTask(controller_->logout());
    // The sign-out frees the controller at once, though the sign-in's answer is still held.
    EXPECT_FALSE(controller_->busy());
    QSignalSpy changes(controller_.get(), &HumanAuthController::changed);
    cloud_.releaseHeld();
    runTask(std::move(signingIn));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(controller_->signedIn());
    EXPECT_FALSE(storedToken());
}

TEST_F(HumanAuthControllerTest, SignOutClearsTheSessionAndATokenThatWillNotGoSaysSo) {
    signInOwner();
    // The session ends even if the store will not let go of the token: the login, branches and
    // sections are cleared first-hand, and the failure tells that the credential stayed behind.
    store_.setRemovesFail(true);
    runTask(controller_->logout());
    EXPECT_FALSE(controller_->signedIn());
    EXPECT_TRUE(controller_->branches().empty());
    EXPECT_FALSE(controller_->sections());
    EXPECT_EQ(english(), "Current session ended; removing the stored credential failed");
    // The queue goes on after a failed action.
    store_.setRemovesFail(false);
    signInOwner();
    runTask(controller_->logout());
    EXPECT_FALSE(storedToken());
    EXPECT_FALSE(controller_->failure());
}

TEST_F(HumanAuthControllerTest, HandedBackProblemsEndOnlyTheCurrentSessionOnA401) {
    signInOwner();
    // Kept to play the part of a login that has since ended. handleSetupAuthentication() acts when
    // the login passed in is the current one and the problem is a 401.
    const HumanAuthController::Login earlier = controller_->response();
    const ProblemDetails revoked = ProblemDetails::fromJson(401, {{"code", "UNAUTHENTICATED"}});
    // The right login but a 403: being forbidden to do something does not end the session.
    runTask(controller_->handleSetupAuthentication(earlier, ProblemDetails::fromJson(403, {{"code", "FORBIDDEN"}})));
    EXPECT_TRUE(controller_->signedIn());
    runTask(controller_->logout());
    signInOwner();
    // A 401, but for the earlier login: the session signed in since then is left alone.
    runTask(controller_->handleSetupAuthentication(earlier, revoked));
    EXPECT_TRUE(controller_->signedIn());

    struct Case {
        const char* code;
        const char* words;
    };
    for (const Case& c : {Case{"UNAUTHENTICATED", "Session expired or revoked. Please sign in again."},
                          Case{"SIGNED_OUT_BY_PLATFORM", "Tovera signed everyone out. Please sign in again."}}) {
        // The first pass still has the session from above; it ends that session, so the second
        // pass has to sign in again.
        if (!controller_->signedIn()) signInOwner();
        runTask(controller_->handleSetupAuthentication(controller_->response(),
                                                       ProblemDetails::fromJson(401, {{"code", c.code}})));
        EXPECT_FALSE(controller_->signedIn()) << c.code;
        EXPECT_EQ(english(), c.words);
        EXPECT_FALSE(storedToken());
    }
    store_.setRemovesFail(true);
    signInOwner();
    runTask(controller_->handleSetupAuthentication(controller_->response(), revoked));
    // When the removal fails as well, its line is added below the reason after a newline, so the
    // user still learns why the session ended.
    EXPECT_EQ(english(), "Session expired or revoked. Please sign in again.\nRemoving the stored credential also failed.");
}

TEST_F(HumanAuthControllerTest, A401HandedBackEndsTheOwnerFlowStillWaitingAsASignOutDoes) {
    signInOwner();
    const std::string branch = service_.branches().front().id;
    service_.deliverNext("/api/v1/pos/branches/" + branch + "/payment-configuration", FakeAnswer::Delivery::held);
    QCoro::Task<void> reading = controller_->readPaymentConfiguration(branch);
    ASSERT_TRUE(waitUntil([this] { return cloud_.holding(); }));
    // Makes sure the flow is really waiting; if it were not, the checks after the 401 would pass
    // without testing anything.
    ASSERT_TRUE(controller_->busy());
    // The 401 comes from elsewhere while the read is still out. It has to release the busy state
    // and forget the chosen branch now, without waiting for the held answer.
    runTask(controller_->handleSetupAuthentication(controller_->response(),
                                                   ProblemDetails::fromJson(401, {{"code", "UNAUTHENTICATED"}})));
    EXPECT_FALSE(controller_->signedIn());
    EXPECT_FALSE(controller_->busy());
    EXPECT_FALSE(controller_->sections()) << "the ended login's sections are forgotten";
    EXPECT_FALSE(controller_->paymentBranch());

    // A new sign-in goes ahead at once, and the old flow's answer lands nowhere.
    signInOwner();
    // Compared again after the release, to show that the old flow neither ended nor replaced the
    // new login.
    const HumanAuthController::Login fresh = controller_->response();
    QSignalSpy changes(controller_.get(), &HumanAuthController::changed);
    cloud_.releaseHeld();
    runTask(std::move(reading));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(controller_->response(), fresh);
    EXPECT_FALSE(controller_->paymentConfiguration());
    EXPECT_FALSE(controller_->paymentBranch());
    EXPECT_FALSE(controller_->failure());
}

// Here no newer login exists when the held answer arrives. Comparing it with a later session would
// therefore not be enough: the flow has to notice that its own login has ended.
TEST_F(HumanAuthControllerTest, TheEndedLoginsAnswerIsNotKeptByTheControllerItSignedOut) {
    signInOwner();
    const std::string branch = service_.branches().front().id;
    service_.deliverNext("/api/v1/pos/branches/" + branch + "/payment-configuration", FakeAnswer::Delivery::held);
    QCoro::Task<void> reading = controller_->readPaymentConfiguration(branch);
    ASSERT_TRUE(waitUntil([this] { return cloud_.holding(); }));
    runTask(controller_->handleSetupAuthentication(controller_->response(),
                                                   ProblemDetails::fromJson(401, {{"code", "UNAUTHENTICATED"}})));
    ASSERT_FALSE(controller_->signedIn());

    // Nobody signs in again: the flow's answer still lands nowhere.
    QSignalSpy changes(controller_.get(), &HumanAuthController::changed);
    cloud_.releaseHeld();
    runTask(std::move(reading));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(controller_->paymentConfiguration());
    EXPECT_FALSE(controller_->paymentBranch());
    EXPECT_FALSE(controller_->busy());
    // The words for the ended session are still there, so the late answer did not clear the
    // failure either.
    EXPECT_EQ(english(), "Session expired or revoked. Please sign in again.");
}

TEST_F(HumanAuthControllerTest, BranchRefreshReadsTheListAgainAndKeepsTheSessionOnARefusal) {
    signInOwner();
    service_.addBranch("Harbour");
    runTask(controller_->refreshBranches());
    EXPECT_EQ(controller_->branches().size(), 2u);
    // A status 500 empties the branch list and sets a failure, but the session survives; the old
    // two branches are not kept on show.
    service_.refuseNext(service_.pharmacyPath() + "/branches", FakeAnswer::problem(500, "BROKEN", "Broken"));
    runTask(controller_->refreshBranches());
    EXPECT_TRUE(controller_->signedIn());
    EXPECT_TRUE(controller_->branches().empty());
    EXPECT_EQ(english(), "The Tovera service had a problem. Nothing was lost; try again in a moment.");
    // With the sessions revoked on the service, the same refresh now ends the session instead of
    // just failing.
    service_.revokeAll();
    runTask(controller_->refreshBranches());
    EXPECT_FALSE(controller_->signedIn());
    EXPECT_EQ(english(), "Session expired or revoked. Please sign in again.");
}

TEST_F(HumanAuthControllerTest, NothingIsAnnouncedAfterDispose) {
    service_.deliverNext("/api/v1/identity/auth/login", FakeAnswer::Delivery::held);
    QCoro::Task<void> signingIn =
        controller_->login(request(FakeHumanService::kOwnerName, FakeHumanService::kOwnerPassword));
    ASSERT_TRUE(waitUntil([this] { return cloud_.holding(); }));
    int changes = 0;
    QObject::connect(controller_.get(), &HumanAuthController::changed, [&] { ++changes; });
    // Disposing while the sign-in waits has three effects to check once the answer is released: no
    // change signal, no session, and no token written to the store.
    controller_->dispose();
    cloud_.releaseHeld();
    runTask(std::move(signingIn));
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(controller_->signedIn());
    EXPECT_FALSE(storedToken());
}

// Needs no fixture, as the words are built from the failure alone.
TEST(AuthFailureWords, EveryReasonAndTheRemovalLine) {
    struct Case {
        AuthClientError error;
        const char* english;
    };
    const Case cases[] = {
        {AuthClientError::notConfigured, "This app is not set up with the Tovera service address."},
        {AuthClientError::unsupportedResponse, "This app version does not match the Tovera service; update the app."},
        {AuthClientError::secureStorageUnavailable, "Secure credential storage is unavailable"},
        {AuthClientError::credentialRemovalFailed, "Current session ended; removing the stored credential failed"},
        {AuthClientError::reauthenticationRequired, "Session expired or revoked. Please sign in again."},
        {AuthClientError::paymentIntentUnresolved,
         "The earlier payment setup change is not settled yet. Check its result or refresh the branch settings "
         "before another change."},
        {AuthClientError::countPolicyUnresolved,
         "The Count settings change is not settled, or the settings changed elsewhere. Refresh the settings before "
         "another change."},
        {AuthClientError::countReviewUnresolved,
         "The earlier Count decision is still saved. Check its result before another decision; if the Count "
         "changed elsewhere, refresh it first."},
    };
    for (const Case& c : cases) {
        const Words words = AuthFailure(c.error).message();
        EXPECT_EQ(words.en, c.english);
        EXPECT_FALSE(words.ar.isEmpty());
        // A newline is what separates the reason from the added removal line, so a plain reason
        // has to stay on one line in either language.
        EXPECT_FALSE(words.ar.contains(u'\n'));
    }
    // Without a client error the words come from the server's problem code, here FORBIDDEN. The
    // final true adds the removal line in both languages.
    const Words both = AuthFailure(std::nullopt, ProblemDetails::fromJson(403, {{"code", "FORBIDDEN"}}), true).message();
    EXPECT_EQ(both.en, "This account is not allowed to do this.\nRemoving the stored credential also failed.");
    EXPECT_EQ(both.ar, "هذا الحساب غير مسموح له بهذا الإجراء.\nتعذر حذف بيانات تسجيل الدخول المحفوظة.");
    // A failure with no error and no problem gives empty words, not a general message.
    EXPECT_EQ(AuthFailure(std::nullopt).message().en, "");
}

}  // namespace
}  // namespace tovera::test
